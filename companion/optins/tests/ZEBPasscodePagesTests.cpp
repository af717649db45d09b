#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "companion/optins/ZEBPasscodePages.h"
#include "companion/optins/ZEBUnlockPages.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQClassTesting.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/ZEBSetupPageViewController.h"
#include "platform/ui/UXAutomationManager.h"

namespace {

// Stands in for the health choice page, which the no-passcode link names.
class HealthChoiceStandIn : public UXViewController, public XKTPathmateController {
    KQ_CLASS(HealthChoiceStandIn, UXViewController)
};

}  // namespace

KQ_REGISTER_CLASS(HealthChoiceStandIn)

namespace {

bool classAnswer(const KQClass* cls, const char* selector) {
    return KQClassHooks::performClassSelector(cls, selector).boolValue();
}

void restrict(std::optional<int32_t> required, std::optional<int32_t> alphanumeric, std::optional<int32_t> minimum) {
    const std::pair<const char*, std::optional<int32_t>> features[] = {
        {KQDeviceManagementFeaturePasscodeRequired, required},
        {KQDeviceManagementFeatureAlphanumericPasscodeRequired, alphanumeric},
        {KQDeviceManagementFeatureMinimumPasscodeLength, minimum}};
    for (const auto& [feature, value] : features)
        if (value)
            KQDeviceTesting::setRestriction(feature, *value);
        else
            KQDeviceTesting::clearRestriction(feature);
}

class ZEBPasscodePagesTests : public ZEBOptinTest {
protected:
    void TearDown() override {
        XKTSetScreenClass(std::nullopt);
        ZEBOptinTest::TearDown();
    }
    void postCompletion() {
        KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziDidCompletePasscodeCreationNotification);
        runUntilIdle();
    }
    KQClassTesting::ScopedClassName healthChoice{"ZEBHealthChoiceViewController", HealthChoiceStandIn::kqClass()};
};

TEST_F(ZEBPasscodePagesTests, RestrictionsDecideWhichPagesRunTheirStylesAndWhoSendsTheRestrictions) {
    struct Case {
        const char* name;
        std::optional<int32_t> required, alphanumeric, minimum;
        bool choiceRuns, longRuns, longMandatory, unlockMandatory;
        uint64_t choiceStyle;
        size_t longSends;
    };
    for (const Case& c : std::vector<Case>{
             {"no restriction", std::nullopt, std::nullopt, std::nullopt, true, true, false, false, 90, 0},
             {"passcode required", 1, 0, std::nullopt, true, true, false, false, 82, 0},
             {"passcode explicitly not required", 2, 2, std::nullopt, true, true, false, false, 90, 0},
             {"minimum length 4", 0, 0, 4, true, true, false, false, 90, 0},
             {"minimum length 5", 0, 0, 5, false, true, true, false, 90, 1},
             {"alphanumeric required", 0, 1, std::nullopt, false, false, false, true, 90, 0},
             {"alphanumeric required, length 5", 1, 1, 5, false, false, true, true, 82, 1}}) {
        SCOPED_TRACE(c.name);
        restrict(c.required, c.alphanumeric, c.minimum);
        EXPECT_EQ(classAnswer(ZEBPasscodeChoiceViewController::kqClass(), "controllerNeedsToRun"), c.choiceRuns);
        EXPECT_EQ(classAnswer(ZEBPasscodeAdvancedViewController::kqClass(), "controllerNeedsToRun"), c.longRuns);
        EXPECT_EQ(classAnswer(ZEBPasscodeAdvancedViewController::kqClass(), "isMandatory"), c.longMandatory);
        EXPECT_EQ(classAnswer(ZEBUnlockConfirmationViewController::kqClass(), "isMandatory"), c.unlockMandatory);
        const size_t before = restrictionsSent();
        EXPECT_EQ(ZEBPasscodeChoiceViewController::init()->style(), c.choiceStyle);
        EXPECT_EQ(restrictionsSent(), before + 1) << "the choice page always sends them";
        EXPECT_EQ(ZEBPasscodeAdvancedViewController::init()->style(), 66u);
        EXPECT_EQ(restrictionsSent(), before + 1 + c.longSends);
    }
}

TEST_F(ZEBPasscodePagesTests, TheRestrictionsTheWatchIsSentAreTheProfilesNow) {
    restrict(1, 2, 6);
    auto link = app->zizaziController();
    link->sendTrovikPasscodeRestrictions();
    EXPECT_EQ(link->requests().back(), "passcodeRestrictions");
}

TEST_F(ZEBPasscodePagesTests, EachButtonNamesItsNextPage) {
    auto choice = show<ZEBPasscodeChoiceViewController>();
    EXPECT_EQ(choice->titleString(), ZEBOptinString("PASSCODE_OPTIONS_TITLE"));
    EXPECT_TRUE(choice->wantsLightenBlendedScreen() && choice->legacyButtonStyles());
    for (const auto& button : {choice->suggestedChoiceButton(), choice->alternateChoiceButton(), choice->learnMoreButton()}) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    }
    auto longPage = show<ZEBPasscodeAdvancedViewController>();
    EXPECT_FALSE(longPage->alternateChoiceButton());
    EXPECT_TRUE(longPage->answersRemoveFromNavHierarchy());
    longPage->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"done ZEBPasscodeCreateViewController",
                                                       "done ZEBPasscodeAdvancedViewController", "done HealthChoiceStandIn",
                                                       "done ZEBPasscodeCreateComplexViewController"}));
}

TEST_F(ZEBPasscodePagesTests, TheArtworkTakesTheV4SuffixFromVersion4) {
    for (const auto& [version, suffix] : {std::pair{"3.1", ""}, std::pair{"4.0", "-v4"}}) {
        registry->setSystemVersion(watch, version);
        runUntilIdle();
        EXPECT_EQ(ZEBPasscodeChoiceViewController::init()->imageResource(), ZEBDeviceAssetPath(std::string("Screen-Passcode") + suffix));
        EXPECT_EQ(ZEBPasscodeAdvancedViewController::init()->imageResource(),
                  ZEBDeviceAssetPath(std::string("Screen-LongPasscode") + suffix));
    }
}

TEST_F(ZEBPasscodePagesTests, AWaitingPageFinishesOnceToTheUnlockPageOnlyForAPhonePasscodeAndAWatchWithoutAutolock) {
    struct Case {
        bool complex, phonePasscode, autolock;
        std::string done;
    };
    for (const Case& c : std::vector<Case>{{false, true, false, "done ZEBUnlockPlaceholderViewController"},
                                           {false, true, true, "done"},
                                           {false, false, false, "done"},
                                           {true, true, false, "done ZEBUnlockPlaceholderViewController"},
                                           {true, false, true, "done"}}) {
        SCOPED_TRACE(testing::Message() << c.complex << c.phonePasscode << c.autolock);
        engine->calls.clear();
        KQDeviceTesting::setPasscodeSet(c.phonePasscode);
        registry->setCapabilities(watch, c.autolock ? std::set<std::string>{ZEBCapabilityAutolock} : std::set<std::string>{});
        runUntilIdle();
        std::shared_ptr<ZEBPasscodeCreateViewController> page;
        if (c.complex)
            page = show<ZEBPasscodeCreateComplexViewController>();
        else
            page = show<ZEBPasscodeCreateViewController>();
        EXPECT_FALSE(page->controllerAllowsNavigatingBackTo().value_or(true));
        postCompletion();
        EXPECT_TRUE(engine->calls.empty()) << "not on screen yet";
        page->viewWillAppear(false);
        page->viewWillDisappear(false);
        postCompletion();
        EXPECT_TRUE(engine->calls.empty()) << "gone from the screen";
        page->viewWillAppear(false);
        KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziDidCompletePasscodeCreationNotification);
        KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziDidCompletePasscodeCreationNotification);
        runUntilIdle();
        postCompletion();
        EXPECT_EQ(engine->calls, std::vector<std::string>{c.done});
        EXPECT_FALSE(page->isObservingCompletion());
        EXPECT_EQ(page->navigationItem()->backBarButtonItem() == nullptr, c.done != "done");
    }
}

TEST_F(ZEBPasscodePagesTests, TheCompletionFromAnotherThreadFinishesOnTheMainQueue) {
    auto page = show<ZEBPasscodeCreateViewController>();
    page->viewWillAppear(false);
    bool onMain = false;
    engine->onDone = [&] { onMain = KQQueue::main()->isCurrent(); };
    std::atomic<bool> posted = false;
    KQQueue::global()->async([&] {
        KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziDidCompletePasscodeCreationNotification);
        posted = true;
    });
    while (!posted) runUntilIdle();
    runUntilIdle();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_TRUE(onMain);
}

TEST_F(ZEBPasscodePagesTests, TheInstructionSitsCentredAt255WithTheTextOfItsKind) {
    auto simple = show<ZEBPasscodeCreateViewController>();
    auto complex = show<ZEBPasscodeCreateComplexViewController>();
    EXPECT_EQ(simple->titleString(), ZEBOptinString("PASSCODE_CREATING_TITLE"));
    EXPECT_EQ(simple->navigationItem()->title(), "");
    EXPECT_EQ(simple->instructionLabel()->text(), "Enter a four-digit passcode on your Orvane Watch.");
    EXPECT_EQ(complex->instructionLabel()->text(), "Enter a long passcode on your Orvane Watch.");
    const GRRect frame = simple->instructionLabel()->frame();
    EXPECT_EQ(frame.minY(), 255);
    EXPECT_LE(frame.size.width, 375 - 90);
    EXPECT_NEAR(frame.midX(), 375 / 2.0, 1);
    EXPECT_EQ(simple->instructionLabel()->numberOfLines(), 0);
}

TEST_F(ZEBPasscodePagesTests, TheWaitingPagesTitleStandsLowerOnTheTallScreens) {
    const double plainTitleY = [] {
        auto page = ZEBSetupPageViewController::init();
        page->setTitleString(ZEBOptinString("PASSCODE_CREATING_TITLE"));
        page->view()->setFrame({0, 0, 375, 667});
        page->viewDidLayoutSubviews();
        return page->titleLabel()->frame().y();
    }();
    const std::pair<XKTScreenClass, double> insets[] = {{XKTScreenClass::Compact, 0}, {XKTScreenClass::Regular, 0},
                                                        {XKTScreenClass::Plus, 0},    {XKTScreenClass::Tall, 20},
                                                        {XKTScreenClass::TallPlus, 20}};
    for (const auto& [screenClass, inset] : insets) {
        SCOPED_TRACE(int(screenClass));
        XKTSetScreenClass(screenClass);
        EXPECT_EQ(show<ZEBPasscodeCreateViewController>()->titleLabel()->frame().y(), plainTitleY + inset);
        EXPECT_EQ(show<ZEBPasscodeCreateComplexViewController>()->titleLabel()->frame().y(), plainTitleY + inset);
    }
}

TEST_F(ZEBPasscodePagesTests, BackOffersToStartOverAndCancelKeepsThePageWaiting) {
    auto page = show<ZEBPasscodeCreateViewController>();
    page->viewWillAppear(false);
    auto back = page->navigationItem()->backBarButtonItem();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), ZEBOptinString("BACK"));
    back->_tap();
    auto alert = alertOver(page);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>("Start Over?"));
    EXPECT_TRUE(log().contains("User Backed Out Past a Set Passcode: Present Option to Reset Pathmate"));
    alert->_tapActionTitled("Continue Pairing");
    runUntilIdle();
    EXPECT_TRUE(log().contains("User Did Not Reset Pathmate."));
    EXPECT_TRUE(page->isObservingCompletion());
    EXPECT_FALSE(log().contains("resetSetupFlowAnimated: called with event: 20"));
    page->back();
    alertOver(page)->_tapActionTitled("Start Over");
    runUntilIdle();
    EXPECT_TRUE(log().contains("User Reset Pathmate!"));
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 20"));
}

TEST_F(ZEBPasscodePagesTests, AutomationActionsExistOnlyUnderAutomationAndSkipTheTests) {
    auto automation = UXAutomationManager::sharedManager();
    const std::string path = "ZEBPasscodeCreateViewController:DefaultView";
    auto page = show<ZEBPasscodeCreateViewController>();
    KQDeviceTesting::setPasscodeSet(false);
    page->viewDidAppear(false);
    EXPECT_TRUE(automation->actionNamesForViewPath(path).empty());
    automation->setAutomatedTesting(true);
    page->viewDidAppear(false);
    automation->setAutomatedTesting(false);
    EXPECT_EQ(automation->actionNamesForViewPath(path).size(), 4u);
    ASSERT_TRUE(automation->performActionFromViewPath(QDRZizaziPlaceholderButton, path));
    runUntilIdle();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done ZEBUnlockPlaceholderViewController"})
        << "no phone passcode, yet the unlock page";
    EXPECT_TRUE(log().contains("########### "));
}

}  // namespace
