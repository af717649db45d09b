#pragma once

// The onboarding privacy sheet of one identifier ("com.orvane.onboarding.improvehealth"
// and the like): presented modally; its dismissal handler runs once when the
// user closes it. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UXViewController.h"

class XJPrivacySheetViewController : public UXViewController {
    KQ_CLASS(XJPrivacySheetViewController, UXViewController)

public:
    static std::shared_ptr<XJPrivacySheetViewController> initWithIdentifier(std::string identifier);
    const std::string& identifier() const { return identifier_; }
    void setDismissalHandler(std::function<void()> handler) { dismissalHandler_ = std::move(handler); }
    // The user closes the sheet: it is dismissed, then the handler runs.
    void _userClose();

protected:
    XJPrivacySheetViewController() = default;

private:
    std::string identifier_;
    std::function<void()> dismissalHandler_;
};
