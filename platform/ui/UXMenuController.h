#pragma once

// The shared edit menu and the general pasteboard.
//
// The menu is data: a target rectangle in a view, and whether it shows.
// Its items are the standard edit actions that the key window's first
// responder (or, with none, the target view) can perform now, asked up the
// responder chain. Picking an item sends its action up that chain and hides
// the menu; hiding a shown menu (picked item, setMenuVisible false, or a
// touch going down anywhere in a window) posts
// UXMenuControllerDidHideMenuNotification on the default centre.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"

class UXView;
class UXResponder;

inline constexpr const char* UXMenuControllerDidHideMenuNotification = "UXMenuControllerDidHideMenuNotification";

class UXMenuController : public KQObject {
    KQ_CLASS(UXMenuController, KQObject)

public:
    // In the order the menu lists them.
    static const std::vector<std::string>& standardEditActions();

    static std::shared_ptr<UXMenuController> sharedMenuController();

    void setTargetRectInView(GRRect rect, const std::shared_ptr<UXView>& view);
    GRRect targetRect() const { return targetRect_; }
    std::shared_ptr<UXView> targetView() const { return targetView_.lock(); }

    bool isMenuVisible() const { return visible_; }
    bool wasShownAnimated() const { return animated_; }
    void setMenuVisibleAnimated(bool visible, bool animated);

    // The actions offered now.
    std::vector<std::string> menuItems() const;
    // Sends an offered action and hides the menu; false when the menu is
    // hidden or does not offer it.
    bool performMenuItem(const std::string& action);

protected:
    UXMenuController() = default;

private:
    std::shared_ptr<UXResponder> asked() const;

    GRRect targetRect_;
    std::weak_ptr<UXView> targetView_;
    bool visible_ = false;
    bool animated_ = false;
};

class UXPasteboard : public KQObject {
    KQ_CLASS(UXPasteboard, KQObject)

public:
    static std::shared_ptr<UXPasteboard> generalPasteboard();
    // Plain text; nullopt when the pasteboard holds none.
    std::optional<std::string> string() const { return string_; }
    void setString(std::optional<std::string> text) { string_ = std::move(text); }

protected:
    UXPasteboard() = default;

private:
    std::optional<std::string> string_;
};

namespace kq::detail {
// A touch went down: a shown menu hides.
void menuSawTouchDown();
}  // namespace kq::detail
