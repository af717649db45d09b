/*
 * Swaps one child page for another inside a container controller, steps and draws a row of page
 * dots, and arranges views in a row or a column. A page change, whether set directly or swiped,
 * goes through show(), which keeps containment and appearance calls paired. The dots keep the
 * chosen page apart from the displayed one, so a touch can choose a page before the drawing
 * follows. The stack measures its shown views first, then shares out spare room, then places them;
 * layout and size queries use the same measuring code. Only a layout pass records which view was
 * stretched, and later measuring reads that record to get back to the view's own height.
 */
#include "platform/ui/UXPageViewController.h"

#include <algorithm>

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLayoutFitting.h"
#include "platform/ui/UXScreen.h"

// The options are ignored. Orientation has to be set before the view loads, because loadView()
// reads it once to choose the swipe directions.
std::shared_ptr<UXPageViewController> UXPageViewController::initWithTransitionStyleNavigationOrientationOptions(
    UXPageViewControllerTransitionStyle style, UXPageViewControllerNavigationOrientation orientation,
    const KQDictionary& options)
{
    (void)options;
    auto made = std::shared_ptr<UXPageViewController>(new UXPageViewController());
    made->_initWithLayoutNameBundle(std::nullopt, nullptr);
    made->style_ = style;
    made->orientation_ = orientation;
    return made;
}

void UXPageViewController::loadView()
{
    UXViewController::loadView();
    // The view holds the recognizers and the controller holds the view, so a strong reference in
    // the action would be a cycle that keeps the controller alive.
    std::weak_ptr<UXPageViewController> weak = std::static_pointer_cast<UXPageViewController>(shared_from_this());
    bool horizontal = orientation_ == UXPageViewControllerNavigationOrientation::Horizontal;
    for (bool forward : {true, false}) {
        auto swipe = UXSwipeGestureRecognizer::initWithAction([weak, forward](UXGestureRecognizer& recognizer) {
            if (recognizer.state() != UXGestureRecognizerState::Ended) return;
            if (auto self = weak.lock()) self->swiped(forward);
        });
        using D = UXSwipeGestureRecognizerDirection;
        // The content follows the finger: a swipe to the left, or up when vertical, brings in the
        // page after this one.
        swipe->setDirection(static_cast<uint64_t>(horizontal ? (forward ? D::Left : D::Right) : (forward ? D::Up : D::Down)));
        view()->addGestureRecognizer(swipe);
        swipes_.push_back(swipe);
    }
}

// Pages fill the container. viewIfLoaded() is used so that a layout pass does not load a page's
// view merely to size it.
void UXPageViewController::viewDidLayoutSubviews()
{
    for (const auto& page : viewControllers_)
        if (auto pageView = page->viewIfLoaded()) pageView->setFrame(view()->bounds());
}

// Makes `page` the single child, or does nothing if it already is. The new page becomes a child
// before its view is placed, and the old one leaves only after the new view is in. `animated` is
// merely handed to the appearance calls; the swap itself happens at once. viewControllers_ changes
// last, so callbacks made during the swap still find the old page there.
void UXPageViewController::show(const std::shared_ptr<UXViewController>& page, bool animated)
{
    auto old = viewControllers_.empty() ? nullptr : viewControllers_.front();
    if (old == page) return;
    // Read once, so that each begin below gets its matching end. While the container is not on
    // screen no appearance calls are made here; viewWillAppear() and viewDidAppear() make them for
    // the page later.
    bool visible = _isAppeared();
    auto self = std::static_pointer_cast<UXPageViewController>(shared_from_this());
    if (page->parentViewController() != self) addChildViewController(page);
    auto& pageView = page->view();
    pageView->setFrame(view()->bounds());
    if (visible) page->beginAppearanceTransition(true, animated);
    if (old && visible) old->beginAppearanceTransition(false, animated);
    // Index 0 puts the new view behind the old one, which covers it until it is removed just
    // below.
    view()->insertSubviewAtIndex(pageView, 0);
    if (old) {
        if (auto oldView = old->viewIfLoaded()) oldView->removeFromSuperview();
        old->willMoveToParentViewController(nullptr);
        if (visible) old->endAppearanceTransition();
        old->removeFromParentViewController();
    }
    if (visible) page->endAppearanceTransition();
    page->didMoveToParentViewController(self);
    viewControllers_ = {page};
}

// Only the first controller is shown, and an empty list fails the assertion. The direction is
// recorded but does not affect the swap. The completion is queued on the main queue instead of
// being called inline, and gets true even when the page was already showing.
void UXPageViewController::setViewControllersDirectionAnimatedCompletion(
    std::vector<std::shared_ptr<UXViewController>> controllers, UXPageViewControllerNavigationDirection direction,
    bool animated, std::function<void(bool)> completion)
{
    KQ_ASSERT_MSG(!controllers.empty(), "a page view controller shows one page");
    lastDirection_ = direction;
    loadViewIfNeeded();
    show(controllers.front(), animated);
    if (completion) KQQueue::main()->async([completion = std::move(completion)] { completion(true); });
}

// Asks the data source for the neighbour of the current page; a null answer means there is none,
// and nothing changes. Otherwise the delegate hears of the change before and after show().
// `current` is an owning copy, because show() replaces viewControllers_ and the old page is still
// reported afterwards.
void UXPageViewController::swiped(bool forward)
{
    auto source = dataSource();
    if (!source || viewControllers_.empty()) return;
    auto current = viewControllers_.front();
    auto next = forward ? source->pageViewControllerViewControllerAfterViewController(*this, current)
                        : source->pageViewControllerViewControllerBeforeViewController(*this, current);
    if (!next) return;
    // A disabled region with both width and height above 0 stops the turn, wherever the swipe was
    // made. The data source has already been asked by then.
    if (disabledRegion_.width() > 0 && disabledRegion_.height() > 0) return;
    if (auto d = delegate()) d->pageViewControllerWillTransitionToViewControllers(*this, {next});
    lastDirection_ = forward ? UXPageViewControllerNavigationDirection::Forward
                             : UXPageViewControllerNavigationDirection::Reverse;
    show(next, true);
    // The delegate is fetched again, since the callbacks run by show() may have changed it.
    if (auto d = delegate()) {
        d->pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(*this, true, {current}, true);
        d->_pageViewControllerDidFinishTransitions(*this);
    }
}

// Reports a swipe that was begun and let go: the same conditions and delegate calls as swiped(),
// but with the last argument false and without show(), so the page and the last direction stay as
// they were.
void UXPageViewController::_abandonSwipe(bool forward)
{
    auto source = dataSource();
    if (!source || viewControllers_.empty()) return;
    auto current = viewControllers_.front();
    auto next = forward ? source->pageViewControllerViewControllerAfterViewController(*this, current)
                        : source->pageViewControllerViewControllerBeforeViewController(*this, current);
    if (!next || (disabledRegion_.width() > 0 && disabledRegion_.height() > 0)) return;
    auto d = delegate();
    if (!d) return;
    d->pageViewControllerWillTransitionToViewControllers(*this, {next});
    d->pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(*this, true, {current}, false);
    d->_pageViewControllerDidFinishTransitions(*this);
}

// These four methods pass the container's own appearance on to its page, begin in the "will" calls
// and end in the "did" calls. They cover a page set while the container was off screen, for which
// show() makes no such calls.
void UXPageViewController::viewWillAppear(bool animated)
{
    for (const auto& page : viewControllers_) page->beginAppearanceTransition(true, animated);
}
void UXPageViewController::viewDidAppear(bool)
{
    for (const auto& page : viewControllers_) page->endAppearanceTransition();
}
void UXPageViewController::viewWillDisappear(bool animated)
{
    for (const auto& page : viewControllers_) page->beginAppearanceTransition(false, animated);
}
void UXPageViewController::viewDidDisappear(bool)
{
    for (const auto& page : viewControllers_) page->endAppearanceTransition();
}

// MARK: - Page control

std::shared_ptr<UXPageControl> UXPageControl::initWithFrame(GRRect frame)
{
    auto made = std::shared_ptr<UXPageControl>(new UXPageControl());
    made->_initWithFrame(frame);
    return made;
}

// A negative count becomes 0. Setting the current page again pulls it into the new range: with
// page 4 of 5 current, a count of 3 makes it page 2. Hidden is touched only when the control hides
// for a single page.
void UXPageControl::setNumberOfPages(int64_t pages)
{
    numberOfPages_ = std::max<int64_t>(0, pages);
    setCurrentPage(currentPage_);
    displayedPage_ = std::min(displayedPage_, std::max<int64_t>(0, numberOfPages_ - 1));
    if (hidesForSinglePage_) setHidden(numberOfPages_ <= 1);
}

// Pages count from 0. The inner max keeps the upper bound at 0 when there are no pages, as
// std::clamp needs bounds in order. Setting the page in code also moves the displayed page, even
// when display is deferred.
void UXPageControl::setCurrentPage(int64_t page)
{
    currentPage_ = std::clamp<int64_t>(page, 0, std::max<int64_t>(0, numberOfPages_ - 1));
    displayedPage_ = currentPage_;
}

// Turning this off shows the control again, whatever had hidden it.
void UXPageControl::setHidesForSinglePage(bool hides)
{
    hidesForSinglePage_ = hides;
    setHidden(hides && numberOfPages_ <= 1);
}

// The offered size is ignored: 16 points of width a page, so 3 pages ask for 48 by 37.
GRSize UXPageControl::sizeThatFits(GRSize) const { return {16.0 * static_cast<double>(numberOfPages_), 37}; }

// The half that was touched decides the step: in a control 100 wide, x = 50 goes forward and x =
// 49 goes back. A step past either end returns before the actions run. With defers_ set, the
// current page moves but the displayed one stays.
void UXPageControl::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent*)
{
    if (touches.empty()) return;
    GRPoint point = touches.front()->locationInView(this);
    int64_t target = point.x >= bounds().width() / 2 ? currentPage_ + 1 : currentPage_ - 1;
    if (target < 0 || target >= numberOfPages_) return;
    int64_t shown = displayedPage_;
    currentPage_ = target;
    displayedPage_ = defers_ ? shown : target;
    // An action may drop the last outside reference to this control; `keep` holds it until the
    // loop over its actions ends.
    auto keep = std::static_pointer_cast<UXPageControl>(shared_from_this());
    for (const auto& action : actions_) action(*this);
}

// MARK: - Stack view

std::shared_ptr<UXStackView> UXStackView::initWithArrangedSubviews(std::vector<std::shared_ptr<UXView>> views)
{
    auto made = std::shared_ptr<UXStackView>(new UXStackView());
    made->_initWithFrame({});
    for (const auto& view : views) made->addArrangedSubview(view);
    return made;
}

void UXStackView::addArrangedSubview(const std::shared_ptr<UXView>& view)
{
    arranged_.push_back(view);
    addSubview(view);
    _invalidateContentSize();
}

// Erasing first makes this a move for a view already arranged, and the index counts in the list
// without it: A put at 2 in A, B, C gives B, C, A. An index past the end appends. A view that is
// already a subview keeps its place in the back-to-front order.
void UXStackView::insertArrangedSubviewAtIndex(const std::shared_ptr<UXView>& view, size_t index)
{
    std::erase(arranged_, view);
    arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(std::min(index, arranged_.size())), view);
    if (view->superview().get() != this) insertSubviewAtIndex(view, std::min(index, subviews().size()));
    _invalidateContentSize();
}

// Keeps arranged_ from naming a view that is no longer a subview. For a subview that was never
// arranged the erase finds nothing.
void UXStackView::willRemoveSubview(const std::shared_ptr<UXView>& subview)
{
    std::erase(arranged_, subview);
    _invalidateContentSize();
}

void UXStackView::setSpacing(double spacing)
{
    spacing_ = spacing;
    _invalidateContentSize();
}

namespace {

// What an arranged view needs: a size its own constraints fix, else its content's (wrapped at
// `width` when above 0), else what its constrained subviews need at that width, else what it fits.
GRSize arrangedFittingSize(UXView& view, double width)
{
    std::optional<double> fixedWidth, fixedHeight;
    // Only an active, constant, equal constraint on the view itself fixes a size: width = 120
    // counts, while width >= 120 or a width tied to another anchor does not. If several fix the
    // same side, the last one wins.
    for (const auto& c : view.constraints()) {
        if (!c->isActive() || c->secondAnchor() || c->relation() != UXLayoutRelation::Equal || c->firstAnchor().item().get() != &view)
            continue;
        if (c->firstAnchor().attribute() == UXLayoutAttribute::Width) fixedWidth = c->constant();
        if (c->firstAnchor().attribute() == UXLayoutAttribute::Height) fixedHeight = c->constant();
    }
    GRSize size;
    // When the content has a size, the wrap width changes only the height; the width stays the
    // content's own. A fixed width is used for wrapping in place of the stack's.
    if (auto own = view._layoutContentSize()) {
        size = *own;
        if (auto wrapped = view._layoutContentHeightAtWidth(fixedWidth.value_or(width))) size.height = *wrapped;
    } else if (auto fitted = kq::detail::fittingHeight(view, fixedWidth.value_or(width > 0 ? width : view.bounds().width()))) {
        size = {width > 0 ? width : view.bounds().width(), *fitted};
    } else {
        size = view.sizeThatFits({width, 0});
    }
    // Fixed sides are applied last, so they override whichever of the three measures was used.
    if (fixedWidth) size.width = *fixedWidth;
    if (fixedHeight) size.height = *fixedHeight;
    return size;
}

}  // namespace

// Sizes, gaps and frames are worked out from this list, so a hidden view takes up no room and
// leaves no gap.
std::vector<std::shared_ptr<UXView>> UXStackView::shownArrangedSubviews() const
{
    std::vector<std::shared_ptr<UXView>> shown;
    for (const auto& view : arranged_)
        if (!view->isHidden()) shown.push_back(view);
    return shown;
}

namespace {

// How hard an arranged view holds to its size on `axis` when the stack has room to give: a stack inside
// holds as hard as the loosest of its own views, unless its own hugging is higher.
float huggingOf(const UXView& view, int axis)
{
    // With own hugging 250 around views of 251 and 750, the loosest is 251 and so is the result.
    // Stacks nested deeper are resolved by recursion, and a stack with nothing shown falls back to
    // its own value.
    float own = view.contentHuggingPriorityForAxis(axis);
    auto* stack = kq::as<const UXStackView>(&view);
    if (!stack) return own;
    std::optional<float> loosest;
    for (const auto& inner : stack->arrangedSubviews())
        if (!inner->isHidden()) loosest = std::min(loosest.value_or(UXLayoutPriorityRequired), huggingOf(*inner, axis));
    return std::max(own, loosest.value_or(own));
}

// The shown view that takes the room left over: the one that hugs least, the first of equals.
size_t loosestOf(const std::vector<std::shared_ptr<UXView>>& shown, int axis)
{
    // The strict comparison keeps the first of equals. An empty list also gives 0, so callers
    // check that there is a view before using the index.
    size_t loosest = 0;
    for (size_t i = 1; i < shown.size(); ++i)
        if (huggingOf(*shown[i], axis) < huggingOf(*shown[loosest], axis)) loosest = i;
    return loosest;
}

}  // namespace

// In a column this measures each view at the stack's width and leaves spare height to
// arrangedSizesDown(). In a row it also fits the widths to the stack, then measures heights again
// at the widths given.
std::vector<GRSize> UXStackView::arrangedSizes(const std::vector<std::shared_ptr<UXView>>& shown, GRSize size) const
{
    std::vector<GRSize> fits;
    if (axis_ == UXLayoutConstraintAxis::Vertical) {
        for (const auto& view : shown) {
            fits.push_back(arrangedFittingSize(*view, size.width));
            // A view that fits its bounds (no content of its own) is as tall as the stack made it last: its own
            // height is the one it had before.
            auto given = stretched_.find(view.get());
            // The pair holds the own height, then the stretched one. If a view with own height 40
            // was stretched to 100 and now measures 100, 40 is used; otherwise the stretch would
            // count as need and the view could not shrink back.
            if (given != stretched_.end() && fits.back().height == given->second.second) fits.back().height = given->second.first;
        }
        return fits;
    }
    double gaps = 0, total = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        fits.push_back(arrangedFittingSize(*shown[i], 0));
        total += fits.back().width;
        if (i + 1 < shown.size()) gaps += customSpacingAfterView(shown[i]);
    }
    // No width means the caller wants the natural size, so nothing is scaled or stretched.
    if (size.width <= 0) return fits;
    const double room = std::max(0.0, size.width - gaps);
    // At width 320 with three views and two gaps of 10, the room is 300 and each view gets 100.
    if (distribution_ == UXStackViewDistribution::FillEqually) {
        for (auto& fit : fits) fit.width = room / double(fits.size());
    } else if (total > room && total > 0) {
        // Views too wide together shrink in proportion: widths 200, 100 and 100 in a room of 300
        // become 150, 75 and 75.
        for (auto& fit : fits) fit.width *= room / total;
    } else if (distribution_ == UXStackViewDistribution::Fill && !shown.empty()) {
        fits[loosestOf(shown, 0)].width += room - total;
    }
    // A view given another width than its own (wrapped text) is as tall as it is at that width.
    for (size_t i = 0; i < shown.size(); ++i)
        if (auto wrapped = shown[i]->_layoutContentHeightAtWidth(fits[i].width)) fits[i].height = *wrapped;
    return fits;
}

// Gives each view's top, the first at 0. With baseline spacing the gap runs from the last baseline
// above to the first baseline below: a last baseline at 16, a gap of 24 and a next first baseline
// of 12 put the next top at 28. An empty list gives no tops, so callers check before taking the
// last one.
std::vector<double> UXStackView::verticalOrigins(const std::vector<std::shared_ptr<UXView>>& shown, const std::vector<GRSize>& fits) const
{
    std::vector<double> tops;
    double y = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (i > 0) {
            const double gap = customSpacingAfterView(shown[i - 1]);
            if (baselineRelative_) {
                // A view without text (its baselines at its bottom) is spaced from its top.
                const double first = shown[i]->_baselinesBelowTopAtHeight(fits[i].height).first;
                y = tops.back() + shown[i - 1]->_baselinesBelowTopAtHeight(fits[i - 1].height).last + gap -
                    (first >= fits[i].height ? 0 : first);
            }
            else
                y = tops.back() + fits[i - 1].height + gap;
        }
        tops.push_back(y);
    }
    return tops;
}

std::vector<GRSize> UXStackView::arrangedSizesDown(const std::vector<std::shared_ptr<UXView>>& shown, GRSize size,
                                                   bool laying) const
{
    auto fits = arrangedSizes(shown, size);
    // Cleared after arrangedSizes(), which still needs the previous stretch, and before the early
    // returns, so that a pass without stretching leaves no old entry. Mere measuring passes
    // `laying` as false and leaves the record alone.
    if (laying) stretched_.clear();
    if (axis_ != UXLayoutConstraintAxis::Vertical || distribution_ != UXStackViewDistribution::Fill || shown.empty()) return fits;
    // The room a vertical stack has beyond its views' lengths and gaps goes to the view that hugs least. Its
    // own growth need not move the views after it as much (a label grows about its baselines): the share it
    // takes is the one that brings the last view to the bottom.
    auto along = [&](const std::vector<GRSize>& at) { return verticalOrigins(shown, at).back() + at.back().height; };
    const double room = size.height - along(fits);
    if (room <= 0) return fits;
    const size_t loosest = loosestOf(shown, 1);
    auto tried = fits;
    // A trial growth by the whole room shows how far the bottom really moves. If 30 points of room
    // move it by only 15, the view needs 30 * 30 / 15 = 60. If the trial moves nothing, the sizes
    // stay as they are, which also avoids dividing by zero.
    tried[loosest].height += room;
    const double moved = along(tried) - along(fits);
    if (moved <= 0) return fits;
    const double own = fits[loosest].height;
    fits[loosest].height += room * room / moved;
    if (laying) stretched_[shown[loosest].get()] = {own, fits[loosest].height};
    return fits;
}

// A column answers with the first baseline of its top view and the last baseline of its bottom
// view; a row answers with the lowest-lying of each. With nothing shown the plain view's answer is
// used.
UXView::Baselines UXStackView::_baselinesBelowTopAtHeight(double height) const
{
    const auto shown = shownArrangedSubviews();
    if (shown.empty()) return UXView::_baselinesBelowTopAtHeight(height);
    const bool vertical = axis_ == UXLayoutConstraintAxis::Vertical;
    // Each view's top and height: at the height it is laid out at, where its views lie; and asked again
    // while measuring them (a view inside fitted against this stack), the same, so the measuring does not
    // begin anew. Else as it would lay them out, across from the top.
    static thread_local int measuring = 0;
    std::vector<double> tops, heights;
    if (measuring > 0 || height == bounds().height()) {
        for (const auto& view : shown) tops.push_back(view->frame().minY()), heights.push_back(view->frame().height());
    } else {
        // Measuring can come back to this method through the views inside. The counter belongs to
        // the thread, not to one stack, so a stack asked further down answers from its current
        // frames instead of starting another round.
        ++measuring;
        const auto fits = arrangedSizesDown(shown, {bounds().width(), height});
        --measuring;
        for (const auto& fit : fits) heights.push_back(fit.height);
        tops = vertical ? verticalOrigins(shown, fits) : std::vector<double>(shown.size(), 0);
    }
    auto baselinesOf = [&](size_t i) {
        const auto inside = shown[i]->_baselinesBelowTopAtHeight(heights[i]);
        return Baselines{tops[i] + inside.first, tops[i] + inside.last};
    };
    if (vertical) return {baselinesOf(0).first, baselinesOf(shown.size() - 1).last};
    Baselines across{0, 0};
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto own = baselinesOf(i);
        across = {std::max(across.first, own.first), std::max(across.last, own.last)};
    }
    return across;
}

// Reports what the views need, without the stretching of arrangedSizesDown(), so spare height
// given in a layout is not asked for again. A width of 0 means no limit.
GRSize UXStackView::sizeThatFits(GRSize size) const
{
    const auto shown = shownArrangedSubviews();
    const bool vertical = axis_ == UXLayoutConstraintAxis::Vertical;
    const auto fits = arrangedSizes(shown, size);
    double along = 0, across = 0, baseline = 0, belowBaseline = 0;
    if (vertical && !shown.empty()) along = verticalOrigins(shown, fits).back() + fits.back().height;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!vertical) along += fits[i].width + (i + 1 < shown.size() ? customSpacingAfterView(shown[i]) : 0);
        across = std::max(across, vertical ? fits[i].width : fits[i].height);
        // Kept as two separate maxima because they can come from different views: heights 20 and
        // 30 with first baselines at 16 and 12 need 16 + 18 = 34, more than the taller view alone.
        const double first = shown[i]->_baselinesBelowTopAtHeight(fits[i].height).first;
        baseline = std::max(baseline, first);
        belowBaseline = std::max(belowBaseline, fits[i].height - first);
    }
    // Views on one baseline need the room above the lowest-lying baseline and below the deepest text.
    if (!vertical && alignment_ == UXStackViewAlignment::FirstBaseline) across = std::max(across, baseline + belowBaseline);
    // A filling column takes the offered width even when its widest view is narrower.
    if (vertical && size.width > 0 && alignment_ == UXStackViewAlignment::Fill) across = size.width;
    return vertical ? GRSize{across, along} : GRSize{along, across};
}

std::optional<GRSize> UXStackView::_layoutContentSize() const { return sizeThatFits({0, 0}); }

// Without a width there is nothing to wrap at; the empty answer lets arrangedFittingSize() keep
// the height it already has.
std::optional<double> UXStackView::_layoutContentHeightAtWidth(double width) const
{
    if (width <= 0) return std::nullopt;
    return sizeThatFits({width, 0}).height;
}

void UXStackView::layoutSubviews()
{
    const GRSize size = bounds().size;
    const auto shown = shownArrangedSubviews();
    if (shown.empty()) return;
    // The one call that passes `laying` as true, since these are the heights the views really
    // receive.
    const auto fits = arrangedSizesDown(shown, size, true);
    if (axis_ == UXLayoutConstraintAxis::Vertical) {
        const auto tops = verticalOrigins(shown, fits);
        for (size_t i = 0; i < shown.size(); ++i) {
            double width = size.width, x = 0;
            if (alignment_ != UXStackViewAlignment::Fill) {
                width = std::min(fits[i].width, size.width);
                if (alignment_ == UXStackViewAlignment::Center) x = (size.width - width) / 2;
            }
            shown[i]->setFrame({x, tops[i], width, fits[i].height});
        }
        return;
    }
    // The shared baseline is the lowest of the first baselines, measured at the same capped
    // heights as used below. With baselines at 16 and 12, the second view moves down by 4.
    double baseline = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        baseline = std::max(baseline, shown[i]->_baselinesBelowTopAtHeight(std::min(fits[i].height, size.height)).first);
    double x = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        // No view gets taller than the row. A view 30 high in a row of 50 lies at 10 when centred,
        // at 0 when leading, and at 20 in the last case, against the bottom.
        double height = std::min(fits[i].height, size.height), y = 0;
        if (alignment_ == UXStackViewAlignment::Fill) height = size.height;
        else if (alignment_ == UXStackViewAlignment::Center) y = (size.height - height) / 2;
        else if (alignment_ == UXStackViewAlignment::FirstBaseline) y = baseline - shown[i]->_baselinesBelowTopAtHeight(height).first;
        else if (alignment_ != UXStackViewAlignment::Leading) y = size.height - height;
        shown[i]->setFrame({x, y, fits[i].width, height});
        x += fits[i].width + customSpacingAfterView(shown[i]);
    }
}

KQ_REGISTER_CLASS(UXPageControl)
KQ_REGISTER_CLASS(UXStackView)

void UXPageControl::_drawAppearanceInContext(UXGraphicsContext& context)
{
    if (numberOfPages_ <= 0 || (hidesForSinglePage_ && numberOfPages_ == 1)) return;
    const GRRect glyph = _modernBounds();
    const double step = glyph.width() + _indicatorSpacing();
    // There is one gap fewer than there are pages: 3 marks 8 wide with gaps of 8 take 40, so in a
    // width of 100 the first starts at 30.
    const double total = double(numberOfPages_) * glyph.width() + double(numberOfPages_ - 1) * _indicatorSpacing();
    const GRSize size = bounds().size;
    double x = (size.width - total) / 2;
    const double y = (size.height - glyph.height()) / 2;
    const UXColorRef current = currentTint_ ? currentTint_ : UXColor::whiteColor();
    // The comparison tells whether a tint was set: with one, the other marks are a faint gray;
    // without one, they are a faint white beside the solid white current mark.
    const UXColorRef other = kq::detail::withAlpha(current == currentTint_ ? UXColor::systemGrayColor() : UXColor::whiteColor(), 0.35);
    for (int64_t page = 0; page < numberOfPages_; ++page, x += step) {
        // Follows the displayed page, not the current one, so a deferred change does not show yet.
        const bool shown = page == displayedPage_;
        const GRRect box{x, y, glyph.width(), glyph.height()};
        if (auto image = shown ? _pageIndicatorCurrentImageForPage(page) : _pageIndicatorImageForPage(page))
            kq::detail::drawImage(context, image, box, shown ? current : other);
        else
            kq::detail::fillCircle(context, {box.midX(), box.midY()}, glyph.width() / 2, shown ? current : other);
    }
}
