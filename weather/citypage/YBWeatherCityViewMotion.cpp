// How the city page moves: header collapse, drag snapping, taps and bounce,
// the page / card cross-fade of the list transition and size changes.

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/notify/KQNotificationCenter.h"
#include "weather/citypage/YBWeatherCityView.h"

namespace {

constexpr double kIgnoredBottomHeight = 75;
constexpr double kBounceDistance = 30;

void setX(const std::shared_ptr<UXView>& view, double x)
{
    if (!view) return;
    GRRect frame = view->frame();
    frame.origin.x = x;
    view->setFrame(frame);
}

void setY(const std::shared_ptr<UXView>& view, double y)
{
    if (!view) return;
    GRRect frame = view->frame();
    frame.origin.y = y;
    view->setFrame(frame);
}

// The header and its treatment, which covers the city view's bounds, collapse from the view's left edge.
void setHeaderOrigin(const std::shared_ptr<UXView>& view, double y)
{
    if (view) view->setFrame({{0, y}, view->frame().size});
}

// The fade formulas run below zero for part of a transition, so alpha is held at 0 from there on.
// The upper end is not clamped.
void fadeTo(const std::shared_ptr<UXView>& view, float alpha)
{
    if (view) view->setAlpha(std::max(0.0f, alpha));
}

void pullDown(UXScrollView& scroll, UXView::Completion completion)
{
    // The animation block holds the scroll view by reference, so the caller must keep it alive
    // until the block has run.
    UXView::animateWithDurationDelayUsingSpringWithDampingInitialSpringVelocityOptions(
        0.8, 0, 0.6, 0, UXViewAnimationOptions::AllowUserInteraction,
        [&scroll] { scroll.setContentOffset({0, kBounceDistance}); }, std::move(completion));
}

}  // namespace

// The scroll distance over which the header collapses.
static double collapseDistance(const YBWeatherCityView::PageTree& page, const UXScrollView& scrollView)
{
    // With the under divider at 330 and the scroll view at 250 the header collapses over 80
    // points. The divider's frame is relative to the pinned container, so the distance stays the
    // same while that container moves.
    double under = page.underDivider ? page.underDivider->frame().origin.y : 0;
    return under - scrollView.frame().origin.y;
}

// Derives everything from the current offset and adds nothing up, so layoutSubviews can call it
// again at the same offset with the same result. Progress is held between 0 and 1: pulling down
// past the top does not brighten or shift the header, and scrolling on after the collapse changes
// nothing more.
void YBWeatherCityView::scrollViewDidScroll(UXScrollView& scrollView)
{
    const double height = bounds().size.height;
    const double distance = collapseDistance(page_, scrollView);
    const double offset = scrollView.contentOffset().y;
    // A page laid out without room to collapse stays expanded.
    const double progress = distance > 0 ? std::clamp(offset / distance, 0.0, 1.0) : 0.0;
    const double temperatureFade = layoutOptions_ ? layoutOptions_->pageTemperatureFadeMultiplier : 0;
    const double dayFade = layoutOptions_ ? layoutOptions_->pageDayInfoFadeMultiplier : 0;
    const double maximumShift = layoutOptions_ ? layoutOptions_->headerMaximumScrollOffset : 0;

    // A multiplier above 1 finishes the fade early: at 2.2 the temperature is gone at about 45
    // percent of the collapse. At 0 it stays opaque throughout.
    pageTemperature_->setAlpha(1 - progress * temperatureFade);
    if (page_.todayRow) page_.todayRow->setAlpha(1 - progress * dayFade);

    // Capping the shift at the name's own top edge keeps the name from being pushed out of view.
    // With a maximum of 64 and progress 0.5 the shift would be 32, but a name at y 20 limits it to
    // 20.
    const double shift = std::min(progress * maximumShift, pageCityName_->frame().origin.y);
    setHeaderOrigin(pageHeaderView_, -shift);
    setHeaderOrigin(textTreatmentView_, -shift);

    if (page_.pinnedContainer) {
        double over = page_.overDivider ? page_.overDivider->frame().origin.y : 0;
        // The container rides with the content until the belt's bottom meets the scroll view's
        // top, then stops. With the over divider at 270, a belt of 60 and the scroll view at 250
        // the stop is at -80: an offset of 30 gives -30 and an offset of 200 gives -80.
        double y = std::max(-offset, scrollView.frame().origin.y - over - HourlyScrollerBeltView::height());
        GRRect frame = page_.pinnedContainer->frame();
        // The height makes up for the change in y, so the container's bottom edge stays at the
        // toolbar.
        page_.pinnedContainer->setFrame({{frame.origin.x, y}, {frame.size.width, height - toolbarHeight_ - y}});
    }
}

void YBWeatherCityView::scrollViewWillEndDraggingWithVelocityTargetContentOffset(UXScrollView& scrollView,
                                                                                 GRPoint velocity,
                                                                                 GRPoint& targetContentOffset)
{
    (void)velocity;
    const double distance = collapseDistance(page_, scrollView);
    // Keeps a drag from coming to rest with the header half collapsed. For a distance of 80, a
    // target of 12 becomes 80, while 0 and 120 are left alone.
    if (targetContentOffset.y > std::numeric_limits<double>::epsilon() && targetContentOffset.y < distance)
        targetContentOffset.y = distance;
}

void YBWeatherCityView::scrollViewWillBeginDragging(UXView& scrollView)
{
    // The UXView overloads only downcast and forward to the UXScrollView ones; a view of another
    // class is ignored.
    if (auto* scroll = dynamic_cast<UXScrollView*>(&scrollView)) scrollViewWillBeginDragging(*scroll);
}

void YBWeatherCityView::scrollViewDidScroll(UXView& scrollView)
{
    if (auto* scroll = dynamic_cast<UXScrollView*>(&scrollView)) scrollViewDidScroll(*scroll);
}

void YBWeatherCityView::scrollViewWillEndDraggingWithVelocityTargetContentOffset(UXView& scrollView, GRPoint velocity,
                                                                                 GRPoint& targetContentOffset)
{
    if (auto* scroll = dynamic_cast<UXScrollView*>(&scrollView))
        scrollViewWillEndDraggingWithVelocityTargetContentOffset(*scroll, velocity, targetContentOffset);
}

bool YBWeatherCityView::gestureRecognizerShouldBegin(const UXGestureRecognizer& recognizer) const
{
    return gestureShouldBeginAtLocation(recognizer.locationInView(this));
}

bool YBWeatherCityView::gestureShouldBeginAtLocation(GRPoint location) const
{
    // Touches in the bottom 75 points do not start a gesture. In a view 667 high the last accepted
    // y is 592.
    return location.y <= frame().size.height - kIgnoredBottomHeight;
}

void YBWeatherCityView::tappedCity(const UXGestureRecognizer& recognizer)
{
    tappedCityAtLocation(recognizer.locationInView(this));
}

void YBWeatherCityView::tappedCityAtLocation(GRPoint location)
{
    const GRRect area = bounds();
    const auto& scroll = page_.scrollView;
    // A tap in the upper half bounces the page, but only when it rests at the top and has more
    // content than fits. Any other tap goes on to the condition switch below, where the right half
    // means next and the left half previous.
    if (scroll && location.y <= area.origin.y + area.size.height / 2 && scroll->contentOffset().y == 0 &&
        scroll->contentSize().height > scroll->frame().size.height) {
        bounceScrollView();
        return;
    }
    const bool next = location.x >= area.origin.x + area.size.width / 2;
    KQNotificationCenter::defaultCenter().postNotificationName(next ? kYBDebugNextFlintaCondition
                                                                    : kYBDebugPreviousFlintaCondition);
}

// Pulls the page to an offset of 30, then lets returnScrollViewAfter bring it back after a short
// rest. The isBouncing_ flag spans both animations, so a second tap or a long press cannot start
// another in between. The completion holds the view weakly, so a running bounce does not keep it
// alive.
void YBWeatherCityView::bounceScrollView()
{
    auto scroll = page_.scrollView;
    if (isBouncing_ || !scroll) return;
    isBouncing_ = true;
    std::weak_ptr<YBWeatherCityView> weakSelf = std::static_pointer_cast<YBWeatherCityView>(shared_from_this());
    pullDown(*scroll, [weakSelf, scroll](bool finished) {
        auto self = weakSelf.lock();
        if (!self) return;
        // An interrupted pull or a finger on the page ends the bounce here. The flag is released
        // without the return animation, which would otherwise fight the drag over the offset.
        if (!finished || scroll->isDragging()) {
            self->isBouncing_ = false;
            return;
        }
        self->returnScrollViewAfter(0.2);
    });
}

void YBWeatherCityView::longPressedOnCity(const UXGestureRecognizer& recognizer)
{
    longPressedOnCityWithState(recognizer.state());
}

// The same pull as the bounce, split over the press: it starts when the press begins and returns
// without delay when it ends. It shares isBouncing_ with bounceScrollView, so only one of the two
// can hold the page at a time.
void YBWeatherCityView::longPressedOnCityWithState(UXGestureRecognizerState state)
{
    auto scroll = page_.scrollView;
    if (!scroll) return;
    if (state == UXGestureRecognizerState::Began) {
        if (isBouncing_ || scroll->contentOffset().y != 0) return;
        isBouncing_ = true;
        // The page stays pulled down while the finger rests.
        pullDown(*scroll, {});
    } else if (state == UXGestureRecognizerState::Ended) {
        // A release without a pull in progress has nothing to return, and a drag already controls
        // the offset, so in both cases just the flag is cleared.
        if (!isBouncing_ || scroll->isDragging()) {
            isBouncing_ = false;
            return;
        }
        returnScrollViewAfter(0);
    }
}

// Needs page_.scrollView to be set, as the animation uses it without a check. The flag is cleared
// even when the animation is cut short, otherwise later bounces would be refused.
void YBWeatherCityView::returnScrollViewAfter(double delay)
{
    auto scroll = page_.scrollView;
    std::weak_ptr<YBWeatherCityView> weakSelf = std::static_pointer_cast<YBWeatherCityView>(shared_from_this());
    UXView::animateWithDurationDelayOptions(
        0.3, delay, UXViewAnimationOptions::AllowUserInteraction, [scroll] { scroll->setContentOffset({0, 0}); },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock()) self->isBouncing_ = false;
        });
}

void YBWeatherCityView::setTransitionProgress(double progress)
{
    transitionProgress_ = progress;
    const float p = float(progress);
    // Mode 2 fades from page to card: the text treatment is gone at 0.25 and the page at about
    // 0.77, while the card starts to show at about 0.43 and is full at 1. Mode 3 goes the other
    // way, with the card gone at 0.25 and the page appearing from 0.2. In other modes the progress
    // is only stored.
    if (mode_ == 2) {
        fadeTo(textTreatmentView_, 1 - 4 * p);
        fadeTo(page_.pageView, 1 - 1.3f * p);
        fadeTo(card_.cardView, 1.75f * p - 0.75f);
    } else if (mode_ == 3) {
        fadeTo(textTreatmentView_, 1.25f * p - 0.25f);
        fadeTo(page_.pageView, 1.25f * p - 0.25f);
        fadeTo(card_.cardView, 1 - 4 * p);
    }
}

void YBWeatherCityView::setStaggerOffset(double offset)
{
    // The floor rounds toward the left for either sign. An offset of 0.5 gives floor(-37.5) = -38
    // on top of the safe area's left edge, and the page view moves by -16, so the layers slide at
    // different speeds.
    const double x = safeAreaLayoutFrame_.origin.x + std::floor(float(offset) * -75.0f);
    setX(page_.upperView, x);
    setX(textTreatmentView_, x);
    setX(page_.pageView, std::floor(float(offset) * -32.0f));
}

void YBWeatherCityView::setPanOffset(double offset)
{
    panOffset_ = offset;
    // The card stays put on screen while the mask's top edge follows the pan.
    setY(card_.cardMaskView, offset + textTopMargin_);
    // The two moves cancel out for the card. With a margin of 20 and a pan of 40 the mask is at 60
    // and the card at -40 inside it, so it still appears at 20.
    setY(card_.cardView, -offset);
}

void YBWeatherCityView::setTextTopMargin(double margin)
{
    // A new margin moves the mask at once. The card's height also depends on the margin and
    // follows in the next layout pass.
    if (margin == textTopMargin_) return;
    textTopMargin_ = margin;
    if (card_.cardMaskView) {
        GRRect frame = card_.cardMaskView->frame();
        card_.cardMaskView->setFrame({{0, margin}, frame.size});
    }
}

namespace {

// The snapshot stands in for the label inside the header until the size change ends.
std::shared_ptr<UXView> standIn(const std::shared_ptr<UXView>& header, const std::shared_ptr<UXLabel>& label)
{
    auto snapshot = label->snapshotViewAfterScreenUpdates(true);
    if (!snapshot) return nullptr;
    snapshot->setFrame(label->frame());
    // The label leaves the header only once a snapshot exists; if none could be made it stays in
    // place. The removed label still gets frames from _layoutHeader, and those are the targets for
    // its snapshot.
    label->removeFromSuperview();
    header->addSubview(snapshot);
    return snapshot;
}

int64_t columns(const std::shared_ptr<YBWeatherCityViewLayoutOptions>& options)
{
    return options ? options->columnConfiguration : 0;
}

}  // namespace

void YBWeatherCityView::willTransitionToSizeLayoutOptions(GRSize size,
                                                          std::shared_ptr<YBWeatherCityViewLayoutOptions> options)
{
    (void)size;
    // First of three steps: this one swaps in the snapshots, animateTransitionToSizeLayoutOptions
    // moves them and didTransitionToSize puts the labels back. layoutOptions_ still holds the old
    // set here, which the column test below depends on.
    pageCityNameSnapshotView_ = standIn(pageHeaderView_, pageCityName_);
    pageTemperatureSnapshotView_ = standIn(pageHeaderView_, pageTemperature_);
    // Going to two columns, the details start beside the first row at once.
    if (columns(layoutOptions_) == 0 && columns(options) == 1 && detailsView_ && !page_.dayRows.empty()) {
        GRRect row = page_.dayRows.front()->frame();
        GRRect frame = detailsView_->frame();
        detailsView_->setFrame({{row.maxX(), row.origin.y}, frame.size});
    }
}

void YBWeatherCityView::animateTransitionToSizeLayoutOptions(GRSize size,
                                                             std::shared_ptr<YBWeatherCityViewLayoutOptions> options)
{
    (void)size;
    // The old set is kept because the snapshots need both: the font sizes give the scale and the
    // column counts choose the alignment.
    auto old = layoutOptions_;
    layoutOptions_ = options;
    if (page_.hourlyBelt) page_.hourlyBelt->setLayoutOptions(options);
    // The temperature takes the new set's size before the pass places it.
    updateUI();
    setNeedsLayout();
    // The layout is forced now so that the labels have their new frames before the snapshots are
    // aimed at them.
    layoutIfNeeded();
    if (auto snapshot = pageTemperatureSnapshotView_) {
        const double oldSize = old ? old->pageFontSize : 0;
        // Going from set 2 to set 4 scales the old digits by 62 / 90, about 0.69. Without an old
        // set or a usable size the snapshot keeps its scale of 1.
        const double ratio = options && oldSize > 0 ? options->pageFontSize / oldSize : 1;
        snapshot->setTransform(GRAffineTransform::scale(ratio, ratio));
        snapshot->setCenter(pageTemperature_->center());
    }
    if (auto snapshot = pageCityNameSnapshotView_) {
        snapshot->setTransform(GRAffineTransform::identity());
        const int64_t from = columns(old), to = columns(options);
        if ((from == 1 && to == 0) || from == to) {
            snapshot->setCenter(pageCityName_->center());
        } else if (from == 0 && to == 1) {
            GRRect label = pageCityName_->frame();
            GRSize own = snapshot->frame().size;
            // From one column to two, the snapshot lines up with the label's left and bottom edges
            // at its own size. A label at x 32 ending at 80 puts a snapshot 36 high at y 44.
            snapshot->setFrame({{label.origin.x, label.maxY() - own.height}, own});
        }
    }
}

void YBWeatherCityView::didTransitionToSize(GRSize size)
{
    (void)size;
    for (auto* snapshot : {&pageCityNameSnapshotView_, &pageTemperatureSnapshotView_}) {
        if (*snapshot) (*snapshot)->removeFromSuperview();
        snapshot->reset();
    }
    if (detailsView_) detailsView_->setHidden(false);
    // A label whose snapshot failed never left the header, so only those without a parent are
    // added back.
    for (const auto& label : {pageCityName_, pageTemperature_})
        if (!label->superview()) pageHeaderView_->addSubview(label);
    setNeedsLayout();
    layoutIfNeeded();
}
