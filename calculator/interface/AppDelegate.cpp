/*
 * Creates the window and controller when launch finishes; later events reach the calculator
 * through that controller, and each handler checks that it exists before using it. A URL's host is
 * converted to a number before the model sees it.
 */
#include "calculator/interface/AppDelegate.h"

#include "calculator/interface/CalculatorGeometry.h"
#include "platform/ui/UXScreen.h"

// The constructor is protected, so std::make_shared could not call it.
std::shared_ptr<AppDelegate> AppDelegate::init() { return std::shared_ptr<AppDelegate>(new AppDelegate()); }

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&)
{
    GRRect bounds = UXScreen::mainScreen()->bounds();
    window_ = CalculatorWindow::initWithFrame(bounds);
    window_->setBackgroundColor(UXColor::blackColor());
    controller_ = CalculatorController::init();
    // The root controller is attached before the window is shown, so the window has its content
    // when it first appears.
    window_->setRootViewController(controller_);
    window_->makeKeyAndVisible();
    return true;
}

void AppDelegate::applicationPerformActionForShortcutItemCompletionHandler(UXApplication&,
                                                                          const UXApplicationShortcutItem& item,
                                                                          std::function<void(bool)> completion)
{
    if (item.type() == kCopyResultShortcutItemType && controller_) controller_->displayViewCopy();
    completion(true);
}

bool AppDelegate::applicationOpenURLOptions(UXApplication&, const KQURL& url, const KQDictionary&)
{
    if (url.host().empty()) return false;
    if (!controller_) return true;
    // The pasteboard's check and rewrite: a host that is no number changes nothing.
    auto value = formattedPastedNumber(url.host());
    if (!value) return false;
    controller_->model()->setDisplayValueFromPasteboard(*value);
    return true;
}

void AppDelegate::applicationWillResignActive(UXApplication&)
{
    if (controller_) controller_->updateShortcutItem();
}

void AppDelegate::applicationDidEnterBackground(UXApplication&)
{
    if (!controller_) return;
    // Preferences are saved on this path only; resigning active just refreshes the shortcut item.
    controller_->savePrefs();
    controller_->updateShortcutItem();
}

KQ_REGISTER_CLASS(AppDelegate)
