#include <gtest/gtest.h>

#include "platform/core/KQSessionSteps.h"

#include "platform/intl/KQLocale.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXMenuController.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXTestDriver.h"

namespace {
// Performs copy: only.
class Copier : public UXView {
    KQ_CLASS(Copier, UXView)

public:
    static std::shared_ptr<Copier> make()
    {
        auto v = std::shared_ptr<Copier>(new Copier());
        v->_initWithFrame({0, 0, 100, 100});
        return v;
    }
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) const override
    {
        return action == "copy:" || UXView::canPerformActionWithSender(action, sender);
    }
    bool performActionWithSender(const std::string& action, const std::shared_ptr<KQObject>&) override
    {
        if (action != "copy:") return false;
        ++copies;
        return true;
    }
    int copies = 0;

protected:
    Copier() = default;
};

// Answers quick actions and URLs, recording them.
struct Recorder : UXApplicationDelegate {
    std::vector<std::string> calls;
    void applicationPerformActionForShortcutItemCompletionHandler(UXApplication&, const UXApplicationShortcutItem& item,
                                                                 std::function<void(bool)> completion) override
    {
        calls.push_back("shortcut " + item.type());
        completion(true);
        completion(false);  // only the first answer counts
    }
    bool applicationOpenURLOptions(UXApplication&, const KQURL& url, const KQDictionary&) override
    {
        calls.push_back("url " + url.host());
        return true;
    }
    bool applicationContinueUserActivity(UXApplication&, const UXUserActivity& activity) override
    {
        calls.push_back("activity " + activity.activityType + " " + activity.userInfo.get(KQValue("k")).stringValue());
        return true;
    }
};
}  // namespace

class UXMenuControllerTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        window_ = UXWindow::init();
        window_->makeKeyAndVisible();
        copier_ = Copier::make();
        window_->addSubview(copier_);
    }
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<Copier> copier_;
};

TEST_F(UXMenuControllerTests, ItemsComeFromTheResponderChainAndHidingIsPosted)
{
    auto menu = UXMenuController::sharedMenuController();
    int hidden = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        UXMenuControllerDidHideMenuNotification, nullptr, nullptr, [&](const KQNotification&) { ++hidden; });
    menu->setTargetRectInView({1, 2, 3, 4}, copier_);
    EXPECT_EQ(menu->menuItems(), std::vector<std::string>{"copy:"});  // no first responder: the target's chain
    EXPECT_FALSE(menu->performMenuItem("copy:"));                     // not shown
    menu->setMenuVisibleAnimated(true, true);
    EXPECT_FALSE(menu->performMenuItem("paste:"));
    EXPECT_TRUE(menu->performMenuItem("copy:"));
    EXPECT_EQ(copier_->copies, 1);
    EXPECT_FALSE(menu->isMenuVisible());
    menu->setMenuVisibleAnimated(true, false);
    UXTestDriver::tap({50, 50});  // a touch anywhere hides it
    EXPECT_FALSE(menu->isMenuVisible());
    menu->setMenuVisibleAnimated(false, false);  // already hidden: no post
    EXPECT_EQ(hidden, 2);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(UXMenuControllerTests, SessionStepsReachPasteboardLocaleTextSizeQuickActionsAndURLs)
{
    auto recorder = std::make_shared<Recorder>();
    UXTestDriver::launch(recorder);
    window_->makeKeyAndVisible();
    auto outcome = UXSession::play(R"([{"step": "pasteboard", "text": "a\"b"}, {"step": "locale", "identifier": "de_DE"},
        {"step": "textSize", "category": "accessibilityLarge"},
        {"step": "quickAction", "type": "com.example.action"}, {"step": "openURL", "url": "calc://42"}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(UXPasteboard::generalPasteboard()->string(), "a\"b");
    EXPECT_NE(outcome.report.find("pasteboard text=\"a\\\"b\"\n"), std::string::npos) << outcome.report;
    EXPECT_EQ(outcome.report.find("privileged links="), std::string::npos) << "nothing noted, no line";
    // What the process noted shows in every later report, one line a key.
    KQSessionSteps::noteForReports("privileged links", "settingshost:root=A");
    KQSessionSteps::noteForReports("privileged links", "zizazi:root=B");
    const auto noted = UXSession::play(R"([{"step": "report"}])");
    ASSERT_TRUE(noted.succeeded) << noted.error;
    EXPECT_NE(noted.report.find("\nprivileged links=settingshost:root=A,zizazi:root=B\n"), std::string::npos) << noted.report;
    EXPECT_EQ(KQLocale::currentLocale()->localeIdentifier(), "de_DE");
    EXPECT_EQ(UXApplication::sharedApplication()->preferredContentSizeCategory(),
              UXContentSizeCategoryAccessibilityLarge);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"shortcut com.example.action", "url 42"}));
    // The activity the app made current, continued.
    UXUserActivityStore::sharedStore().becomeCurrent(std::make_shared<UXUserActivity>("com.example.viewed", KQDictionary{{KQValue("k"), KQValue("v")}}));
    auto continued = UXSession::play(R"([{"step": "activity", "current": true}])");
    ASSERT_TRUE(continued.succeeded) << continued.error;
    EXPECT_EQ(recorder->calls.back(), "activity com.example.viewed v");

    struct Bad {
        const char* script;
        const char* error;
    };
    const Bad bad[] = {
        {R"([{"step": "textSize", "category": "huge"}])", "step 1 (textSize): unknown text size \"huge\""},
        {R"([{"step": "locale", "identifier": ""}])", "step 1 (locale): \"\" is not a locale"},
        {R"([{"step": "pasteboard", "text": 5}])", "step 1 (pasteboard): \"text\" must be a string"},
        {R"([{"step": "menu", "item": "copy:"}])", "step 1 (menu): the edit menu is not shown"},
        {R"([{"step": "openURL", "url": ""}])", "step 1 (openURL): \"\" is not a URL"},
        {R"([{"step": "tap", "x": 5, "y": 5, "touches": 2.5}])", "step 1 (tap): \"touches\" must be a whole number from 1 to 5"},
        {R"([{"step": "tap", "x": 5, "y": 5, "touches": 3}])", "step 1 (tap): nothing took a tap of 3 fingers there"},
        {R"([{"step": "activity", "current": true, "type": "t"}])", "step 1 (activity): \"current\" must be true and stand alone"},
    };
    for (const auto& b : bad) {
        auto failed = UXSession::play(b.script);
        EXPECT_FALSE(failed.succeeded) << b.script;
        EXPECT_EQ(failed.error, b.error);
    }
    UXSession::play(R"([{"step": "pasteboard"}])");
    EXPECT_EQ(UXPasteboard::generalPasteboard()->string(), std::nullopt);
}

TEST_F(UXMenuControllerTests, WaitingForAViewEndsWhenItShowsOrFailsWithTheStepsError)
{
    auto recorder = std::make_shared<Recorder>();
    UXTestDriver::launch(recorder);
    window_->makeKeyAndVisible();
    auto label = UXLabel::initWithFrame({0, 0, 50, 20});
    label->setText(std::string("Unpairing"));
    window_->addSubview(label);
    // Already there: no waiting.
    auto shown = UXSession::play(R"([{"step": "waitFor", "class": "Copier"}, {"step": "waitFor", "text": "Unpairing"},
        {"step": "waitFor", "class": "UXSwitch", "gone": true}])");
    EXPECT_TRUE(shown.succeeded) << shown.error;
    struct Bad {
        const char* script;
        const char* error;
    };
    const Bad bad[] = {
        {R"([{"step": "waitFor", "text": "Paired", "seconds": 0}])", "step 1 (waitFor): the text \"Paired\" did not show within 0 s"},
        {R"([{"step": "waitFor", "class": "Copier", "gone": true, "seconds": 0}])",
         "step 1 (waitFor): a view of class Copier still shows within 0 s"},
        {R"([{"step": "waitFor", "class": "Copier", "seconds": 121}])", "step 1 (waitFor): \"seconds\" must lie between 0 and 120"},
        {R"([{"step": "waitFor"}])", "step 1 (waitFor): give a \"class\", a \"text\" or a \"check\""},
        {R"([{"step": "waitFor", "check": {"step": "look", "until": 9}, "seconds": 0}])",
         "step 1 (waitFor): the check look did not pass within 0 s: look 1 of 9"},
        {R"([{"step": "waitFor", "check": {"step": "look"}, "text": "Unpairing"}])",
         "step 1 (waitFor): \"check\" stands alone beside \"seconds\""},
        {R"([{"step": "waitFor", "check": "look"}])", "step 1 (waitFor): \"check\" must be a step object"},
        {R"([{"step": "waitFor", "check": {"step": "waitFor", "text": "Unpairing"}}])",
         "step 1 (waitFor): \"check\" cannot wait itself"},
    };
    // A check that passes at its third look; each look adds to the report, and only the passing one stays.
    int looks = 0;
    KQSessionSteps::registerStep("look", "looks again until \"until\" looks were taken", [&](const KQDictionary& arguments) -> std::optional<std::string> {
        const int64_t until = arguments.get("until").isNumber() ? arguments.get("until").integerValue() : 3;
        KQSessionSteps::appendToReport("look " + std::to_string(++looks) + "\n");
        if (looks < until) return "look " + std::to_string(looks) + " of " + std::to_string(until);
        return std::nullopt;
    });
    auto checked = UXSession::play(R"([{"step": "waitFor", "check": {"step": "look"}, "seconds": 5}, {"step": "report"}])");
    EXPECT_TRUE(checked.succeeded) << checked.error;
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(checked.report.substr(0, checked.report.find("# report")), "look 3\n");
    for (const auto& b : bad) {
        looks = 0;
        auto outcome = UXSession::play(b.script);
        EXPECT_FALSE(outcome.succeeded) << b.script;
        EXPECT_EQ(outcome.error, b.error);
    }
    KQSessionSteps::registerStep("look", "looks again until \"until\" looks were taken", [](const KQDictionary&) { return std::optional<std::string>("gone"); });
}

TEST_F(UXMenuControllerTests, SessionStepsTapAnAlertActionATabByTitleAndGoBack)
{
    auto recorder = std::make_shared<Recorder>();
    UXTestDriver::launch(recorder);
    auto tabs = UXTabBarController::init();
    auto first = UXNavigationController::initWithRootViewController(UXViewController::init());
    first->pushViewControllerAnimated(UXViewController::init(), false);
    auto pushed = UXViewController::init();
    auto second = UXNavigationController::initWithRootViewController(UXViewController::init());
    second->pushViewControllerAnimated(pushed, false);
    tabs->setViewControllers({first, second}, {UXTabBarItem::initWithTitleImage("Watch", nullptr),
                                               UXTabBarItem::initWithTitleImage("Gallery", nullptr)});
    window_->setRootViewController(tabs);
    window_->makeKeyAndVisible();
    std::vector<std::string> tapped;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle("Trouble", std::nullopt,
                                                                                  UXAlertControllerStyle::Alert);
    for (const char* title : {"Try Again", "Reset"})
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(title, UXAlertActionStyle::Default,
                                                                    [&tapped, title](UXAlertAction&) { tapped.push_back(title); }));
    tabs->presentViewControllerAnimatedCompletion(alert, false, nullptr);
    auto outcome = UXSession::play(
        R"([{"step": "alertAction", "title": "Reset"}, {"step": "tab", "title": "Gallery"}, {"step": "back"}])");
    ASSERT_TRUE(outcome.succeeded) << outcome.error;
    EXPECT_EQ(tapped, std::vector<std::string>{"Reset"});
    EXPECT_EQ(tabs->selectedViewController(), second);
    EXPECT_EQ(second->viewControllers().size(), 1u) << "back pops the shown tab's stack";
    EXPECT_EQ(first->viewControllers().size(), 2u) << "a hidden tab's stack stays";
    // A navigation controller shown at its root inside another has the outer one's back button.
    second->pushViewControllerAnimated(UXNavigationController::initWithRootViewController(UXViewController::init()), false);
    auto nestedBack = UXSession::play(R"([{"step": "back"}])");
    ASSERT_TRUE(nestedBack.succeeded) << nestedBack.error;
    EXPECT_EQ(second->viewControllers().size(), 1u) << "the inner one leaves the outer stack";
    struct Bad {
        const char* script;
        const char* error;
    };
    const Bad bad[] = {
        {R"([{"step": "alertAction", "title": "Reset"}])", "step 1 (alertAction): no alert is shown"},
        {R"([{"step": "tab", "title": "Faces"}])", "step 1 (tab): there is no tab \"Faces\""},
        {R"([{"step": "back"}])", "step 1 (back): the shown navigation controller is at its root"},
    };
    for (const auto& b : bad) {
        auto failed = UXSession::play(b.script);
        EXPECT_FALSE(failed.succeeded);
        EXPECT_EQ(failed.error, b.error);
    }
}
