/*
 * Runs a stack of child controllers under a navigation bar, and supplies bar buttons, palettes and
 * alerts. Push and pop follow one pattern: tell the delegate, ask it for an animation controller,
 * bracket the appearance calls, then either swap the views at once or hand over to a custom
 * transition whose end keeps or undoes the step. context_ marks a running custom transition,
 * coordinator_ an animated plain one. The bars are drawn from a computed layout that the picture's
 * text list shares, so the two agree.
 */
#include "platform/ui/UXNavigationController.h"

#include <algorithm>

#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXSearchBar.h"
#include "platform/ui/UXSearchController.h"

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearanceApplying.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXBarVisibility.h"
#include "platform/ui/UXCollectionViewController.h"
#include "platform/ui/UXPictureTexts.h"
#include "platform/ui/UXPresentationController.h"

KQ_REGISTER_CLASS(UXBarButtonItem)
KQ_REGISTER_CLASS(UXNavigationItem)
KQ_REGISTER_CLASS(UXNavigationController)
KQ_REGISTER_CLASS(UXAlertAction)
KQ_REGISTER_CLASS(UXAlertController)

namespace {

// Completions go through the main queue, so they run after the push or pop call has returned; an
// empty one queues nothing.
void later(std::function<void()> completion) {
    if (completion) KQQueue::main()->async(std::move(completion));
}

// A shown controller's view (added here or by a transition's animator) goes under the
// attached palettes, as the bar they sit in lies over the content: touches on a palette
// reach the palette.
void addContentView(const std::shared_ptr<UXView>& root, const std::shared_ptr<UXView>& content,
                    const std::vector<std::shared_ptr<UXNavigationBarPalette>>& palettes) {
    // An animator may have put the view there already; then it is not added again, but the
    // palettes are still raised above it.
    if (content->superview() != root) root->addSubview(content);
    for (const auto& palette : palettes)
        if (palette->superview() == root) root->bringSubviewToFront(palette);
}

// The shown item's search bar, while it is not collapsed: it lies under the bar's row, as part of the bar.
std::shared_ptr<UXSearchBar> shownSearchBar(const UXNavigationController& navigation);
}  // namespace

// Bar buttons and navigation items

std::shared_ptr<UXBarButtonItem> UXBarButtonItem::initWithTitleStyleAction(std::string title, UXBarButtonItemStyle style,
                                                                           Action action) {
    auto item = std::shared_ptr<UXBarButtonItem>(new UXBarButtonItem());
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<UXBarButtonItem> UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem system,
                                                                                    Action action) {
    auto item = std::shared_ptr<UXBarButtonItem>(new UXBarButtonItem());
    item->systemItem_ = system;
    // Of the system items only Done gets the Done style, which barButtonFont turns into semibold.
    item->style_ = system == UXBarButtonSystemItem::Done ? UXBarButtonItemStyle::Done : UXBarButtonItemStyle::Plain;
    item->action_ = std::move(action);
    return item;
}

bool UXBarButtonItem::_tap() {
    if (!enabled_) return false;
    // The action may take this item off its bar, which could release the last reference while it
    // runs.
    auto keep = std::static_pointer_cast<UXBarButtonItem>(shared_from_this());
    // An action of the item's own wins over its custom view; the touch is simulated only when
    // there is no action.
    if (!action_ && customView_) {
        // A view of its own tracks its touches: one touch down and up at its centre. Without
        // a window the touch's point is read in the view's own coordinates.
        auto view = customView_;
        // For a view with bounds 44 by 44 at the origin the touch lands at (22, 22). The same
        // touch object serves both calls and only its phase changes in between.
        auto touch = UXTouch::_initInWindow(nullptr, view, GRPoint{view->bounds().midX(), view->bounds().midY()}, 0);
        auto event = UXEvent::_initWithTouches({touch}, 0);
        view->touchesBeganWithEvent({touch}, event.get());
        touch->_setPhase(UXTouchPhase::Ended);
        view->touchesEndedWithEvent({touch}, event.get());
        return true;
    }
    if (!action_) return false;
    // Runs a copy, so the closure stays alive even if the handler replaces action_.
    auto action = action_;
    action(*this);
    return true;
}

std::shared_ptr<UXNavigationItem> UXNavigationItem::init() {
    return std::shared_ptr<UXNavigationItem>(new UXNavigationItem());
}

// What every controller has

const std::shared_ptr<UXNavigationItem>& UXViewController::navigationItem() {
    // Made on first use, so callers can dereference the result without a check.
    if (!navigationItem_) navigationItem_ = UXNavigationItem::init();
    return navigationItem_;
}

std::shared_ptr<UXNavigationController> UXViewController::navigationController() const {
    // Starts at the parent, so a navigation controller asked this names the one around it, not
    // itself; with several, the nearest wins.
    for (auto parent = parentViewController(); parent; parent = parent->parentViewController())
        if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(parent)) return navigation;
    return nullptr;
}

// Navigation

std::shared_ptr<UXNavigationController> UXNavigationController::initWithRootViewController(
    const std::shared_ptr<UXViewController>& root) {
    auto navigation = std::shared_ptr<UXNavigationController>(new UXNavigationController());
    navigation->_initWithRootViewController(root);
    return navigation;
}

void UXNavigationController::_initWithRootViewController(const std::shared_ptr<UXViewController>& root) {
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    // A null root leaves an empty stack, which the methods below allow for.
    if (root) pushViewControllerAnimated(root, false);
}

const std::shared_ptr<UXNavigationBar>& UXNavigationController::navigationBar() {
    if (!bar_) {
        bar_ = UXNavigationBar::init();
        // Made after the view entered a window, it takes the appearance values there and then.
        if (auto shown = viewIfLoaded(); shown && shown->window() && UXAppearanceHasValues()) {
            // The bar sits inside the view, so its enclosing classes are those around the view
            // plus the view's own class.
            auto enclosing = UXAppearanceEnclosingClasses(*shown);
            enclosing.push_back(shown->objectClass());
            UXApplyAppearanceToViewTreeInside(*bar_, enclosing);
        }
    }
    return bar_;
}

std::shared_ptr<UXBarButtonItem> UXBarButtonItem::initWithCustomView(std::shared_ptr<UXView> view) {
    auto item = std::shared_ptr<UXBarButtonItem>(new UXBarButtonItem());
    item->customView_ = std::move(view);
    return item;
}

void UXNavigationController::_willShow(const std::shared_ptr<UXViewController>& shown, bool animated) {
    if (auto delegate = this->delegate()) delegate->navigationControllerWillShowViewControllerAnimated(*this, shown, animated);
}

void UXNavigationController::_didShow(const std::shared_ptr<UXViewController>& shown, bool animated, bool now) {
    // Weak, so a pending notice does not keep the navigation controller alive; if it has gone, the
    // delegate is not told.
    std::weak_ptr<UXNavigationController> weak = std::static_pointer_cast<UXNavigationController>(shared_from_this());
    auto tell = [weak, shown, animated] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->navigationControllerDidShowViewControllerAnimated(*self, shown, animated);
    };
    // Told at once when there is no animation, or when `now` says that a custom transition has
    // already run to its end. Otherwise the news waits for the coordinator made below.
    if (!animated || now) return tell();
    auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(view(), 0);
    // Ends the transition first, so completions and the delegate see it over.
    coordinator->animateAlongsideTransitionCompletion(nullptr, [weak, tell, coordinator](const auto&) {
        // A later push or pop may have set a newer coordinator; that one is left alone.
        if (auto self = weak.lock())
            if (self->coordinator_ == coordinator) self->coordinator_.reset();
        tell();
    });
    // Stored before the transition is performed, so the handler finds it and can clear it.
    coordinator_ = coordinator;
    coordinator->performTransition(nullptr);
}

void UXNavigationController::insertViewControllerAtIndex(const std::shared_ptr<UXViewController>& controller,
                                                         size_t index) {
    // The index must be below the current count, so an insert never changes the top. With two
    // controllers 0 and 1 are allowed, and 1 puts the new one directly under the top.
    if (!controller || controller->parentViewController() || index >= childViewControllers().size()) return;
    _insertChildViewControllerAtIndex(controller, index);
    controller->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
}

void UXNavigationController::removeViewController(const std::shared_ptr<UXViewController>& controller) {
    // The top cannot leave this way, as its view is the one shown; it has to be popped.
    if (!controller || controller == topViewController() || controller->parentViewController().get() != this) return;
    controller->willMoveToParentViewController(nullptr);
    controller->removeFromParentViewController();
}

void UXNavigationController::setViewControllersAnimated(const std::vector<std::shared_ptr<UXViewController>>& controllers,
                                                        bool animated) {
    if (controllers.empty()) return;
    // A copy, because the steps below change the live stack while it is walked.
    const auto old = childViewControllers();
    const auto& top = controllers.back();
    // The top is settled first, so there is one visible transition and the rest is rearranged
    // beneath it. Setting [A, D] on [A, B, C] pushes D, giving [A, B, C, D]; the next loop removes
    // the old ones, leaving [D]; the last inserts A at 0, giving [A, D].
    if (top != topViewController()) {
        if (top->parentViewController().get() == this) popToViewControllerAnimated(top, animated);
        else pushViewControllerAnimatedCompletion(top, animated);
    }
    for (const auto& controller : old)
        if (controller != top) removeViewController(controller);
    // Runs upwards from the bottom, so each index is right once those before it are in place. The
    // top is left out, being there already.
    for (size_t i = 0; i + 1 < controllers.size(); ++i)
        if (!controllers[i]->parentViewController()) insertViewControllerAtIndex(controllers[i], i);
}

bool UXNavigationController::popToViewControllerAnimated(const std::shared_ptr<UXViewController>& controller,
                                                         bool animated) {
    const auto& stack = childViewControllers();
    if (!controller || std::find(stack.begin(), stack.end(), controller) == stack.end()) return false;
    // A custom transition pops one controller at a time, at its end.
    while (topViewController() != controller && !context_)
        if (!UXNavigationController::popViewControllerAnimatedCompletion(animated)) break;
    // True says that the controller is on the stack, not that it has reached the top: the loop
    // also stops as soon as context_ is set.
    return true;
}

bool UXNavigationController::_showsItsBar() const
{
    // Directly inside another navigation controller the outer bar shows this one's item, so a
    // second bar would repeat it.
    return !barHidden_ && !kq::as<UXNavigationController>(parentViewController().get());
}

bool UXNavigationController::_tapBackButton() {
    // The bar shows a nested navigation controller's top: its back button goes back within it first.
    if (auto nested = std::dynamic_pointer_cast<UXNavigationController>(topViewController());
        nested && nested->childViewControllers().size() > 1)
        return nested->_tapBackButton();
    const auto& stack = childViewControllers();
    if (stack.size() < 2) return false;
    // The back item belongs to the controller below the top. When its _tap() handles the touch, no
    // pop follows; a disabled item, or one with nothing to run, lets the pop go ahead.
    if (UXNavigationBar::_useCustomBackButtonAction())
        if (const auto& back = stack[stack.size() - 2]->navigationItem()->backBarButtonItem(); back && back->_tap())
            return true;
    return popViewControllerAnimated(true) != nullptr;
}

std::shared_ptr<UXViewController> UXNavigationController::topViewController() const {
    const auto& stack = childViewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<UXViewControllerAnimatedTransitioning> UXNavigationController::animationControllerFor(
    UXNavigationControllerOperation operation, const std::shared_ptr<UXViewController>& from,
    const std::shared_ptr<UXViewController>& to, bool animated)
{
    auto navigationDelegate = delegate();
    // No custom transition without animation, without a delegate, for the first push, which has
    // nothing to leave, or while another is running.
    if (!animated || !navigationDelegate || !from || context_) return nullptr;
    return navigationDelegate->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        *this, operation, from, to);
}

void UXNavigationController::runCustomTransition(const std::shared_ptr<UXViewControllerAnimatedTransitioning>& animator,
                                                 const std::shared_ptr<UXViewController>& from,
                                                 const std::shared_ptr<UXViewController>& to,
                                                 std::function<void(bool didComplete)> end)
{
    // context_ is held by this controller and holds the block below, so a strong capture would
    // make a cycle.
    std::weak_ptr<UXNavigationController> weak = std::static_pointer_cast<UXNavigationController>(shared_from_this());
    auto interaction = delegate() ? delegate()->navigationControllerInteractionControllerForAnimationController(*this, animator)
                                  : nullptr;
    auto context = UXViewControllerContextTransitioning::initWithContainerView(
        view(), from, to, interaction != nullptr, [weak, end = std::move(end)](bool didComplete) {
            auto self = weak.lock();
            if (!self) return;
            // Cleared before `end` runs, so what that triggers can start another custom
            // transition.
            self->context_.reset();
            end(didComplete);
        });
    // Stored before the start: an animator may complete within animateTransition, and the block's
    // reset must find the context already here, or context_ would stay set and block later
    // transitions.
    context_ = context;
    if (interaction) interaction->startInteractiveTransition(context);
    else animator->animateTransition(context);
}

void UXNavigationController::pushViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller,
                                                                  bool animated, std::function<void()> completion)
{
    // A controller already on this stack is ignored, and the completion does not run.
    if (!controller || controller->parentViewController().get() == this) return;
    // Read before addChildViewController, after which the new controller is the top.
    auto previous = topViewController();
    auto self = std::static_pointer_cast<UXNavigationController>(shared_from_this());
    // The delegate hears of the push while the stack still shows the old top.
    _willShow(controller, animated);
    auto animator = animationControllerFor(UXNavigationControllerOperation::Push, previous, controller, animated);
    bool visible = _isAppeared();
    // Must come before the frame is worked out: _frameForTopView depends on the bar's height,
    // which takes in the search bar of whichever controller is now on top.
    addChildViewController(controller);
    controller->view()->setFrame(_frameForTopView());
    auto pushed = kq::as<UXCollectionViewController>(controller);
    auto below = kq::as<UXCollectionViewController>(previous);
    // Layout-to-layout pushes use one collection view for both pages: the pushed page takes it
    // over, and the page below gets it back on the pop or if the push is cancelled.
    const bool shares = pushed && below && pushed->useLayoutToLayoutNavigationTransitions();
    if (shares) pushed->_takeOverCollectionViewOf(*below);
    if (visible) {
        controller->beginAppearanceTransition(true, animated);
        if (previous) previous->beginAppearanceTransition(false, animated);
    } else if (_appearState() == 1) {
        // Pushed while this controller is itself still appearing (just presented): the pushed
        // controller appears with it, and the end of this controller's transition ends its own.
        if (previous) {
            // Opened and closed at once, as the page below is replaced before it was ever fully in
            // sight.
            previous->beginAppearanceTransition(false, false);
            previous->endAppearanceTransition();
        }
        controller->beginAppearanceTransition(true, animated);
    }
    if (animator) {
        // The animation controller puts the pushed view in place; the end keeps or undoes the push.
        std::weak_ptr<UXNavigationController> weak = self;
        runCustomTransition(animator, previous, controller, [weak, previous, controller, below, shares, visible,
                                                              completion = std::move(completion)](bool didComplete) {
            auto self = weak.lock();
            if (!self) return;
            auto& root = self->view();
            // One pair of names serves both outcomes: a cancelled push takes the new view out and
            // puts the old one back. `previous` is set here, since without it there would have
            // been no animator.
            auto leaving = didComplete ? previous : controller;
            auto staying = didComplete ? controller : previous;
            if (leaving->isViewLoaded() && leaving->view()->superview() == root) leaving->view()->removeFromSuperview();
            addContentView(root, staying->view(), self->palettes_);
            // The begun transitions are turned round first, so the two end calls below close with
            // the old page appeared and the new one disappeared.
            if (visible && !didComplete) {
                controller->beginAppearanceTransition(false, true);
                previous->beginAppearanceTransition(true, true);
            }
            if (visible) {
                previous->endAppearanceTransition();
                controller->endAppearanceTransition();
            }
            if (didComplete) {
                controller->didMoveToParentViewController(self);
            } else {
                // Undoes addChildViewController, announcing the move to no parent before it
                // happens.
                controller->willMoveToParentViewController(nullptr);
                controller->removeFromParentViewController();
                if (shares) below->_reclaimCollectionView();
            }
            later(completion);
            // Passes `now`, as the animation is already over and no further coordinator is needed.
            if (didComplete) self->_didShow(controller, true, true);
        });
        return;
    }
    // Without an animator the views are swapped on the spot, also when `animated` is true; the
    // animation then shows only in the calls and the coordinator.
    if (previous && previous->isViewLoaded()) previous->view()->removeFromSuperview();
    addContentView(view(), controller->view(), palettes_);
    if (visible) {
        // The old page finishes disappearing before the new one finishes appearing.
        if (previous) previous->endAppearanceTransition();
        controller->endAppearanceTransition();
    }
    controller->didMoveToParentViewController(self);
    later(std::move(completion));
    _didShow(controller, animated, false);
}

std::shared_ptr<UXViewController> UXNavigationController::popViewControllerAnimatedCompletion(bool animated,
                                                                                          std::function<void()> completion)
{
    // The root stays: a stack of one pops nothing, and neither the delegate nor the completion is
    // called.
    if (childViewControllers().size() < 2) return nullptr;
    auto top = topViewController();
    auto below = childViewControllers()[childViewControllers().size() - 2];
    bool visible = _isAppeared();
    auto self = std::static_pointer_cast<UXNavigationController>(shared_from_this());
    _willShow(below, animated);
    auto leavingShared = kq::as<UXCollectionViewController>(top);
    auto belowCollection = kq::as<UXCollectionViewController>(below);
    // Beyond the flag, both pages must really hold the same collection view. Tested before any
    // view moves, so the answer is ready for the end of the pop.
    const bool shared = leavingShared && belowCollection && leavingShared->useLayoutToLayoutNavigationTransitions() &&
                        leavingShared->collectionViewIfLoaded() &&
                        leavingShared->collectionViewIfLoaded() == belowCollection->collectionViewIfLoaded();
    if (auto animator = animationControllerFor(UXNavigationControllerOperation::Pop, top, below, animated)) {
        if (visible) {
            below->beginAppearanceTransition(true, true);
            top->beginAppearanceTransition(false, true);
        }
        std::weak_ptr<UXNavigationController> weak = self;
        runCustomTransition(animator, top, below, [weak, top, below, belowCollection, shared, visible,
                                                   completion = std::move(completion)](bool didComplete) {
            auto self = weak.lock();
            if (!self) return;
            auto& root = self->view();
            if (visible && !didComplete) {
                below->beginAppearanceTransition(false, true);
                top->beginAppearanceTransition(true, true);
            }
            if (didComplete) {
                // On completion the order matters: the view leaves, both appearance transitions
                // end, and only then is the parent link cut, so the popped page still has its
                // parent while it disappears.
                top->willMoveToParentViewController(nullptr);
                top->view()->removeFromSuperview();
                if (visible) {
                    below->endAppearanceTransition();
                    top->endAppearanceTransition();
                }
                top->removeFromParentViewController();
                addContentView(root, below->view(), self->palettes_);
                // Once the page below has its view back in the hierarchy, it takes the collection
                // view back from the popped page.
                if (shared) belowCollection->_reclaimCollectionView();
            } else {
                // A cancelled pop has little to restore, as the top never left the stack; only the
                // view the animator brought in is removed.
                if (below->isViewLoaded() && below->view()->superview() == root) below->view()->removeFromSuperview();
                if (visible) {
                    below->endAppearanceTransition();
                    top->endAppearanceTransition();
                }
            }
            later(completion);
            if (didComplete) self->_didShow(below, true, true);
        });
        // Handed back while the transition may still be running, so the controller can still be on
        // the stack at this point.
        return top;
    }
    if (visible) below->beginAppearanceTransition(true, animated);
    top->willMoveToParentViewController(nullptr);
    top->view()->removeFromSuperview();
    top->removeFromParentViewController();  // its disappearance, while it still has its parent
    // Asks for the view of the page below only now; if that was never loaded, this loads it.
    addContentView(view(), below->view(), palettes_);
    if (shared) belowCollection->_reclaimCollectionView();
    if (visible) below->endAppearanceTransition();
    later(std::move(completion));
    _didShow(below, animated, false);
    return top;
}

std::vector<std::shared_ptr<UXViewController>> UXNavigationController::popToRootViewControllerAnimated(bool animated) {
    std::vector<std::shared_ptr<UXViewController>> popped;
    // Each popped controller goes to the front, so the result is in stack order: [A, B, C] pops C,
    // then B, and returns [B, C]. When a custom transition starts, the loop ends and the list
    // holds just the controllers popped so far.
    while (!context_)
        if (auto top = popViewControllerAnimatedCompletion(animated)) popped.insert(popped.begin(), top);
        else break;
    return popped;
}

// Alerts

std::shared_ptr<UXAlertAction> UXAlertAction::actionWithTitleStyleHandler(std::string title, UXAlertActionStyle style,
                                                                          Handler handler) {
    auto action = std::shared_ptr<UXAlertAction>(new UXAlertAction());
    action->title_ = std::move(title);
    action->style_ = style;
    action->handler_ = std::move(handler);
    return action;
}

std::shared_ptr<UXAlertAction> UXAlertAction::actionWithTitleImageStyleHandlerShouldDismissHandler(
    std::string title, UXImageRef image, UXAlertActionStyle style, Handler handler, std::function<bool()> shouldDismiss) {
    auto action = actionWithTitleStyleHandler(std::move(title), style, std::move(handler));
    action->image_ = std::move(image);
    action->shouldDismiss_ = std::move(shouldDismiss);
    return action;
}

void UXAlertAction::_runHandler() {
    // The handler may release the alert that holds this action, so the action keeps itself until
    // the handler returns.
    auto keep = std::static_pointer_cast<UXAlertAction>(shared_from_this());
    if (handler_) handler_(*this);
}

std::shared_ptr<UXAlertController> UXAlertController::alertControllerWithTitleMessagePreferredStyle(
    std::optional<std::string> title, std::optional<std::string> message, UXAlertControllerStyle style) {
    auto alert = std::shared_ptr<UXAlertController>(new UXAlertController());
    alert->_initWithTitleMessagePreferredStyle(std::move(title), std::move(message), style);
    return alert;
}

void UXAlertController::_initWithTitleMessagePreferredStyle(std::optional<std::string> title,
                                                            std::optional<std::string> message,
                                                            UXAlertControllerStyle style) {
    // The base set-up comes first, with no layout name, so an alert's content is only the fields
    // below.
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    title_ = std::move(title);
    message_ = std::move(message);
    style_ = style;
    // An alert stands over the page that shows it, which stays in sight under it (not a full-screen page).
    setModalPresentationStyle(UXModalPresentationStyleCustom);
}

void UXAlertController::addAction(const std::shared_ptr<UXAlertAction>& action) {
    if (!action) return;
    // At most one cancel action: adding a second trips the assertion. Other styles may repeat.
    if (action->style() == UXAlertActionStyle::Cancel)
        for (const auto& a : actions_) KQ_ASSERT(a->style() != UXAlertActionStyle::Cancel);
    actions_.push_back(action);
}

void UXAlertController::_setActions(const std::vector<std::shared_ptr<UXAlertAction>>& actions) {
    actions_.clear();
    // Goes through addAction, so nulls are skipped and the rule of one cancel action holds here
    // too.
    for (const auto& action : actions) addAction(action);
}

std::shared_ptr<UXAlertAction> UXAlertController::actionTitled(const std::string& title) const {
    // With equal titles the first one added wins.
    for (const auto& a : actions_)
        if (a->title() == title) return a;
    return nullptr;
}

bool UXAlertController::_tapActionTitled(const std::string& title) {
    auto action = actionTitled(title);
    // An unknown title and a disabled action both give false, with nothing run and the alert left
    // up.
    if (!action || !action->isEnabled()) return false;
    auto keep = std::static_pointer_cast<UXAlertController>(shared_from_this());
    // Dismissing first cuts the link to the presenter at once, so the handler can present
    // something else from it. An action whose _shouldDismiss() is false runs with the alert still
    // up.
    if (action->_shouldDismiss()) dismissViewControllerAnimatedCompletion(true, nullptr);
    action->_runHandler();
    return true;
}

void UXNavigationController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    // Only a top view that lies directly in the root view is resized. The isViewLoaded check keeps
    // a layout pass from loading a view.
    if (auto top = topViewController(); top && top->isViewLoaded() && top->view()->superview() == view())
        top->view()->setFrame(_frameForTopView());
    placePalettes();
}

// A palette attached under the bar lies along its bottom, as part of it.
void UXNavigationController::placePalettes()
{
    // With a top inset of 20 and a shown search bar 50 high, the first palette starts at 70 plus
    // the bar's height, and each one after it starts where the last ended.
    double y = view()->safeAreaInsets().top + UXNavigationBarHeight;
    if (auto search = shownSearchBar(*this)) y += search->frame().height();
    for (const auto& palette : palettes_) {
        if (!palette->attached_ || palette->edge_ != 2 || palette->superview() != view()) continue;
        palette->setFrame({0, y, view()->bounds().width(), palette->preferredHeight()});
        y += palette->preferredHeight();
    }
}

double UXNavigationController::_navigationBarBottom()
{
    // 0 means that no bar covers the content, also before the view is loaded, which this must not
    // bring about.
    if (!_showsItsBar() || !topViewController() || !isViewLoaded()) return 0;
    double bottom = view()->safeAreaInsets().top + UXNavigationBarHeight;
    if (auto search = shownSearchBar(*this)) bottom += search->frame().height();
    // The conditions must match those in placePalettes; otherwise the content's top edge and the
    // palettes would disagree.
    for (const auto& palette : palettes_)
        if (palette->attached_ && palette->edge_ == 2 && palette->superview() == view()) bottom += palette->preferredHeight();
    return bottom;
}

UXEdgeInsets UXNavigationController::_barInsetsOverContent()
{
    UXEdgeInsets covered{_navigationBarBottom(), 0, 0, 0};
    // The toolbar is as high as the navigation bar and stands on the bottom inset, so both parts
    // count as covered.
    if (isViewLoaded() && !UXNavigationControllerVisibleToolbarItems(*this).empty())
        covered.bottom = view()->safeAreaInsets().bottom + UXNavigationBarHeight;
    return covered;
}

GRRect UXNavigationController::_frameForTopView()
{
    GRRect frame = view()->bounds();
    // The content is placed in the root view's own coordinates from (0, 0), whatever the origin of
    // its bounds.
    frame.origin = {0, 0};
    // Under a translucent bar, or before any bar was made, the page fills the whole view and runs
    // beneath it. Under an opaque one it starts at the bar's bottom: with a bottom at 64 in a view
    // 600 high, the page is 536 high. The height never goes below 0.
    if (bar_ && !bar_->isTranslucent()) {
        const double top = _navigationBarBottom();
        frame = {0, top, frame.width(), std::max(0.0, frame.height() - top)};
    }
    return frame;
}

KQ_REGISTER_CLASS(UXNavigationBarPalette)

void UXNavigationBarPalette::setPreferredHeight(GRFloat height) {
    // Only the height changes here; palettes further down move at the next placePalettes.
    GRRect frame = this->frame();
    frame.size.height = height;
    setFrame(frame);
}

bool UXNavigationController::_shouldUseBuiltinInteractionController() {
    // Read from the field and not through the accessor, so asking does not create the recognizer;
    // one never made counts as enabled.
    if (popGesture_ && !popGesture_->isEnabled()) return false;
    auto delegate = delegate_.lock();
    return !delegate || delegate->_navigationControllerShouldUseBuiltinInteractionController(*this);
}

std::shared_ptr<UXNavigationBarPalette> UXNavigationController::existingPaletteForEdge(int64_t edge) const {
    // Detached palettes are found as well, since detaching leaves them in palettes_.
    for (const auto& palette : palettes_)
        if (palette->edge_ == edge) return palette;
    return nullptr;
}

std::shared_ptr<UXNavigationBarPalette> UXNavigationController::paletteForEdgeSize(int64_t edge, GRSize size) {
    auto palette = existingPaletteForEdge(edge);
    if (!palette) {
        // make_shared through a local derived type works even where the base class's constructor
        // is protected.
        struct Made : UXNavigationBarPalette {};
        palette = std::make_shared<Made>();
        palette->_initWithFrame(GRRect{0, 0, size.width, size.height});
        palette->edge_ = edge;
        palettes_.push_back(palette);
    } else if (!palette->attached_) {
        // The size is applied to a new or a detached palette; an attached one keeps the frame that
        // placePalettes gave it.
        palette->setFrame(GRRect{0, 0, size.width, size.height});
    }
    return palette;
}

void UXNavigationController::attachPaletteIsPinned(const std::shared_ptr<UXNavigationBarPalette>& palette, bool pinned) {
    if (!palette) return;
    // A different palette found on the same edge makes room first.
    if (auto other = existingPaletteForEdge(palette->edge_); other && other != palette) detachPalette(other);
    if (std::find(palettes_.begin(), palettes_.end(), palette) == palettes_.end()) palettes_.push_back(palette);
    // Updated even for a palette already attached, which then returns below without being added a
    // second time.
    palette->pinned_ = pinned;
    if (palette->attached_) return;
    palette->attached_ = true;
    view()->addSubview(palette);
    // The palette is placed now; the layout pass asked for next also moves the page, whose frame
    // depends on where the bar ends.
    placePalettes();
    view()->setNeedsLayout();
}

void UXNavigationController::detachPalette(const std::shared_ptr<UXNavigationBarPalette>& palette) {
    if (!palette || !palette->attached_) return;
    palette->attached_ = false;
    palette->removeFromSuperview();
    // Checks first, because view() would load the view merely to mark it.
    if (isViewLoaded()) view()->setNeedsLayout();
}

const std::shared_ptr<UXGestureRecognizer>& UXNavigationController::interactivePopGestureRecognizer() {
    // Stands for the edge pan; no touches reach it here.
    if (!popGesture_) popGesture_ = UXPanGestureRecognizer::initWithAction({});
    return popGesture_;
}

// Pictures of the bars.

namespace {

constexpr double kBarHeight = UXNavigationBarHeight, kBarMargin = 8;

UXFontRef barButtonFont(const UXBarButtonItem& item)
{
    if (item.normalTitleFont()) return item.normalTitleFont();
    return UXFont::systemFontOfSizeWeight(17, item.style() == UXBarButtonItemStyle::Done ? UXFontWeight::Semibold : UXFontWeight::Regular);
}

// What a bar button shows in place of a title: a system item's own word, else its title.
std::string barButtonText(const UXBarButtonItem& item)
{
    // A title set on the item beats the system word, so a Done item titled "Send" reads "Send".
    if (!item.title().empty() || !item.systemItem()) return item.title();
    switch (*item.systemItem()) {
    case UXBarButtonSystemItem::Done: return "Done";
    case UXBarButtonSystemItem::Cancel: return "Cancel";
    case UXBarButtonSystemItem::Edit: return "Edit";
    case UXBarButtonSystemItem::Save: return "Save";
    // The remaining system items have no word. Add and Action are drawn as glyphs, and the others
    // come out empty.
    default: return {};
    }
}

bool isFlexibleSpace(const UXBarButtonItem& item) { return item.systemItem() == UXBarButtonSystemItemFlexibleSpace; }

// How wide an item is on the bar: its custom view's width, its image's, its glyph's, or its text's.
double barButtonWidth(const UXBarButtonItem& item)
{
    // The order of the cases has to follow drawBarButton, or an item would be measured as one
    // thing and drawn as another.
    if (item.customView()) return item.customView()->bounds().width();
    // An image 48 wide gets a slot of 30 and is scaled down to fit when drawn; one 20 wide keeps
    // its 20.
    if (item.image()) return std::min(item.image()->size().width, 30.0);
    if (item.systemItem() == UXBarButtonSystemItem::Add || item.systemItem() == UXBarButtonSystemItem::Action) return 22;
    const std::string text = barButtonText(item);
    // An item with nothing to show is 0 wide, though layBarItems still adds a margin after it.
    return text.empty() ? 0 : UXAttributedString::initWithString(text, UXTextAttributes::withFont(barButtonFont(item)))->size().width;
}

// One item in `slot` of the bar (its custom view is painted as a view, not here).
void drawBarButton(UXGraphicsContext& context, const UXBarButtonItem& item, GRRect slot, const UXColorRef& barTint)
{
    if (item.customView()) return;
    // Grey for a disabled item, even over a tint of its own; an enabled one uses its own tint,
    // then the bar's.
    const UXColorRef tint = item.isEnabled() ? (item.tintColor() ? item.tintColor() : barTint) : UXColor::colorWithWhiteAlpha(0.7, 1);
    if (auto image = item.image()) {
        if (image->renderingMode() != 1) image = UXImage::imageWithRenderingMode(image, 2);
        // Shrunk to fit when it is larger than the slot either way, else centred at its own size;
        // a small image is never enlarged.
        kq::detail::drawImage(context, image,
                              kq::detail::contentModeRect(image->size(), slot,
                                                          image->size().width > slot.width() || image->size().height > slot.height()
                                                              ? UXViewContentMode::ScaleAspectFit
                                                              : UXViewContentMode::Center),
                              tint);
        return;
    }
    const GRPoint c{slot.midX(), slot.midY()};
    if (item.systemItem() == UXBarButtonSystemItem::Add) {
        // The strokes reach 9 points either side of the centre, 18 in all, inside the 22 that
        // barButtonWidth gives the glyph.
        kq::detail::strokeLine(context, {c.x - 9, c.y}, {c.x + 9, c.y}, tint, 2);
        kq::detail::strokeLine(context, {c.x, c.y - 9}, {c.x, c.y + 9}, tint, 2);
        return;
    }
    if (item.systemItem() == UXBarButtonSystemItem::Action) {
        // A box with an arrow leaving it upwards.
        kq::detail::strokeRoundedRect(context, {c.x - 8, c.y - 4, 16, 14}, 1, tint, 1.5);
        kq::detail::strokeLine(context, {c.x, c.y - 12}, {c.x, c.y + 3}, tint, 1.5);
        kq::detail::drawChevron(context, {c.x - 4, c.y - 12, 8, 4}, false, tint, 1.5);
        return;
    }
    kq::detail::drawTextInRect(context, barButtonText(item), barButtonFont(item), tint, slot, UXTextAlignment::Center);
}

// Items laid from the bar's edge inwards; each gets its slot.
template <class Each>
double layBarItems(const std::vector<std::shared_ptr<UXBarButtonItem>>& items, double from, bool leftwards, double top, Each&& each)
{
    // Returns where the next item would start, margin included. Leftwards from 312 with widths 40
    // and 22, the slots are 272 to 312 and 242 to 264, and the result is 234. The first item in
    // the list lies nearest the edge.
    double x = from;
    for (const auto& item : items) {
        if (!item) continue;
        const double width = barButtonWidth(*item);
        const GRRect slot{leftwards ? x - width : x, top, width, kBarHeight};
        each(*item, slot);
        x = leftwards ? x - width - kBarMargin : x + width + kBarMargin;
    }
    return x;
}

// The controller whose item the bar shows: the top one, or a nested navigation controller's top.
std::shared_ptr<UXViewController> shownItemController(const UXNavigationController& navigation)
{
    auto top = navigation.topViewController();
    while (auto nested = std::dynamic_pointer_cast<UXNavigationController>(top)) {
        // An empty nested controller ends the descent and is itself the answer, so a non-null top
        // never yields null.
        if (!nested->topViewController()) break;
        top = nested->topViewController();
    }
    return top;
}

std::shared_ptr<UXSearchBar> shownSearchBar(const UXNavigationController& navigation)
{
    // Checked first, since an empty stack would make shownItemController return null, and its
    // result is dereferenced next.
    if (!navigation.topViewController()) return nullptr;
    auto search = UXNavigationItemSearchController(*shownItemController(navigation)->navigationItem());
    auto bar = search ? search->searchBar() : nullptr;
    // A hidden bar or one of no height counts as absent, so callers can add the height of what
    // they get.
    return bar && !bar->isHidden() && bar->frame().height() > 0 ? bar : nullptr;
}

// The controller the back button goes back to: the one below the shown one in a nested navigation
// controller, else the one below it here; none at the root.
std::shared_ptr<UXViewController> controllerBelowShown(const UXNavigationController& navigation)
{
    const auto& stack = navigation.viewControllers();
    if (auto nested = std::dynamic_pointer_cast<UXNavigationController>(navigation.topViewController()))
        if (const auto& inner = nested->viewControllers(); inner.size() > 1) return inner[inner.size() - 2];
    return stack.size() > 1 ? stack[stack.size() - 2] : nullptr;
}

// The back button's title: the item below's back item, its back title, its title, else "Back".
std::string backTitle(UXNavigationItem& below)
{
    // A back item with an empty title is passed over, but a back title that is set is used as it
    // stands, even if empty.
    if (const auto& back = below.backBarButtonItem(); back && !back->title().empty()) return back->title();
    if (const auto& title = below.backButtonTitle()) return *title;
    return below.title().empty() ? "Back" : below.title();
}

// Where the navigation bar puts what it shows: its own left item or the back button, the items on the
// right and the title, as the picture draws them and its tree lists them.
struct BarButtonSlot {
    // Not owned: it points into the navigation item or the toolbar list, so a layout may be used
    // only while those keep their buttons.
    const UXBarButtonItem* item;
    GRRect slot;
};
struct NavigationBarLayout {
    std::vector<BarButtonSlot> left, right;
    std::optional<std::string> back;  // the back button's title, drawn after its chevron
    GRRect backRect;
    UXColorRef backInk;
    std::string title;
    UXFontRef titleFont;
    UXColorRef titleColor;
    GRRect titleRect;
    // The title fields are filled in either way; this tells whether they are to be shown.
    bool showsTitle = false;
};

NavigationBarLayout layNavigationBar(const UXNavigationController& navigation, const std::shared_ptr<UXNavigationBar>& barView, GRRect bar,
                                     const UXColorRef& barTint, bool dark)
{
    NavigationBarLayout laid;
    const double width = bar.width();
    auto& item = *shownItemController(navigation)->navigationItem();
    // Makes the callback for layBarItems that collects each item and its slot into the given list.
    auto slots = [&](std::vector<BarButtonSlot>& into) {
        return [&into](const UXBarButtonItem& b, GRRect slot) { into.push_back({&b, slot}); };
    };
    double left = kBarMargin;
    auto below = controllerBelowShown(navigation);
    // A pushed page's own left item that only says "Back" (or the page below's back title) is its back
    // button, drawn as one, so every flow shows "Back" one way.
    const auto& own = item.leftBarButtonItem();
    // Only a plain, enabled text button counts. With a custom view, an image or a system item, or
    // when disabled, it stays an ordinary left item and is laid out as one.
    const bool ownBack = own && below && !own->customView() && !own->image() && !own->systemItem() && own->isEnabled() &&
                         (own->title() == "Back" || own->title() == backTitle(*below->navigationItem()));
    if (own && !ownBack) {
        left = layBarItems({own}, kBarMargin, false, bar.y(), slots(laid.left));
    } else if (below && (ownBack || !item.hidesBackButton())) {
        std::string title = ownBack ? own->title() : backTitle(*below->navigationItem());
        laid.backInk = ownBack && own->tintColor() ? own->tintColor() : barTint;
        const auto font = UXFont::systemFontOfSize(17);
        auto measured = [&](const std::string& text) {
            return UXAttributedString::initWithString(text, UXTextAttributes::withFont(font))->size().width;
        };
        // A back title too long for its third of the bar gives way to "Back", as the platform's bar does, rather than
        // showing cut.
        if (measured(title) > width / 3) title = "Back";
        const double shown = std::min(measured(title), width / 3);
        laid.back = title;
        // The 18 points before the text hold the chevron, which is drawn 10 wide from kBarMargin +
        // 2, from 10 to 20, with the text starting at 26.
        laid.backRect = {kBarMargin + 18, bar.y(), shown, kBarHeight};
        left = kBarMargin + 18 + shown + kBarMargin;
    }
    // The left edge of what the right items take, margin included; without any it is the width
    // less one margin.
    const double right = layBarItems(item.rightBarButtonItems(), width - kBarMargin, true, bar.y(), slots(laid.right));
    // Centred on the bar where it fits there clear of the items on either side; else moved off the centre
    // as far as the room between the items lets it show whole, cut with an ellipsis only where even that
    // room is too small. No room, no title.
    const auto& attributes = barView ? barView->titleTextAttributes() : UXNavigationBar::TitleTextAttributes{};
    laid.title = item.title();
    laid.titleFont = attributes.font ? attributes.font : UXFont::systemFontOfSizeWeight(17, UXFontWeight::Semibold);
    laid.titleColor = attributes.foregroundColor ? attributes.foregroundColor : dark ? UXColor::whiteColor() : UXColor::blackColor();
    // The wider side's need is kept clear on both sides, so the title stays centred. With a width
    // of 320, left 90 and right 280, clear is 90 and the title gets 90 to 230, which is 140 wide.
    const double clear = std::max(left, width - right);
    const double titleWidth = UXAttributedString::initWithString(laid.title, UXTextAttributes::withFont(laid.titleFont))->size().width;
    laid.titleRect = {clear, bar.y(), width - 2 * clear, kBarHeight};
    // In that example a title 170 wide does not fit in 140, but the room between the items is 190.
    // Centred it would start at 75, the clamp moves it to 90, and it shows whole up to 260.
    if (titleWidth > laid.titleRect.width() && right - left > laid.titleRect.width()) {
        const double shown = std::min(titleWidth, right - left);
        // shown is at most right - left, so right - shown is never below left, as std::clamp
        // requires of its bounds.
        const double x = std::clamp(width / 2 - shown / 2, left, right - shown);
        laid.titleRect = {x, bar.y(), shown, kBarHeight};
    }
    // The width can come out negative on a crowded bar; the test for 20 points also rules that
    // out. A title view takes the text's place.
    laid.showsTitle = !item.titleView() && laid.titleRect.width() >= 20 && !laid.title.empty();
    return laid;
}

// The toolbar's items from its leading edge, flexible spaces sharing what the items leave.
std::vector<BarButtonSlot> layToolbar(const std::vector<std::shared_ptr<UXBarButtonItem>>& tools, GRRect toolbar)
{
    double used = 0;
    size_t flexible = 0;
    for (const auto& tool : tools) {
        if (isFlexibleSpace(*tool)) ++flexible;
        else used += barButtonWidth(*tool);
    }
    // One margin before the first item and one after each that is not a flexible space. In a
    // toolbar 320 wide, two items of 40 around one flexible space use 80 plus 24 of margins, so
    // the space gets 216 and the second item ends at 312, 8 from the edge.
    const double gaps = double(tools.size() + 1 - flexible) * kBarMargin;
    // Never negative, so crowded items run on past the edge but do not overlap; with no flexible
    // space the division is skipped.
    const double spare = flexible ? std::max(0.0, toolbar.width() - used - gaps) / double(flexible) : 0;
    std::vector<BarButtonSlot> slots;
    double x = kBarMargin;
    for (const auto& tool : tools) {
        if (isFlexibleSpace(*tool)) {
            // A flexible space only moves the pen: it gets no slot and no margin of its own.
            x += spare;
            continue;
        }
        const double width = barButtonWidth(*tool);
        slots.push_back({tool.get(), {x, toolbar.y(), width, kBarHeight}});
        x += width + kBarMargin;
    }
    return slots;
}

// The text items of a bar as its picture's tree lists them (a custom view is listed as a view).
void addBarItemTexts(std::vector<UXPictureText>& texts, const std::vector<BarButtonSlot>& slots)
{
    for (const auto& [item, slot] : slots) {
        if (item->customView() || isFlexibleSpace(*item)) continue;
        // An image button is still listed, with empty text, so the tree shows that something
        // tappable is there.
        const std::string text = item->image() ? std::string() : barButtonText(*item);
        texts.push_back(UXPictureText::single("item", text, barButtonFont(*item), slot, true));
    }
}

}  // namespace

void UXNavigationController::_drawOverViewInContext(UXGraphicsContext& context)
{
    auto top = topViewController();
    const GRSize size = view()->bounds().size;
    // Reads bar_ directly, so drawing does not create a bar; without one, the tint is what the
    // view inherits.
    const UXColorRef barTint = bar_ && bar_->tintColor() ? bar_->tintColor() : kq::detail::effectiveTintColor(*view());
    if (top && _showsItsBar() && size.width > 0) {
        const double statusBar = view()->safeAreaInsets().top;
        const GRRect bar{0, statusBar, size.width, kBarHeight};
        // The bar's background runs down under its palettes.
        const double bottom = std::max(bar.maxY(), _navigationBarBottom());
        // Black (1) and the older black translucent (2) are both dark.
        const bool dark = bar_ && (bar_->barStyle() == 1 || bar_->barStyle() == 2);
        // A background image replaces the fill altogether, tint and translucency included, and is
        // stretched over the status area and palettes as well.
        if (auto image = bar_ ? bar_->backgroundImageForBarMetrics(0) : nullptr) {
            kq::detail::drawImage(context, image, {0, 0, size.width, bottom}, nullptr);
        } else {
            // The bar blurs what lies under it: drawn as a flat tint that leaves only a trace of the content, so
            // its own title and buttons stay readable; an opaque bar hides it.
            const double opacity = bar_ && !bar_->isTranslucent() ? 1 : kq::detail::kTranslucentBarOpacity;
            // A bar tint is used as it is; the opacity above applies only to the default grey.
            const UXColorRef fill = bar_ && bar_->barTintColor() ? bar_->barTintColor() : UXColor::colorWithWhiteAlpha(dark ? 0.1 : 0.97, opacity);
            kq::detail::fillBackdrop(context, {0, 0, size.width, bottom}, fill);
        }
        // Having a shadow image turns this hairline off. The line is 0.5 thick and centred 0.25
        // above the edge, so it lies wholly inside the bar.
        if (!(bar_ && bar_->shadowImage()))
            kq::detail::strokeLine(context, {0, bottom - 0.25}, {size.width, bottom - 0.25}, UXColor::colorWithWhiteAlpha(0.7, 1), 0.5);
        const auto laid = layNavigationBar(*this, bar_, bar, barTint, dark);
        for (const auto& [item, slot] : laid.left) drawBarButton(context, *item, slot, barTint);
        if (laid.back) {
            kq::detail::drawChevron(context, {kBarMargin + 2, bar.midY() - 10, 10, 20}, true, laid.backInk, 3);
            kq::detail::drawTextInRect(context, *laid.back, UXFont::systemFontOfSize(17), laid.backInk, laid.backRect);
        }
        for (const auto& [item, slot] : laid.right) drawBarButton(context, *item, slot, barTint);
        if (laid.showsTitle) kq::detail::drawTextInRect(context, laid.title, laid.titleFont, laid.titleColor, laid.titleRect, UXTextAlignment::Center);
    }
    // Outside the block above, so the toolbar shows even when the navigation bar is hidden.
    const auto tools = UXNavigationControllerVisibleToolbarItems(*this);
    if (tools.empty() || size.width <= 0) return;
    const double bottom = size.height - view()->safeAreaInsets().bottom;
    const GRRect toolbar{0, bottom - kBarHeight, size.width, kBarHeight};
    // The backdrop runs on to the view's bottom edge, while the items stay in the bar's height
    // above the bottom inset.
    kq::detail::fillBackdrop(context, {0, toolbar.y(), size.width, size.height - toolbar.y()},
                             UXColor::colorWithWhiteAlpha(0.97, kq::detail::kTranslucentBarOpacity));
    kq::detail::strokeLine(context, {0, toolbar.y() + 0.25}, {size.width, toolbar.y() + 0.25}, UXColor::colorWithWhiteAlpha(0.7, 1), 0.5);
    for (const auto& [tool, slot] : layToolbar(tools, toolbar)) drawBarButton(context, *tool, slot, barTint);
}

void UXNavigationController::_forEachViewForAppearance(const std::function<void(UXView&)>& visit)
{
    // The bar and the shown search bar are named here explicitly; navigationBar() creates the bar
    // if need be, so there is always one to visit.
    visit(*navigationBar());
    if (auto search = shownSearchBar(*this)) visit(*search);
}

std::vector<UXViewController::PictureBar> UXNavigationController::_barsForPicture()
{
    std::vector<PictureBar> bars;
    // Asking for a picture does not load the view; an unloaded or zero-width one has no bars.
    if (!isViewLoaded()) return bars;
    const GRSize size = view()->bounds().size;
    if (size.width <= 0) return bars;
    // As _drawOverViewInContext draws them: the bar's background from the top of the view, the toolbar's to its bottom.
    if (topViewController() && _showsItsBar()) {
        auto search = shownSearchBar(*this);
        const double height = view()->safeAreaInsets().top + kBarHeight + (search ? search->frame().height() : 0);
        bars.push_back({"navigation", {0, 0, size.width, height}, nullptr});
    }
    if (!UXNavigationControllerVisibleToolbarItems(*this).empty()) {
        const double top = size.height - view()->safeAreaInsets().bottom - kBarHeight;
        bars.push_back({"toolbar", {0, top, size.width, size.height - top}, nullptr});
    }
    return bars;
}

std::vector<UXPictureText> UXNavigationControllerBarTextsForPicture(UXNavigationController& navigation, const std::string& bar)
{
    std::vector<UXPictureText> texts;
    if (!navigation.isViewLoaded()) return texts;
    auto& root = *navigation.view();
    const GRSize size = root.bounds().size;
    if (size.width <= 0) return texts;
    const auto& barView = navigation.navigationBar();
    const UXColorRef barTint = barView && barView->tintColor() ? barView->tintColor() : kq::detail::effectiveTintColor(root);
    if (bar == "navigation" && navigation.topViewController() && navigation._showsItsBar()) {
        const bool dark = barView && (barView->barStyle() == 1 || barView->barStyle() == 2);
        // Laid out by the same function and with the same rectangle as the drawing, so each text
        // is listed where the picture shows it.
        const auto laid = layNavigationBar(navigation, barView, {0, root.safeAreaInsets().top, size.width, kBarHeight}, barTint, dark);
        addBarItemTexts(texts, laid.left);
        if (laid.back) texts.push_back(UXPictureText::single("back", *laid.back, UXFont::systemFontOfSize(17), laid.backRect, true));
        addBarItemTexts(texts, laid.right);
        if (laid.showsTitle) texts.push_back(UXPictureText::single("title", laid.title, laid.titleFont, laid.titleRect, false));
    }
    // The rectangle repeats the toolbar's in _drawOverViewInContext and must change along with it.
    if (const auto tools = UXNavigationControllerVisibleToolbarItems(navigation); bar == "toolbar" && !tools.empty())
        addBarItemTexts(texts, layToolbar(tools, {0, size.height - root.safeAreaInsets().bottom - kBarHeight, size.width, kBarHeight}));
    return texts;
}

void UXNavigationController::_forEachViewOverViewForPicture(const UXView::DetachedSubviewVisitor& visit)
{
    if (!topViewController() || !_showsItsBar() || !isViewLoaded()) return;
    auto top = shownItemController(*this);
    // Attached palettes sit in the bar, so they show over it.
    for (const auto& palette : palettes_)
        if (palette->superview() == view()) visit(*palette, view()->bounds().origin);
    const GRSize size = view()->bounds().size;
    const double barTop = view()->safeAreaInsets().top;
    auto& item = *top->navigationItem();
    // What the bar shows takes the bar's tint, and the bar what its controller's view inherits.
    const auto& bar = navigationBar();
    // Only without a superview: a bar that sits in a real hierarchy inherits through that.
    if (!bar->superview()) bar->_setHolder(view());
    auto held = [&](UXView& shown) {
        if (!shown.superview()) shown._setHolder(bar);
    };
    // A shown view goes where its centre lands at `centre` of the root view.
    auto place = [&](UXView& shown, GRPoint centre) {
        held(shown);
        // The visitor's offset is subtracted from the view's position: to move a centre from (20,
        // 22) to (300, 42) it is (-280, -20), and 20 + 280 gives 300. The view's own frame stays
        // untouched.
        visit(shown, {shown.center().x - centre.x, shown.center().y - centre.y});
    };
    auto customViews = [&](const std::vector<std::shared_ptr<UXBarButtonItem>>& items, double from, bool leftwards) {
        // Walks all items and not only those with custom views, as the others take up room too;
        // the slots then equal those that were drawn.
        layBarItems(items, from, leftwards, barTop, [&](const UXBarButtonItem& b, GRRect slot) {
            if (b.customView()) place(*b.customView(), {slot.midX(), slot.midY()});
        });
    };
    if (item.leftBarButtonItem()) customViews({item.leftBarButtonItem()}, kBarMargin, false);
    customViews(item.rightBarButtonItems(), size.width - kBarMargin, true);
    // Centred on the bar whatever the side items take, unlike the text title, which moves aside
    // for them.
    if (const auto& title = item.titleView()) place(*title, {size.width / 2, barTop + kBarHeight / 2});
    if (auto search = shownSearchBar(*this)) {
        // Across the bar, under its row.
        search->_setShownInNavigationBar(true);
        // Position and width come from the bar; the height is the search bar's own, which also fed
        // the bar's bottom edge.
        search->setFrame({0, barTop + kBarHeight, size.width, search->frame().height()});
        search->layoutIfNeeded();
        held(*search);
        // No offset, since the frame just set is already in the root view's terms.
        visit(*search, {0, 0});
    }
}
