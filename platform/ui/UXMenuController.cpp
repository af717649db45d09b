/*
 * Keeps the shared edit menu's state and works out what it offers: the responder that asked()
 * finds filters the standard actions, and a picked one goes up that responder's chain before the
 * menu hides. The offer is computed afresh on each call, so a pick is checked against what the
 * responder can do at that moment. Showing and hiding go through one setter, which posts the
 * notification.
 */
#include "platform/ui/UXMenuController.h"

#include <algorithm>

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXView.h"

const std::vector<std::string>& UXMenuController::standardEditActions()
{
    static const std::vector<std::string> actions = {"cut:", "copy:", "paste:", "delete:", "select:", "selectAll:"};
    return actions;
}

std::shared_ptr<UXMenuController> UXMenuController::sharedMenuController()
{
    return KQShared<UXMenuController>::get([] { return std::shared_ptr<UXMenuController>(new UXMenuController()); });
}

void UXMenuController::setTargetRectInView(GRRect rect, const std::shared_ptr<UXView>& view)
{
    targetRect_ = rect;
    targetView_ = view;
}

void UXMenuController::setMenuVisibleAnimated(bool visible, bool animated)
{
    bool was = visible_;
    visible_ = visible;
    // Hiding leaves animated_ alone, so it still tells how the menu was last shown.
    if (visible) animated_ = animated;
    // Posted on the change from shown to hidden, after visible_ is written: an observer already
    // reads the menu as hidden, and hiding twice posts once.
    if (was && !visible) KQNotificationCenter::defaultCenter().postNotificationName(UXMenuControllerDidHideMenuNotification);
}

std::shared_ptr<UXResponder> UXMenuController::asked() const
{
    if (auto window = UXApplication::sharedApplication()->keyWindow())
        if (auto first = window->firstResponder()) return first;
    // The view is held weakly; once it is gone this is null and menuItems() is empty.
    return targetView();
}

std::vector<std::string> UXMenuController::menuItems() const
{
    std::vector<std::string> items;
    auto responder = asked();
    if (!responder) return items;
    for (const auto& action : standardEditActions())
        if (responder->canPerformActionWithSender(action, nullptr)) items.push_back(action);
    return items;
}

bool UXMenuController::performMenuItem(const std::string& action)
{
    if (!visible_) return false;
    auto items = menuItems();
    if (std::find(items.begin(), items.end(), action) == items.end()) return false;
    auto responder = asked();
    // Holds the menu through the send, and is also the sender the action receives.
    auto self = shared_from_this();
    responder->sendActionUpTheChain(action, self);
    setMenuVisibleAnimated(false, true);
    return true;
}

std::shared_ptr<UXPasteboard> UXPasteboard::generalPasteboard()
{
    return KQShared<UXPasteboard>::get([] { return std::shared_ptr<UXPasteboard>(new UXPasteboard()); });
}

namespace kq::detail {
void menuSawTouchDown()
{
    auto menu = UXMenuController::sharedMenuController();
    if (menu->isMenuVisible()) menu->setMenuVisibleAnimated(false, true);
}
}  // namespace kq::detail
