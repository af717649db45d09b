#pragma once

// Alerts and action sheets: a title, a message and actions of the default,
// cancel and destructive styles, presented like any controller. Tapping an
// action dismisses the alert, then runs the action's handler.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXViewController.h"

enum class UXAlertActionStyle : int64_t { Default = 0, Cancel = 1, Destructive = 2 };
enum class UXAlertControllerStyle : int64_t { ActionSheet = 0, Alert = 1 };

class UXAlertAction : public KQObject {
    KQ_CLASS(UXAlertAction, KQObject)

public:
    using Handler = std::function<void(UXAlertAction& action)>;
    static std::shared_ptr<UXAlertAction> actionWithTitleStyleHandler(std::string title, UXAlertActionStyle style,
                                                                      Handler handler);
    // An action-sheet row with an image beside its title; `shouldDismiss` (when given) says at
    // each tap whether the sheet goes before the handler runs.
    static std::shared_ptr<UXAlertAction> actionWithTitleImageStyleHandlerShouldDismissHandler(
        std::string title, UXImageRef image, UXAlertActionStyle style, Handler handler,
        std::function<bool()> shouldDismiss);
    const std::string& title() const { return title_; }
    UXAlertActionStyle style() const { return style_; }
    const UXImageRef& image() const { return image_; }
    // The check mark of an action-sheet row.
    bool isChecked() const { return checked_; }
    void setChecked(bool checked) { checked_ = checked; }
    bool _shouldDismiss() const { return !shouldDismiss_ || shouldDismiss_(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void _runHandler();

protected:
    UXAlertAction() = default;

private:
    std::string title_;
    UXAlertActionStyle style_ = UXAlertActionStyle::Default;
    bool enabled_ = true, checked_ = false;
    Handler handler_;
    UXImageRef image_;
    std::function<bool()> shouldDismiss_;
};

class UXAlertController : public UXViewController {
    KQ_CLASS(UXAlertController, UXViewController)

public:
    static std::shared_ptr<UXAlertController> alertControllerWithTitleMessagePreferredStyle(
        std::optional<std::string> title, std::optional<std::string> message, UXAlertControllerStyle style);

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    UXAlertControllerStyle preferredStyle() const { return style_; }
    // At most one cancel action: a second is a programming error.
    void addAction(const std::shared_ptr<UXAlertAction>& action);
    const std::vector<std::shared_ptr<UXAlertAction>>& actions() const { return actions_; }
    // Replaces every action (the one-cancel rule holds).
    void _setActions(const std::vector<std::shared_ptr<UXAlertAction>>& actions);
    std::shared_ptr<UXAlertAction> actionTitled(const std::string& title) const;
    // The action the alert emphasises (Return picks it); none by default.
    const std::shared_ptr<UXAlertAction>& preferredAction() const { return preferredAction_; }
    void setPreferredAction(std::shared_ptr<UXAlertAction> action) { preferredAction_ = std::move(action); }
    // Dismisses the alert (unless the action's should-dismiss test says no),
    // then runs the action's handler. False for an unknown or disabled action.
    bool _tapActionTitled(const std::string& title);
    // Pictures: the screen dimmed, then the alert's box in the middle (an
    // action sheet's at the bottom) with its title, message and actions.
    void _drawOverViewInContext(UXGraphicsContext& context) override;
    // The opaque boxes the last drawing painted, in the view's coordinates: a picture's check reads
    // what they hide of the page below as covered.
    const std::vector<GRRect>& _boxesDrawnForPicture() const { return drawnBoxes_; }
    static constexpr double kBoxCornerRadius = 13;

protected:
    UXAlertController() = default;
    // What the class factory sets up, for subclasses made by their own factories.
    void _initWithTitleMessagePreferredStyle(std::optional<std::string> title, std::optional<std::string> message,
                                             UXAlertControllerStyle style);

private:
    std::shared_ptr<UXAlertAction> preferredAction_;
    std::optional<std::string> title_;
    std::optional<std::string> message_;
    UXAlertControllerStyle style_ = UXAlertControllerStyle::Alert;
    std::vector<std::shared_ptr<UXAlertAction>> actions_;
    std::vector<GRRect> drawnBoxes_;
};
