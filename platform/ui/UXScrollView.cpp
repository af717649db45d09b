/*
 * Implements the scroll view, a variant for cell content, the navigation bar and the progress
 * view. A scroll view counts contentOffset_ without the automatic insets; _safeAreaMayHaveChanged
 * turns it into the bounds origin and reports a changed adjusted inset, so the setters here end by
 * calling it. A finger's drag enters through panGestureRecognizer into drag_, which calls back the
 * _drag methods to move the content and tell the delegate. Keyboard dismiss modes sit in a table
 * beside the views, looked up when a drag begins.
 */
#include "platform/ui/UXScrollView.h"

#include "platform/dispatch/KQQueue.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/ui/UXScrollViewDelegate.h"
#include "platform/ui/UXScrollViewKeyboardDismiss.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXViewController.h"

#include "platform/core/KQShared.h"

std::shared_ptr<UXScrollView> UXScrollView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXScrollView>(new UXScrollView());
    view->_initWithFrame(frame);
    return view;
}

UXEdgeInsets UXAutomaticContentInset(const UXView& view, UXScrollViewContentInsetAdjustmentBehavior behavior,
                                     bool scrollsVertically, bool scrollsHorizontally)
{
    using Behavior = UXScrollViewContentInsetAdjustmentBehavior;
    if (behavior == Behavior::Never || !view.window()) return {};
    const UXEdgeInsets safe = view.safeAreaInsets();
    if (behavior == Behavior::Always) return safe;
    auto controller = view._viewDelegate();
    // viewIfLoaded only compares what is there, so asking for an inset does not make the
    // controller load its view.
    const bool rootView = controller && controller->viewIfLoaded().get() == &view;
    // Under Automatic, a controller's root view gets the top and bottom insets even when its
    // content is too short to scroll, unless it scrolls sideways. With safe insets of 44 above and
    // 34 below, such a view gets both, while another short view gets 0.
    const bool vertical = scrollsVertically || (behavior == Behavior::Automatic && rootView && !scrollsHorizontally);
    return {vertical ? safe.top : 0, scrollsHorizontally ? safe.left : 0, vertical ? safe.bottom : 0, scrollsHorizontally ? safe.right : 0};
}

void UXScrollView::setContentSize(GRSize size)
{
    contentSize_ = size;
    // The size decides which axes scroll, and with them which automatic insets apply, so the
    // bounds and the adjusted inset may both change.
    _safeAreaMayHaveChanged();
}

// Moves the content without calling scrollViewDidScroll; _dragSetContentOffset adds that call for
// drags and decelerations.
void UXScrollView::setContentOffset(GRPoint offset)
{
    contentOffset_ = offset;
    _safeAreaMayHaveChanged();
}

void UXScrollView::setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior behavior)
{
    adjustmentBehavior_ = behavior;
    _safeAreaMayHaveChanged();
}

bool UXScrollView::_scrollsVertically() const
{
    // Content exactly as tall as the bounds does not count as scrolling.
    return alwaysBounceVertical_ || contentSize_.height > bounds().height();
}

bool UXScrollView::_scrollsHorizontally() const { return contentSize_.width > bounds().width(); }

UXEdgeInsets UXScrollView::_automaticContentInset() const
{
    return UXAutomaticContentInset(*this, adjustmentBehavior_, _scrollsVertically(), _scrollsHorizontally());
}

UXEdgeInsets UXScrollView::adjustedContentInset() const { return UXEdgeInsetsSum(contentInset_, _automaticContentInset()); }

// Only the view's own inset appears here, because the automatic one is taken off later, when the
// offset becomes the bounds origin.
GRPoint UXScrollView::_minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Content 1000 high in bounds of 600, with automatic insets of 44 above and 34 below and an own
// bottom inset of 10, gives 1000 + 44 + 44 - 600 = 488. The bounds origin is then 488 - 44 = 444,
// so the view shows up to 1044: the content's end plus its 44 of bottom inset. Short content gives
// the minimum, so the range is never reversed.
GRPoint UXScrollView::_maximumContentOffset() const
{
    const UXEdgeInsets automatic = _automaticContentInset(), adjusted = adjustedContentInset();
    const GRPoint least = _minimumContentOffset();
    return {std::max(least.x, contentSize_.width + automatic.left + adjusted.right - bounds().width()),
            std::max(least.y, contentSize_.height + automatic.top + adjusted.bottom - bounds().height())};
}

void UXScrollView::setContentInset(UXEdgeInsets insets)
{
    contentInset_ = insets;
    _safeAreaMayHaveChanged();
}

void UXScrollView::_safeAreaMayHaveChanged()
{
    const UXEdgeInsets automatic = _automaticContentInset();
    // At offset 0 with an automatic top inset of 44 the origin is -44, which puts the content's
    // top 44 points below the view's edge.
    const GRPoint origin{contentOffset_.x - automatic.left, contentOffset_.y - automatic.top};
    // Bounds are written only when the origin really moves, so a call that changes nothing does
    // not set them again.
    if (const GRRect b = bounds(); !(b.origin == origin)) setBounds({origin, b.size});
    // Noted before the delegate hears it, so an inset it sets in answer is told once more at most.
    if (const UXEdgeInsets adjusted = UXEdgeInsetsSum(contentInset_, automatic); adjusted != toldAdjustedInset_) {
        toldAdjustedInset_ = adjusted;
        if (auto delegate = delegate_.lock()) delegate->scrollViewDidChangeAdjustedContentInset(*this);
    }
}

const std::shared_ptr<UXLayoutGuide>& UXScrollView::frameLayoutGuide() {
    // Made on first request and then kept, so later calls hand out the same guide. The view must
    // already be owned by a shared_ptr, or shared_from_this throws.
    if (!frameGuide_) frameGuide_ = UXLayoutGuide::_initScrollGuide(std::static_pointer_cast<UXView>(shared_from_this()), false);
    return frameGuide_;
}

const std::shared_ptr<UXLayoutGuide>& UXScrollView::contentLayoutGuide() {
    if (!contentGuide_) contentGuide_ = UXLayoutGuide::_initScrollGuide(std::static_pointer_cast<UXView>(shared_from_this()), true);
    return contentGuide_;
}

KQ_REGISTER_CLASS(UXCellContentScrollView)

std::shared_ptr<UXCellContentScrollView> UXCellContentScrollView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXCellContentScrollView>(new UXCellContentScrollView());
    view->_initCellContentScrollView(frame);
    return view;
}

// Decides afresh for each event: during a drag the touches stop here and are only counted in
// kept_, otherwise the same handler runs on the superview. Without a superview they go nowhere.
void UXCellContentScrollView::route(Handler handler, const UXTouchSet& touches, const UXEvent* event) {
    if (isDragging()) {
        ++kept_;
        return;
    }
    if (auto parent = superview()) (parent.get()->*handler)(touches, event);
}

void UXCellContentScrollView::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    route(&UXResponder::touchesBeganWithEvent, touches, event);
}
void UXCellContentScrollView::touchesMovedWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    route(&UXResponder::touchesMovedWithEvent, touches, event);
}
void UXCellContentScrollView::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    route(&UXResponder::touchesEndedWithEvent, touches, event);
}
void UXCellContentScrollView::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) {
    route(&UXResponder::touchesCancelledWithEvent, touches, event);
}

namespace {

struct DismissEntry {
    std::weak_ptr<const KQObject> view;  // a dead view's address may come back for another view
    UXScrollViewKeyboardDismissMode mode;
};

std::mutex& dismissMutex() {
    static auto* m = new std::mutex();
    return *m;
}

// Read and changed only under dismissMutex. An absent entry means None, so the table holds just
// the views with another mode.
std::map<const UXScrollView*, DismissEntry>& dismissModes() {
    static auto* modes = new std::map<const UXScrollView*, DismissEntry>();
    return *modes;
}

}  // namespace

UXScrollViewKeyboardDismissMode keyboardDismissMode(const UXScrollView& view) {
    std::lock_guard lock(dismissMutex());
    auto& modes = dismissModes();
    auto found = modes.find(&view);
    if (found == modes.end()) return UXScrollViewKeyboardDismissMode::None;
    // The address matches but the view that set the mode is gone, so this view must not inherit
    // it.
    if (found->second.view.lock().get() != &view) {
        modes.erase(found);
        return UXScrollViewKeyboardDismissMode::None;
    }
    return found->second.mode;
}

// Asks for the pan first because it is made lazily and OnDrag takes effect in _dragWillBegin,
// which only a drag reaches. This happens before the mutex is taken.
void setKeyboardDismissMode(UXScrollView& view, UXScrollViewKeyboardDismissMode mode) {
    (void)view.panGestureRecognizer();
    std::lock_guard lock(dismissMutex());
    auto& modes = dismissModes();
    // Each change also sweeps out the entries of dead views, so they do not pile up.
    std::erase_if(modes, [](const auto& entry) { return entry.second.view.expired(); });
    if (mode == UXScrollViewKeyboardDismissMode::None) modes.erase(&view);
    else modes[&view] = {view.weak_from_this(), mode};
}

const std::shared_ptr<UXPanGestureRecognizer>& UXScrollView::panGestureRecognizer() {
    if (pan_) return pan_;
    // The view owns the pan and the pan owns this action; a strong pointer here would form a cycle
    // and neither would be freed.
    std::weak_ptr<UXScrollView> weak = std::static_pointer_cast<UXScrollView>(shared_from_this());
    pan_ = UXPanGestureRecognizer::initWithAction([weak](UXGestureRecognizer& pan) {
        if (auto self = weak.lock()) self->drag_.panned(static_cast<UXPanGestureRecognizer&>(pan));
    });
    // The drag is no touch of what it drags.
    pan_->setCancelsTouchesInView(true);
    addGestureRecognizer(pan_);
    return pan_;
}

// With scrolling disabled no axis scrolls, so clampedOffset leaves both coordinates alone and the
// pan's translation is ignored. Otherwise an axis scrolls when always bouncing is set or when the
// content and its insets exceed the view.
bool UXScrollView::_dragScrollsAlong(int axis) {
    if (!scrollEnabled_) return false;
    const GRSize size = bounds().size, content = _dragContentSize();
    const UXEdgeInsets inset = _dragContentInset();
    if (axis == 0) return alwaysBounceHorizontal_ || content.width + inset.left + inset.right > size.width;
    return alwaysBounceVertical_ || content.height + inset.top + inset.bottom > size.height;
}

// Offsets are counted from inside the automatic insets, so the content is measured with both of
// them added: 1000 high with 44 above and 34 below counts as 1078.
GRSize UXScrollView::_dragExtentOfContent(GRSize content) const {
    const UXEdgeInsets automatic = _automaticContentInset();
    return {content.width + automatic.left + automatic.right, content.height + automatic.top + automatic.bottom};
}

void UXScrollView::_dragSetContentOffset(GRPoint offset) {
    // Keeps scrollViewDidScroll to real moves. A deceleration sets its target once more on
    // completion, and this drops that call if the last frame already landed there.
    if (offset == contentOffset_) return;
    setContentOffset(offset);
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void UXScrollView::_dragWillBegin() {
    // The keyboard is sent away before the delegate hears of the drag. keyboardDismissMode has
    // released its mutex by then, so whatever resigning sets off may read or set modes.
    if (keyboardDismissMode(*this) == UXScrollViewKeyboardDismissMode::OnDrag) {
        auto window = this->window();
        if (auto responder = window ? window->firstResponder() : nullptr) responder->resignFirstResponder();
    }
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

// The target is passed by reference, so the delegate can choose another landing point; panned
// reads it back afterwards.
void UXScrollView::_dragWillEnd(GRPoint velocity, GRPoint& target) {
    if (auto d = delegate()) d->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*this, velocity, target);
}

void UXScrollView::_dragDidEnd(bool willDecelerate) {
    if (auto d = delegate()) d->scrollViewDidEndDraggingWillDecelerate(*this, willDecelerate);
}

void UXScrollView::_dragWillBeginDecelerating() {
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
}

void UXScrollView::_dragDidEndDecelerating() {
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

std::shared_ptr<UXNavigationBar> UXNavigationBar::init() {
    auto bar = std::shared_ptr<UXNavigationBar>(new UXNavigationBar());
    bar->_initWithFrame({});
    return bar;
}

std::shared_ptr<UXProgressView> UXProgressView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXProgressView>(new UXProgressView());
    view->_initWithFrame(frame);
    return view;
}

UXProgressView::~UXProgressView()
{
    // The progress may outlive this view, so the observer is taken off it here.
    if (observed_) observed_->removeCountsObserver(observedToken_);
}

// Setting the same progress again changes nothing. Otherwise the old observer is removed before
// its token is lost, and passing null just stops following, leaving the bar at its last value.
void UXProgressView::setObservedProgress(std::shared_ptr<KQProgress> progress)
{
    if (progress == observed_) return;
    if (observed_) observed_->removeCountsObserver(observedToken_);
    observed_ = std::move(progress);
    observedToken_ = 0;
    if (!observed_) return;
    std::weak_ptr<UXProgressView> weak = std::static_pointer_cast<UXProgressView>(shared_from_this());
    std::weak_ptr<KQProgress> followed = observed_;
    // Both captures are weak: the progress keeps this closure, so holding it strongly would make
    // it own itself, and the view should not live on for an update.
    observedToken_ = observed_->addCountsObserver([weak, followed] {
        // Hops to the main queue, as the view is changed there whichever thread reports the
        // counts. By then the view may follow another progress, so the block checks that before
        // using the fraction, which it reads at that moment.
        KQQueue::main()->async([weak, followed] {
            auto view = weak.lock();
            auto progress = followed.lock();
            if (view && progress && view->observed_ == progress)
                view->setProgress(static_cast<float>(progress->fractionCompleted()));
        });
    });
    // Shows the current fraction at once, without waiting for the next change in the counts.
    setProgress(static_cast<float>(observed_->fractionCompleted()));
}

KQ_REGISTER_CLASS(UXScrollView)
KQ_REGISTER_CLASS(UXProgressView)
KQ_REGISTER_CLASS(UXNavigationBar)

namespace {
// One flag for all navigation bars, atomic so that any thread may read or set it. The static
// hooked registers the test reset on the first call and not again.
std::atomic<bool>& customBackButtonAction() {
    static std::atomic<bool> use{false};
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] { use = false; });
        return true;
    }();
    (void)hooked;
    return use;
}
}  // namespace

void UXNavigationBar::_setUseCustomBackButtonAction(bool use) { customBackButtonAction() = use; }

bool UXNavigationBar::_useCustomBackButtonAction() { return customBackButtonAction(); }

void UXProgressView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    // Style 1 draws a 2.5 point bar and the others 2, but never more than the view's own height.
    const double height = std::min(size.height, style_ == 1 ? 2.5 : 2.0);
    const GRRect track{0, (size.height - height) / 2, size.width, height};
    kq::detail::fillRoundedRect(context, track, height / 2, track_ ? track_ : UXColor::colorWithWhiteAlpha(0.72, 1));
    // Drawn over the track from its left end. In a view of 100 x 20 with the 2 point bar, the
    // track lies at y 9, and a progress of 0.25 fills 25 points of it.
    kq::detail::fillRoundedRect(context, {track.x(), track.y(), track.width() * progress_, track.height()}, height / 2,
                                tint_ ? tint_ : kq::detail::effectiveTintColor(*this));
}
