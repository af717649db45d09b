#pragma once

// The call button's firm-press menu: while it is on screen the button it
// grows out of is invisible, so the menu stands in its place.

#include <memory>

#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXView.h"

class PHDialerAlertController : public UXAlertController {
    KQ_CLASS(PHDialerAlertController, UXAlertController)

public:
    static std::shared_ptr<PHDialerAlertController> alertControllerWithTitleMessagePreferredStyle(
        std::optional<std::string> title, std::optional<std::string> message, UXAlertControllerStyle style);

    std::shared_ptr<UXView> sourceView() const { return sourceView_.lock(); }
    void setSourceView(const std::shared_ptr<UXView>& view) { sourceView_ = view; }
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    PHDialerAlertController() = default;

private:
    std::weak_ptr<UXView> sourceView_;
};
