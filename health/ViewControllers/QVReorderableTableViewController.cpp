/*
 * Lets the user lift a table row with a long press and drag it to a new place. The recogniser's
 * states drive the work: the start lifts a snapshot of the row, each movement repositions it and
 * may move the row beneath, and the end settles it into the row's frame. Near the top or bottom
 * edge a display link scrolls the table and replays the movement step, so the drag goes on under a
 * still finger. The snapshot marks a drag in progress, and the current index path tracks where the
 * lifted row now sits. The delegate hears of each move before the table does, so that its data can
 * already match.
 */
#include "health/ViewControllers/QVReorderableTableViewController.h"

#include <algorithm>

#include "platform/core/KQException.h"

KQ_REGISTER_CLASS(QVReorderableTableViewController)

std::shared_ptr<QVReorderableTableViewController> QVReorderableTableViewController::initWithStyle(UXTableViewStyle style) {
    auto made = std::shared_ptr<QVReorderableTableViewController>(new QVReorderableTableViewController());
    made->_initReorderableWithStyle(style);
    return made;
}

std::shared_ptr<QVReorderableTableViewController> QVReorderableTableViewController::initWithLayoutNameBundle(
    std::optional<std::string>, std::shared_ptr<KQObject>) {
    // This initialiser exists only to raise: the controller is built from a table style, not from
    // a layout file.
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithLayoutName:bundle:",
             "QVReorderableTableViewController");
}

std::shared_ptr<QVReorderableTableViewController> QVReorderableTableViewController::initWithCoder() {
    auto made = std::shared_ptr<QVReorderableTableViewController>(new QVReorderableTableViewController());
    made->_initWithStyle(UXTableViewStyle::Plain);
    return made;
}

void QVReorderableTableViewController::_initReorderableWithStyle(UXTableViewStyle style) {
    _initWithStyle(style);
    // The recogniser's action is owned by the recogniser, which this controller holds; a strong
    // capture would form a cycle and neither would be freed.
    std::weak_ptr<QVReorderableTableViewController> weak =
        std::static_pointer_cast<QVReorderableTableViewController>(shared_from_this());
    longPressRecognizer_ = UXLongPressGestureRecognizer::initWithAction([weak](UXGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->_longPressFired(recognizer);
    });
    tableView()->addGestureRecognizer(longPressRecognizer_);
    // The flag is written directly instead of through setReordering, which would call the
    // didEndReordering hook before any drag had taken place.
    reordering_ = false;
    draggingViewOpacity_ = 1.0;
    scrollSpeed_ = 0;
}

void QVReorderableTableViewController::setReordering(bool reordering) {
    // Stored before the hook runs, so an override that reads the flag sees the new state.
    reordering_ = reordering;
    if (reordering) willBeginReordering();
    else didEndReordering();
}

GRPoint QVReorderableTableViewController::_touchLocation(const UXGestureRecognizer& recognizer) {
    const auto& table = tableView();
    // A scroll view's own coordinates are its content's: the offset is already in them.
    return recognizer.locationInView(table.get());
}

void QVReorderableTableViewController::_longPressFired(UXGestureRecognizer& recognizer) {
    // With no rows in any section there is nothing to lift, so the press is dropped whatever its
    // state.
    if (_numberOfRows() == 0) {
        _cancelLongPress();
        return;
    }
    switch (recognizer.state()) {
    case UXGestureRecognizerState::Began: _beginPressAndHoldGestureWithRecognizer(recognizer); break;
    case UXGestureRecognizerState::Changed: _recognizerPanned(recognizer); break;
    case UXGestureRecognizerState::Ended:
    // A cancelled press settles the row just as a normal release does: moves already reported to
    // the delegate are kept, not undone.
    case UXGestureRecognizerState::Cancelled: _recognizerEnded(recognizer); break;
    default: break;
    }
}

void QVReorderableTableViewController::_cancelLongPress() {
    if (!longPressRecognizer_) return;
    // Switching a recogniser off cancels its recognition; the model's switch is a plain flag.
    longPressRecognizer_->setEnabled(false);
    longPressRecognizer_->cancel();
    // Switched back on straight away, so that the next press can be recognised.
    longPressRecognizer_->setEnabled(true);
}

void QVReorderableTableViewController::_beginPressAndHoldGestureWithRecognizer(UXGestureRecognizer& recognizer) {
    const auto& table = tableView();
    const GRPoint location = _touchLocation(recognizer);
    const auto path = table->indexPathForRowAtPoint(location);
    // The press landed outside the rows, for example below the last one. Leaving before
    // setReordering means that no hook or delegate call is made.
    if (!path) {
        _cancelLongPress();
        return;
    }
    setReordering(true);
    const GRRect rowRect = table->rectForRowAtIndexPath(*path);
    std::shared_ptr<UXView> snapshot;
    if (auto cell = table->cellForRowAtIndexPath(*path)) snapshot = cell->contentView()->snapshotViewAfterScreenUpdates(true);
    // A row whose content has no area yet still lifts, as an empty view.
    if (!snapshot) snapshot = UXView::initWithFrame({});
    // From here on the pan and end steps act; both return early while this is empty.
    draggingView_ = snapshot;
    snapshot->setFrame(rowRect);
    snapshot->setAlpha(1);
    table->addSubview(snapshot);
    const double opacity = draggingViewOpacity_;
    // The snapshot is centred across the table and brought level with the finger, so its middle,
    // not the point first touched, follows the drag.
    const GRPoint centre{table->bounds().midX(), location.y};
    UXView::animateWithDuration(kLiftDuration, [snapshot, opacity, centre] {
        snapshot->setAlpha(opacity);
        snapshot->setTransform(GRAffineTransform::scale(kLiftScale, kLiftScale));
        snapshot->setCenter(centre);
    });
    const UXIndexPath lifted = *path;
    // The delegate is told and the path stored before endUpdates closes the batch, so cells
    // rebuilt by the reload can already reflect the lifted row.
    _performTableViewUpdatesWithBlock([&] {
        table->reloadRowsAtIndexPathsWithRowAnimation({lifted}, UXTableViewRowAnimation::None);
        _alertDelegateDidBeginReordering(lifted);
        currentIndexPath_ = lifted;
    });
}

void QVReorderableTableViewController::_recognizerPanned(UXGestureRecognizer& recognizer) {
    if (!draggingView_) return;
    const auto& table = tableView();
    const GRPoint location = _touchLocation(recognizer);
    const double y = location.y;
    // Outside this range the snapshot stays where it was, while the target row and the scroll
    // speed below still follow the finger. Inside it only y changes, so the drag is purely
    // vertical.
    if (y >= 0 && y <= table->contentSize().height + kFollowMargin) {
        const GRPoint centre = draggingView_->center();
        draggingView_->setCenter({centre.x, y});
    }
    _updateCurrentIndexIfNecessary(location);

    const double height = table->bounds().height();
    const double zone = kEdgeZoneFraction * height;
    const double offset = table->contentOffset().y;
    // Both lines are in content coordinates, like y, hence the added offset. With height 600,
    // offset 100 and a zone of 60, they lie at 160 and 640.
    const double topLine = offset + zone;
    const double bottomLine = offset + height - zone;
    // The bottom test first: in a table shorter than two zones the downward scroll wins.
    if (y >= bottomLine) {
        // The speed grows with the depth into the zone: 30 points past the line of a 60-point zone
        // gives half of kSpeedScale, capped at the maximum. The top zone mirrors this with
        // negative speeds, which scroll upwards.
        scrollSpeed_ = std::min((y - bottomLine) / zone * kSpeedScale, kMaximumSpeed);
        _activateScrollTimer();
    } else if (y <= topLine) {
        scrollSpeed_ = std::max((y - topLine) / zone * kSpeedScale, -kMaximumSpeed);
        _activateScrollTimer();
    } else {
        scrollSpeed_ = 0;
        _deactivateScrollTimer();
    }
}

void QVReorderableTableViewController::_updateCurrentIndexIfNecessary(GRPoint location) {
    const auto& table = tableView();
    std::optional<UXIndexPath> target;
    if (currentIndexPath_)
        target = _targetIndexPathWithHeightYPosition(_heightForRowAtIndexPath(*currentIndexPath_), location.y);
    else
        target = table->indexPathForRowAtPoint(location);
    // Most movements stay within the same row; stopping here avoids a delegate call and a table
    // update for each of them.
    if (!target || target == currentIndexPath_) return;
    const UXIndexPath from = currentIndexPath_.value_or(*target);
    const UXIndexPath to = *target;
    // The delegate must reorder its data before the batch below, because the table checks its rows
    // against the data source when the updates close. One deletion and one insertion leave the row
    // count unchanged.
    _alertDelegateDidMoveFromIndexPathToIndexPath(from, to);
    _performTableViewUpdatesWithBlock([&] {
        table->deleteRowsAtIndexPathsWithRowAnimation({from}, UXTableViewRowAnimation::Automatic);
        table->insertRowsAtIndexPathsWithRowAnimation({to}, UXTableViewRowAnimation::Automatic);
        currentIndexPath_ = to;
    });
}

UXIndexPath QVReorderableTableViewController::_targetIndexPathWithHeightYPosition(double height, double y) {
    const int64_t rows = _numberOfRows();
    if (rows == 0) return UXIndexPath::indexPathForRowInSection(0, 0);
    double passed = 0;
    for (int64_t row = 0; row < rows; ++row) {
        const double rowHeight = _heightForRowAtIndexPath(UXIndexPath::indexPathForRowInSection(row, 0));
        // Taking the smaller height stops rows of unequal size from swapping back and forth. Drag
        // a 40-point row down past a 100-point one: at y = 41 the target becomes row 1, and the
        // tall row moves to row 0. At the same y, row 0 now reaches only to min(40, 100) = 40, so
        // the target stays row 1; with the full 100 it would flip back to row 0.
        if (y <= passed + std::min(height, rowHeight)) return UXIndexPath::indexPathForRowInSection(row, 0);
        passed += rowHeight;
    }
    // A position below the last threshold belongs to the last row, so dragging past the end still
    // gives a valid target.
    return UXIndexPath::indexPathForRowInSection(rows - 1, 0);
}

double QVReorderableTableViewController::_heightForRowAtIndexPath(UXIndexPath path) {
    return tableView()->heightForRowAtIndexPath(path);
}

int64_t QVReorderableTableViewController::_numberOfRows() {
    const auto& table = tableView();
    int64_t rows = 0;
    for (int64_t section = 0; section < table->numberOfSections(); ++section) rows += table->numberOfRowsInSection(section);
    return rows;
}

void QVReorderableTableViewController::_activateScrollTimer() {
    // Each movement inside an edge zone calls this, so a running link is kept; a second one would
    // scroll twice per frame.
    if (scrollTimer_) return;
    std::weak_ptr<QVReorderableTableViewController> weak =
        std::static_pointer_cast<QVReorderableTableViewController>(shared_from_this());
    scrollTimer_ = UXDisplayLink::displayLinkWithTarget([weak](UXDisplayLink& link) {
        if (auto self = weak.lock()) self->_scrollTimerFired(link);
    });
    // The common modes keep the link firing while the run loop is tracking a touch, which is the
    // whole length of a drag.
    scrollTimer_->addToRunLoopForCommonModes();
}

void QVReorderableTableViewController::_deactivateScrollTimer() {
    // Invalidating takes the link off the run loop, and clearing the pointer lets the next
    // activation create a new one.
    if (scrollTimer_) scrollTimer_->invalidate();
    scrollTimer_.reset();
    scrollSpeed_ = 0;
}

void QVReorderableTableViewController::_scrollTimerFired(UXDisplayLink&) {
    if (scrollSpeed_ == 0) return;
    const auto& table = tableView();
    const GRPoint offset = table->contentOffset();
    const UXEdgeInsets inset = table->contentInset();
    const double boundsHeight = table->bounds().height();
    // The speed is in points per tick of the link, not per second.
    const double proposed = offset.y + scrollSpeed_;
    double next = proposed;
    if (proposed < -inset.top) {
        next = -inset.top;
    } else {
        const double bottom = table->contentSize().height + inset.bottom;
        // Content shorter than the table has nowhere to scroll, so the offset stays. Otherwise it
        // stops at the end: with 1000 points of content, no insets and a height of 600 the limit
        // is 400, so 395 + 10 becomes 400.
        if (bottom < boundsHeight) next = offset.y;
        else if (proposed > bottom - boundsHeight) next = bottom - boundsHeight;
    }
    table->setContentOffset({offset.x, next});
    // Scrolling changes the content position under a still finger. Replaying the movement keeps
    // the snapshot with the finger, updates the target row and recomputes the speed.
    if (longPressRecognizer_) _recognizerPanned(*longPressRecognizer_);
}

// A press that never lifted a row (cancelled at its start) ends nothing.
void QVReorderableTableViewController::_recognizerEnded(UXGestureRecognizer&) {
    // This local copy, captured by the blocks below, keeps the view alive after the member is
    // cleared.
    auto snapshot = draggingView_;
    if (!snapshot) return;
    setReordering(false);
    _deactivateScrollTimer();
    const GRRect row = currentIndexPath_ ? tableView()->rectForRowAtIndexPath(*currentIndexPath_) : snapshot->frame();
    // The size comes from the bounds, which a transform leaves alone, whereas the frame would
    // include the lift scale.
    const GRRect target{row.origin, snapshot->bounds().size};
    std::weak_ptr<QVReorderableTableViewController> weak =
        std::static_pointer_cast<QVReorderableTableViewController>(shared_from_this());
    UXView::animateWithDuration(
        kSettleDuration,
        [snapshot, target] {
            // The transform is reset before the frame is set, so the frame applies to an unscaled
            // view.
            snapshot->setTransform(GRAffineTransform::identity());
            snapshot->setFrame(target);
            snapshot->setAlpha(1);
        },
        [weak, snapshot](bool) {
            if (auto self = weak.lock()) {
                // The delegate is told once the row has settled, while the final index path is
                // still stored.
                self->_alertDelegateDidEndReordering();
                self->currentIndexPath_.reset();
                self->draggingView_.reset();
            }
            // The alpha is already 1, so nothing visible changes here; the step exists for its
            // completion, which removes the snapshot after the delegate has been told.
            UXView::animateWithDuration(
                kHoldDuration, [snapshot] { snapshot->setAlpha(1); },
                [snapshot](bool) { snapshot->removeFromSuperview(); });
        });
}

void QVReorderableTableViewController::_performTableViewUpdatesWithBlock(const std::function<void()>& block) {
    const auto& table = tableView();
    // The block runs synchronously between the two calls, which is why callers can capture their
    // locals by reference.
    table->beginUpdates();
    block();
    table->endUpdates();
}

void QVReorderableTableViewController::_alertDelegateDidBeginReordering(UXIndexPath path) {
    if (auto listener = delegate()) listener->tableViewControllerReorderingDidBeginAtIndexPath(*this, path);
}

void QVReorderableTableViewController::_alertDelegateDidMoveFromIndexPathToIndexPath(UXIndexPath from, UXIndexPath to) {
    if (auto listener = delegate()) listener->tableViewControllerRowDidMoveFromIndexPathToIndexPath(*this, from, to);
}

void QVReorderableTableViewController::_alertDelegateDidEndReordering() {
    if (auto listener = delegate()) listener->reorderingDidFinishForTableViewController(*this);
}
