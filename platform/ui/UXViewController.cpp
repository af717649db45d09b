/*
 * Builds a tree of controllers in which each parent owns its children strongly and each child
 * holds its parent weakly. The root view is created on first access, and appearance, size and
 * trait changes then travel down the tree from parent to child. Appearance works as a small state
 * machine: a begin call enters a transition and the matching end call finishes it. Traits are
 * worked out on demand and compared with the last recorded value, so callbacks fire on a
 * difference. The coordinator at the end collects blocks first and runs them around one view
 * animation.
 */
#include "platform/ui/UXViewController.h"

#include <algorithm>

#include "platform/core/KQAssert.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAppearanceRecord.h"
#include "platform/ui/UXScreen.h"

// MARK: - UXViewController

std::shared_ptr<UXViewController> UXViewController::init() { return initWithLayoutNameBundle(std::nullopt, nullptr); }

std::shared_ptr<UXViewController> UXViewController::initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                         std::shared_ptr<KQObject> bundle)
{
    // The shared pointer has to exist before the initialiser body runs, because shared_from_this
    // works only on an object already owned by one.
    auto controller = std::shared_ptr<UXViewController>(new UXViewController());
    controller->_initWithLayoutNameBundle(std::move(layoutName), std::move(bundle));
    return controller;
}

void UXViewController::_initWithLayoutNameBundle(std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle)
{
    layoutName_ = std::move(layoutName);
    bundle_ = std::move(bundle);
}

UXViewController::~UXViewController()
{
    for (auto& child : children_) child->parent_.reset();
}

const std::shared_ptr<UXView>& UXViewController::view()
{
    // view_ is set before viewDidLoad runs, so calling view() from there returns the loaded view.
    // An override of loadView must assign through setView and not read view() beforehand, or it
    // would enter loadView again.
    if (!view_) {
        loadView();
        KQ_ASSERT_MSG(view_ != nullptr, "loadView must set the view");
        if (!lastTraits_) lastTraits_ = traitCollection();
        viewDidLoad();
    }
    return view_;
}

void UXViewController::setView(const std::shared_ptr<UXView>& view)
{
    if (view_ == view) return;
    // The old view is detached first, so a replaced view no longer reports to this controller.
    if (view_) view_->_setViewDelegate(nullptr);
    view_ = view;
    if (view_) view_->_setViewDelegate(std::static_pointer_cast<UXViewController>(shared_from_this()));
    // A view given from outside loadView is measured from now, as a loaded one is.
    if (view_ && !lastTraits_) lastTraits_ = traitCollection();
}

void UXViewController::loadView() { setView(UXView::initWithFrame(UXScreen::mainScreen()->bounds())); }

void UXViewController::addChildViewController(const std::shared_ptr<UXViewController>& child)
{
    KQ_ASSERT(child && child.get() != this);
    auto self = std::static_pointer_cast<UXViewController>(shared_from_this());
    if (child->parentViewController() == self) return;
    // A child has one parent at a time. Moving it runs the whole removal first, so it hears
    // didMove with null, and a disappearance if it was showing, before willMove with the new
    // parent.
    if (child->parentViewController()) child->removeFromParentViewController();
    child->willMoveToParentViewController(self);
    children_.push_back(child);
    child->parent_ = self;
}

void UXViewController::removeFromParentViewController()
{
    auto parent = parentViewController();
    if (!parent) return;
    // The parent's list may hold the last reference to this controller; without this one, the
    // erase below could destroy it while the method is still running.
    auto keep = std::static_pointer_cast<UXViewController>(shared_from_this());
    if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) {
        movingFromParent_ = true;
        // Both halves run before the parent link is cut, so the disappearance callbacks can still
        // reach the parent and see the moving flag set.
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
        movingFromParent_ = false;
    }
    std::erase(parent->children_, keep);
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::vector<std::shared_ptr<UXViewController>> UXViewController::forwardedChildren() const
{
    std::vector<std::shared_ptr<UXViewController>> out;
    // Reads view_ directly so that forwarding never loads a view. The result is a separate list of
    // strong references, which lets callbacks add or remove children while the caller loops over
    // it.
    if (!shouldAutomaticallyForwardAppearanceMethods() || !view_) return out;
    for (const auto& child : children_)
        if (auto childView = child->viewIfLoaded(); childView && childView->isDescendantOfView(*view_))
            out.push_back(child);
    return out;
}

void UXViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    Appearance target = appearing ? Appearance::Appearing : Appearance::Disappearing;
    // Only the same direction is ignored. A controller in Appearing that is told to disappear goes
    // straight to Disappearing, without a viewDidAppear in between.
    if (appearance_ == target || appearance_ == (appearing ? Appearance::Appeared : Appearance::Disappeared)) return;
    // The state changes before the callback, so a nested call in the same direction returns at
    // once. Children are gathered after the callback, so those it adds with their views in place
    // are included.
    appearance_ = target;
    animatedAppearance_ = animated;
    if (appearing) viewWillAppear(animated);
    else viewWillDisappear(animated);
    for (const auto& child : forwardedChildren()) child->beginAppearanceTransition(appearing, animated);
}

void UXViewController::endAppearanceTransition()
{
    // Does nothing without a begin before it. The animated flag saved by that begin is passed on
    // to the did callback.
    if (appearance_ != Appearance::Appearing && appearance_ != Appearance::Disappearing) return;
    bool appearing = appearance_ == Appearance::Appearing;
    appearance_ = appearing ? Appearance::Appeared : Appearance::Disappeared;
    if (appearing) viewDidAppear(animatedAppearance_);
    else viewDidDisappear(animatedAppearance_);
    if (appearing) UXAppearanceRecord::_noteControllerAppeared(*this);
    for (const auto& child : forwardedChildren()) child->endAppearanceTransition();
}

void UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(GRSize size,
                                                                        const UXTransitionCoordinatorRef& coordinator)
{
    // Loops over a copy, since a child's override may change the containment.
    auto children = children_;
    for (auto& child : children)
        child->viewWillTransitionToSizeWithTransitionCoordinator(
            sizeForChildContentContainerWithParentContainerSize(*child, size), coordinator);
}

GRSize UXViewController::sizeForChildContentContainerWithParentContainerSize(const UXViewController&,
                                                                             GRSize parentSize) const
{
    return parentSize;
}

std::shared_ptr<UXResponder> UXViewController::nextResponder() const
{
    if (view_)
        if (auto superview = view_->superview()) return superview;
    return parentViewController();
}

UXTraitCollection UXViewController::traitCollection() const
{
    // The top-most controller has the window's traits; each parent's override
    // for the next one down applies on the way to this one.
    std::vector<const UXViewController*> chain{this};
    // Runs from this controller up to the top one. For C inside B inside A the chain is C, B, A.
    for (auto parent = parentViewController(); parent; parent = parent->parentViewController()) chain.push_back(parent.get());
    const UXViewController* top = chain.back();
    auto topView = top->viewIfLoaded();
    UXTraitCollection traits;
    // This controller's own window comes first, then the top controller's. Neither step loads a
    // view.
    auto window = view_ ? view_->window() : nullptr;
    if (!window && topView) window = topView->window();
    if (window) {
        traits = window->traitCollection();
    } else {
        traits = UXTraitCollection::forWindowSize(UXScreen::mainScreen()->bounds().size);
        traits.preferredContentSizeCategory = UXApplication::sharedApplication()->preferredContentSizeCategory();
    }
    // Goes from the top down, so the nearest parent is applied last and wins. With the chain C, B,
    // A, i = 2 applies A's override for B and i = 1 applies B's override for C. A controller
    // without a parent skips the loop.
    for (size_t i = chain.size() - 1; i > 0; --i) {
        const UXViewController* parent = chain[i];
        const UXViewController* child = chain[i - 1];
        for (const auto& [weak, override] : parent->childTraitOverrides_) {
            if (weak.lock().get() != child) continue;
            if (override.horizontalSizeClass != UXUserInterfaceSizeClass::Unspecified)
                traits.horizontalSizeClass = override.horizontalSizeClass;
            if (override.verticalSizeClass != UXUserInterfaceSizeClass::Unspecified)
                traits.verticalSizeClass = override.verticalSizeClass;
        }
    }
    return traits;
}

void UXViewController::setOverrideTraitCollectionForChildViewController(std::optional<UXTraitCollection> traits,
                                                                       const std::shared_ptr<UXViewController>& child)
{
    if (!child) return;
    // Drops the child's earlier entry along with those of destroyed children, which keeps at most
    // one entry per child.
    std::erase_if(childTraitOverrides_, [&](const auto& entry) {
        auto held = entry.first.lock();
        return !held || held == child;
    });
    if (traits) childTraitOverrides_.emplace_back(child, *traits);
    child->_traitCollectionMayHaveChanged();
}

std::optional<UXTraitCollection> UXViewController::overrideTraitCollectionForChildViewController(
    const std::shared_ptr<UXViewController>& child) const
{
    for (const auto& [weak, traits] : childTraitOverrides_)
        if (child && weak.lock() == child) return traits;
    return std::nullopt;
}

void UXViewController::_traitCollectionMayHaveChanged()
{
    auto keep = std::static_pointer_cast<UXViewController>(shared_from_this());
    const UXTraitCollection now = traitCollection();
    const auto previous = lastTraits_;
    // Recorded before anyone is told, so a nested check from a callback compares against the new
    // traits and does not repeat the change. With no earlier value this just sets the baseline.
    lastTraits_ = now;
    if (previous && *previous != now) {
        // The controller first, then its view's tree and the views it shows over it (a bar).
        traitCollectionDidChange(*previous);
        if (auto root = view_) {
            root->_tellTraitChangeDownTree(*previous);
            std::vector<std::shared_ptr<UXView>> shown;
            _forEachViewForAppearance([&](UXView& view) {
                // Views inside the root's tree were told just above; skipping them avoids a second
                // call. The rest are collected first, so handlers run after the visit has ended.
                if (!view.isDescendantOfView(*root)) shown.push_back(std::static_pointer_cast<UXView>(view.shared_from_this()));
            });
            for (const auto& view : shown) view->_tellTraitChangeDownTree(*previous);
        }
    }
    auto children = children_;
    for (const auto& child : children) child->_traitCollectionMayHaveChanged();
    if (auto presented = presented_) presented->_traitCollectionMayHaveChanged();
}

UXTransitionCoordinatorRef UXViewController::transitionCoordinator() const
{
    // The controller's own presentation takes precedence; otherwise the search climbs the parents
    // until one has a coordinator.
    if (presentationCoordinator_) return presentationCoordinator_;
    auto parent = parentViewController();
    return parent ? parent->transitionCoordinator() : nullptr;
}

std::shared_ptr<UXWindow> UXViewController::_responderWindow() const { return view_ ? view_->window() : nullptr; }

// MARK: - UXViewControllerTransitionCoordinator

UXTransitionCoordinatorRef UXViewControllerTransitionCoordinator::initWithContainerViewDuration(
    const std::shared_ptr<UXView>& containerView, double duration)
{
    auto coordinator = std::shared_ptr<UXViewControllerTransitionCoordinator>(new UXViewControllerTransitionCoordinator());
    coordinator->containerView_ = containerView;
    coordinator->duration_ = duration;
    return coordinator;
}

bool UXViewControllerTransitionCoordinator::animateAlongsideTransitionCompletion(Block alongside, Block completion)
{
    if (alongside) alongside_.push_back(std::move(alongside));
    if (completion) completions_.push_back(std::move(completion));
    return true;
}

void UXViewControllerTransitionCoordinator::performTransition(const std::function<void()>& changes)
{
    // The completion block holds this reference, keeping the coordinator alive until it has run.
    auto self = std::static_pointer_cast<UXViewControllerTransitionCoordinator>(shared_from_this());
    UXView::animateWithDurationDelayOptions(
        duration_, 0, UXViewAnimationOptions::None,
        [self, &changes] {
            // Runs a copy, because a block may register more blocks on the coordinator and growing
            // the list would invalidate the loop.
            auto blocks = self->alongside_;
            for (auto& block : blocks) block(*self);
            if (changes) changes();
        },
        [self](bool) {
            // Taking the list out first means each completion runs once; one registered by a
            // running completion goes into the emptied list and is not run in this pass.
            auto blocks = std::move(self->completions_);
            self->completions_.clear();
            for (auto& block : blocks) block(*self);
        });
}

void UXViewController::_insertChildViewControllerAtIndex(const std::shared_ptr<UXViewController>& child, size_t index)
{
    addChildViewController(child);
    // A new child is already last, so an index at or past the end needs no move.
    if (index >= children_.size()) return;
    // Brings the last element to the index and shifts the others back by one: adding D at 1 to A,
    // B, C gives A, B, C, D, then A, D, B, C.
    std::rotate(children_.begin() + static_cast<std::ptrdiff_t>(index), children_.end() - 1, children_.end());
}
