#pragma once

// The calculator's shell: builds the one window and controller at launch
// and answers the quick action, open-URL requests and leaving the foreground.

#include <memory>

#include "calculator/interface/CalculatorController.h"
#include "platform/ui/UXApplication.h"

class AppDelegate : public UXResponder, public UXApplicationDelegate {
    KQ_CLASS(AppDelegate, UXResponder)

public:
    static std::shared_ptr<AppDelegate> init();

    const std::shared_ptr<CalculatorWindow>& window() const { return window_; }
    void setWindow(std::shared_ptr<CalculatorWindow> window) { window_ = std::move(window); }
    const std::shared_ptr<CalculatorController>& controller() const { return controller_; }
    void setController(std::shared_ptr<CalculatorController> controller) { controller_ = std::move(controller); }

    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    void applicationPerformActionForShortcutItemCompletionHandler(UXApplication& application,
                                                                 const UXApplicationShortcutItem& item,
                                                                 std::function<void(bool)> completion) override;
    // The host is outside input: it reaches the display only as a number
    // that passes the same check as a pasted text.
    bool applicationOpenURLOptions(UXApplication& application, const KQURL& url, const KQDictionary& options) override;
    void applicationWillResignActive(UXApplication& application) override;
    void applicationDidEnterBackground(UXApplication& application) override;

protected:
    AppDelegate() = default;

private:
    std::shared_ptr<CalculatorWindow> window_;
    std::shared_ptr<CalculatorController> controller_;
};
