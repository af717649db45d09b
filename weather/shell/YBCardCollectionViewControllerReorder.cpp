// Reordering the card list by long press: the card lifts into a floating
// copy that follows the finger, takes the slot under it (the container
// exchanges the two cities), scrolls the list near its edges and settles
// into its last slot on release.

#include <algorithm>
#include <cmath>

#include "platform/dispatch/KQClock.h"
#include "platform/kits/weather/WeatherConditionBackground.h"
#include "platform/ui/UXApplication.h"
#include "weather/citypage/YBWeatherCityView.h"
#include "weather/shell/YBCardCollectionViewController.h"

namespace {
constexpr double kYBReorderAnimationDuration = 0.2;
constexpr double kYBAutoscrollZone = 50;
}  // namespace

void YBCardCollectionViewController::placeDraggedView(GRPoint centre)
{
    if (draggedViewXPositionConstraint_) draggedViewXPositionConstraint_->setConstant(centre.x);
    if (draggedViewYPositionConstraint_) draggedViewYPositionConstraint_->setConstant(centre.y);
    // The headless resolver keeps centre constraints as data: the copy is moved with them.
    if (draggedView_) draggedView_->setCenter(centre);
}

// The card follows the finger up and down only: x is taken from the middle of the controller's
// view, and y lies 14 points above the finger. A finger at y 500 in the list gives 486, which is
// then converted from list to view coordinates.
GRPoint YBCardCollectionViewController::draggedCentreForPanPoint(GRPoint point)
{
    auto& collection = *collectionView();
    return collection.convertPointToView({view()->bounds().width() / 2, point.y - 14}, view().get());
}

void YBCardCollectionViewController::longTapped(UXGestureRecognizer& recognizer)
{
    switch (recognizer.state()) {
    case UXGestureRecognizerState::Began: pressBegan(recognizer); break;
    case UXGestureRecognizerState::Changed: pressChanged(); break;
    case UXGestureRecognizerState::Ended:
    case UXGestureRecognizerState::Cancelled: endDragGestureAnimated(recognizer, true); break;
    default: break;
    }
}

// Checks the press, then lifts the card. The press is refused when no loaded card lies under it,
// when that card shows its delete UI, or when it is item 0 while local weather is on, since that
// card keeps its place.
void YBCardCollectionViewController::pressBegan(UXGestureRecognizer& recognizer)
{
    longPressWasCancelled_ = false;
    setPreviewRecognizerEnabled(false);
    auto& collection = *collectionView();
    const GRPoint point = recognizer.locationInView(&collection);
    auto path = collection.indexPathForItemAtPoint(point);
    auto cell = path ? kq::as<YBWeatherCollectionViewCell>(collection.cellForItemAtIndexPath(*path)) : nullptr;
    initialDragIndex_ = path ? path->item() : int64_t(YBNotFoundIndex);
    const bool localFirst = WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled() && path && path->item() == 0;
    if (!cell || cell->isShowingDeleteUI() || localFirst) {
        _cancelDeletion(true);
        // Set before fail(), so that a report the recognizer may still send ends at the early
        // return in endDragGestureAnimated.
        longPressWasCancelled_ = true;
        recognizer.fail();
        // A failed press sends no end report here: the preview gesture comes back now.
        setPreviewRecognizerEnabled(true);
        return;
    }
    panPoint_ = point;
    // The item comes from the view and the city from cities(), so the index is checked against the
    // city list first. The restriction lasts until the card has settled.
    if (size_t(path->item()) < cities().size())
        WeatherConditionBackgroundPool::sharedPool()->beginReuseRestrictionForCity(cities()[size_t(path->item())]);
    if (draggedView_) KQLogDefault(YBLogForCategory(0), "_draggedView must be nil before reordering");
    auto& root = *view();
    // Converted to the root view's coordinates because the copy is a sibling of the list, not a
    // child, and has to start exactly over the cell.
    const GRRect frame = collection.convertRectToView(cell->frame(), &root);
    draggedView_ = YBPlaceholderCell::initWithFrame(frame);
    draggedView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The views themselves change hands, they are not duplicated; endDragGestureAnimated gives
    // them to the cell at the final slot.
    draggedView_->setBackgroundView(cell->relinquishBackground());
    draggedView_->setCityView(cell->relinquishCityView());
    root.insertSubviewAboveSubview(draggedView_, collectionView());
    const GRPoint target = draggedCentreForPanPoint(point);
    draggedViewXPositionConstraint_ = draggedView_->centerXAnchor().constraintEqualToAnchor(root.leftAnchor(), frame.midX());
    draggedViewYPositionConstraint_ = draggedView_->centerYAnchor().constraintEqualToAnchor(root.topAnchor(), frame.midY());
    UXLayoutConstraint::activateConstraints({draggedView_->widthAnchor().constraintEqualToConstant(frame.width()),
                                             draggedView_->heightAnchor().constraintEqualToConstant(frame.height()),
                                             draggedViewXPositionConstraint_, draggedViewYPositionConstraint_});
    std::weak_ptr<YBCardCollectionViewController> weak = cardSelf();
    UXView::animateWithDuration(kYBReorderAnimationDuration, [weak, target] {
        auto self = weak.lock();
        if (!self || !self->draggedView_) return;
        self->draggedView_->setAlpha(0.75);
        self->draggedView_->setTransform(GRAffineTransform::scale(1.1, 1.1));
        self->placeDraggedView(target);
    });
    // From here on isReordering is true, without which pressChanged returns at once.
    cardLayout_->beginReorderingWithInitialDragIndex(path->item());
    // The finger moves the card, not the list.
    collection.panGestureRecognizer()->setEnabled(false);
}

// Autoscroll is armed by where the card's slot is, not by the finger. The slot must stay one slot
// height away from the visible top, and from the bottom less the footer's height. With bounds from
// 0 to 800, a slot of 84 and a footer of, say, 60, a slot lying between 84 and 656 needs no
// scrolling.
void YBCardCollectionViewController::pressChanged()
{
    if (!cardLayout_->isReordering()) return;
    _swapCellsIfNecessary();
    auto& collection = *collectionView();
    auto attributes = cardLayout_->layoutAttributesForItemAtIndexPath({0, cardLayout_->currentDragIndex()});
    if (!attributes) return;
    const GRRect slot = attributes->frame;
    const GRRect bounds = collection.bounds();
    const double top = bounds.minY() + slot.height();
    const double bottom = bounds.maxY() - YBWeatherCollectionFooterViewCell::preferredHeight() - slot.height();
    if (slot.minY() >= top && slot.maxY() <= bottom) {
        _stopAutoscrollTimer();
        return;
    }
    if (autoscrollTimer_) return;
    std::weak_ptr<YBCardCollectionViewController> weak = cardSelf();
    autoscrollTimer_ = KQTimer::scheduledTimer(0.02, true, [weak](const KQTimerRef& timer) {
        if (auto self = weak.lock()) self->_autoscroll(timer);
    });
    // The first tick waits a quarter of a second, which gives a card that only passes the edge
    // time to leave again; later ticks come every 0.02 seconds.
    autoscrollTimer_->setFireDate(KQClock::now(KQClockKind::Uptime) + 0.25);
}

void YBCardCollectionViewController::_swapCellsIfNecessary()
{
    auto& collection = *collectionView();
    // Read again each time because this also runs from the timer, when the list has moved but the
    // finger may not have.
    if (longPress_) panPoint_ = longPress_->locationInView(&collection);
    const int64_t current = cardLayout_->currentDragIndex();
    const int64_t target = cardLayout_->indexForItemAtPoint(panPoint_);
    placeDraggedView(draggedCentreForPanPoint(panPoint_));
    const bool localWeather = WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled();
    if (target != int64_t(YBNotFoundIndex) && target != current && !(target == 0 && localWeather)) {
        // An exchange needs a loaded cell at both slots; without them the step ends here, and the
        // next move or tick tries again.
        if (!collection.cellForItemAtIndexPath({0, current}) || !collection.cellForItemAtIndexPath({0, target})) return;
        // Item 0 is taller than the others by the status bar's height, so the copy changes size on
        // entering or leaving that slot, for example from 84 to 104 with a bar of 20.
        if ((current == 0 || target == 0) && draggedView_) {
            const GRRect slot = cardLayout_->frameForItem(target);
            auto dragged = draggedView_;
            UXView::animateWithDuration(kYBReorderAnimationDuration, [dragged, slot] {
                dragged->setBounds({0, 0, slot.width(), slot.height()});
            });
        }
        // The layout moves on before the container is told, so that the exchange arrives with the
        // target already counted as the dragged slot.
        cardLayout_->setCurrentDragIndex(target);
        if (auto delegate = delegate_.lock()) delegate->cardCollectionViewControllerExchangeCityAtIndexWithCityAtIndex(*this, current, target);
    }
    if (draggedView_) {
        const GRRect frame = view()->convertRectToView(draggedView_->frame(), &collection);
        draggedView_->setParallaxOffset(YBWeatherCellParallaxOffset(frame, collection.contentOffset().y));
    }
    // Runs the scroll handling by hand, since a drag step can change the picture without the list
    // having scrolled.
    scrollViewDidScroll(collection);
}

// One timer tick. t tells how deep the finger is in the edge band, 0 at its inner border and 1 at
// the list's edge, and the step is 8 * t * t + 2 rounded down: 2 points at the border, 4 halfway,
// 10 at the edge. Past the edge t exceeds 1 and the step keeps growing.
void YBCardCollectionViewController::_autoscroll(const KQTimerRef&)
{
    auto& collection = *collectionView();
    auto parent = collection.superview();
    if (!parent || !longPress_) return;
    const GRRect frame = collection.frame();
    // The list's ends as it rests there: the first card below the status bar, the last above the screen's edge.
    // Offset 0 already keeps the bars' room (the automatic inset); the list's own inset adds to both ends.
    const UXEdgeInsets own = collection.contentInset(), adjusted = collection.adjustedContentInset();
    const double first = -own.top;
    // With content of 1000, adjusted insets of 20 and 34, no own inset and bounds of 800, the end
    // is 254. A list too short to scroll would give a value below first; the maximum makes both
    // ends equal, so a list at rest stays where it is.
    const double last = std::max(first, collection.contentSize().height + adjusted.top - own.top + adjusted.bottom -
                                            collection.bounds().height());
    const double offset = collection.contentOffset().y;
    // Measured in the superview, like the frame, so the value does not shift as the content
    // scrolls.
    const float finger = float(longPress_->locationInView(parent.get()).y);
    double step = 0;
    if (finger > float(frame.maxY() - kYBAutoscrollZone) && offset < last) {
        const float t = (finger - float(frame.maxY() - kYBAutoscrollZone)) / float(kYBAutoscrollZone);
        step = std::floor(8 * t * t + 2);
    } else if (finger < float(frame.minY() + kYBAutoscrollZone) && offset > first) {
        const float t = (float(frame.minY() + kYBAutoscrollZone) - finger) / float(kYBAutoscrollZone);
        step = -std::floor(8 * t * t + 2);
    } else {
        _stopAutoscrollTimer();
        return;
    }
    const double y = std::clamp(offset + step, first, last);
    collection.setContentOffset({collection.contentOffset().x, y});
    _swapCellsIfNecessary();
}

// Clearing the reference matters as much as stopping the timer: pressChanged takes a remaining one
// as a scroll still under way.
void YBCardCollectionViewController::_stopAutoscrollTimer()
{
    if (autoscrollTimer_) autoscrollTimer_->invalidate();
    autoscrollTimer_.reset();
}

// Ends the drag in two parts: settle brings the copy to its slot, and finish hands its content to
// the cell there and clears the drag state. Both return early once the copy is gone.
void YBCardCollectionViewController::endDragGestureAnimated(UXGestureRecognizer& recognizer, bool animated)
{
    // Done before the first return, so that a refused press also leaves the list scrollable.
    collectionView()->panGestureRecognizer()->setEnabled(true);
    setPreviewRecognizerEnabled(true);
    if (longPressWasCancelled_) return;
    const int64_t remembered = initialDragIndex_;
    initialDragIndex_ = int64_t(YBNotFoundIndex);
    if (remembered == 0 && WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled()) return;
    if (!draggedView_) return;
    auto& collection = *collectionView();
    // Read now and captured, so that finish works on the same slot that settle aims at, even after
    // the animation.
    const int64_t initial = cardLayout_->initialDragIndex(), current = cardLayout_->currentDragIndex();
    const GRRect slot = cardLayout_->frameForItem(current);
    const GRPoint centre = collection.convertPointToView({slot.midX(), slot.midY()}, view().get());
    const double parallax = YBWeatherCellParallaxOffset(slot, collection.contentOffset().y);
    std::weak_ptr<YBCardCollectionViewController> weak = cardSelf();
    auto settle = [weak, centre, parallax] {
        auto self = weak.lock();
        if (!self || !self->draggedView_) return;
        self->draggedView_->setAlpha(1);
        self->draggedView_->setTransform(GRAffineTransform::identity());
        self->placeDraggedView(centre);
        self->draggedView_->setParallaxOffset(parallax);
    };
    std::weak_ptr<UXGestureRecognizer> press = std::static_pointer_cast<UXGestureRecognizer>(recognizer.shared_from_this());
    auto finish = [weak, initial, current, animated, press] {
        auto self = weak.lock();
        if (!self || !self->draggedView_) return;
        auto& view = *self->collectionView();
        if (auto cell = kq::as<YBWeatherCollectionViewCell>(view.cellForItemAtIndexPath({0, current}))) {
            auto background = self->draggedView_->backgroundView();
            // Taken out of the copy before the cell receives it, so the view does not belong to
            // both; the local reference keeps it alive in between.
            self->draggedView_->setBackgroundView(nullptr);
            cell->useBackgroundView(background);
            auto cityView = self->draggedView_->cityView();
            self->draggedView_->setCityView(nullptr);
            cell->useCityView(cityView);
            cell->applyLayoutAttributes(self->cardLayout_->layoutAttributesForItemAtIndexPath({0, current}));
        }
        self->draggedView_->removeFromSuperview();
        self->draggedView_.reset();
        self->draggedViewXPositionConstraint_.reset();
        self->draggedViewYPositionConstraint_.reset();
        WeatherConditionBackgroundPool::sharedPool()->endReuseRestriction();
        // Comes before the report below, so the container already finds isReordering false.
        self->cardLayout_->endReordering();
        if (initial != current)
            if (auto delegate = self->delegate_.lock()) delegate->cardCollectionViewControllerDidFinishReorder(*self);
        if (!animated) {
            // Cancelling can lead back here through longTapped; with the flag set, that call only
            // turns the gestures on again.
            self->longPressWasCancelled_ = true;
            if (auto recognizer = press.lock()) recognizer->cancel();
        }
    };
    if (animated) {
        UXView::animateWithDuration(kYBReorderAnimationDuration, settle, [finish](bool) { finish(); });
    } else {
        settle();
        finish();
    }
    _stopAutoscrollTimer();
}

void YBCardCollectionViewController::screenLocked()
{
    if (!longPress_) return;
    const auto state = longPress_->state();
    if (state == UXGestureRecognizerState::Began || state == UXGestureRecognizerState::Changed)
        endDragGestureAnimated(*longPress_, false);
}
