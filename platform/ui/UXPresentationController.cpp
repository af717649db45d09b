/*
 * Stores a transitioning delegate and a presentation controller for a view controller outside that
 * object, in a static map keyed by its address, and supplies the default geometry of a
 * presentation. The free functions at the end read and write through entryOf, which drops the
 * entries of freed controllers before it finds or makes the one asked for. Presented and
 * presenting controllers are held weakly, so a presentation does not keep either of them alive.
 */
#include "platform/ui/UXPresentationController.h"

#include <map>

#include "platform/core/KQShared.h"
#include "platform/ui/UXViewController.h"

KQ_REGISTER_CLASS(UXPresentationController)

namespace {

// Kept beside the controllers; an entry whose controller is gone is stale.
struct Entry {
    // Tells whether the address used as key still belongs to the controller the entry was made
    // for.
    std::weak_ptr<const KQObject> controller;
    std::weak_ptr<UXViewControllerTransitioningDelegate> delegate;
    // Owned here: it lives at least until it is replaced, set to null, or swept out after its
    // controller is gone.
    std::shared_ptr<UXPresentationController> presentation;
};

std::map<const UXViewController*, Entry>& table() {
    static std::map<const UXViewController*, Entry> entries;
    static const bool registered = [] {
        kq::detail::addTestResetHook([] { table().clear(); });
        return true;
    }();
    (void)registered;
    return entries;
}

// Even a mere query adds an entry. The reference stays good while the controller lives, since map
// nodes do not move and the sweep erases expired entries only.
Entry& entryOf(const UXViewController& controller) {
    auto& entries = table();
    // Swept before the lookup, so a new controller at a freed one's address does not inherit its
    // delegate or presentation.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.controller.expired() ? entries.erase(it) : std::next(it);
    Entry& entry = entries[&controller];
    if (entry.controller.expired()) entry.controller = controller.shared_from_this();
    return entry;
}

}  // namespace

std::shared_ptr<UXPresentationController> UXPresentationController::initWithPresentedViewControllerPresentingViewController(
    const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting) {
    // The constructor is protected, out of make_shared's reach.
    auto made = std::shared_ptr<UXPresentationController>(new UXPresentationController());
    made->_initWithPresentedViewControllerPresentingViewController(presented, presenting);
    return made;
}

void UXPresentationController::_initWithPresentedViewControllerPresentingViewController(
    const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting) {
    presented_ = presented;
    presenting_ = presenting;
}

std::shared_ptr<UXView> UXPresentationController::presentedView() const {
    auto presented = presentedViewController();
    return presented ? presented->view() : nullptr;
}

GRSize UXPresentationController::sizeForChildContentContainerWithParentContainerSize(const UXViewController&,
                                                                                      GRSize parentSize) {
    return parentSize;
}

GRRect UXPresentationController::frameOfPresentedViewInContainerView() {
    // Bounds, not frame, as the result is in the container's own coordinates; an empty rectangle
    // before a container is set.
    return containerView_ ? containerView_->bounds() : GRRect{};
}

void UXViewControllerSetTransitioningDelegate(const UXViewController& controller,
                                              std::weak_ptr<UXViewControllerTransitioningDelegate> delegate) {
    entryOf(controller).delegate = std::move(delegate);
}

std::shared_ptr<UXViewControllerTransitioningDelegate> UXViewControllerTransitioningDelegateOf(
    const UXViewController& controller) {
    return entryOf(controller).delegate.lock();
}

std::shared_ptr<UXPresentationController> UXViewControllerPresentationController(const UXViewController& controller) {
    return entryOf(controller).presentation;
}

void kq::detail::setPresentationController(const UXViewController& presented,
                                           std::shared_ptr<UXPresentationController> controller) {
    // Null ends the association and leaves the delegate in place.
    entryOf(presented).presentation = std::move(controller);
}
