/*
 * Exercises the opt-in pages for location, workout routes, diagnostics and device locating: when
 * they ask to run, and where the user's answer ends up. System state is set through testing hooks
 * and settings, and the class-level answers are then read by direct call or by selector name.
 * Answers are given through buttons, alert actions or the fixture's helper, after which the tests
 * look at the stored authorisation or setting, the watch's messages and the engine's calls. The
 * locating tests also need an account, a watch capability and a running setup flow, which their
 * fixture prepares.
 */
#include <gtest/gtest.h>

#include "companion/optins/ZEBDiagnosticsOptinViewController.h"
#include "companion/optins/ZEBLocationOptinViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/devicefinding/SKWPManager.h"
#include "platform/location/KQLocation.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/settingskit/XKTAboutDetailViewController.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/ui/UXTestDriver.h"

namespace {

// Goes through the class hooks by name, so a selector that isn't registered for the class shows up
// here as well as a wrong answer.
bool classAnswer(const KQClass* cls, const char* selector) {
    return KQClassHooks::performClassSelector(cls, selector).boolValue();
}

class ZEBLocationPagesTests : public ZEBOptinTest {
protected:
    // No list is stored as an empty value, which is a different case from a list that lacks
    // "location".
    void setParentalCapabilities(std::optional<KQArray> names) {
        KQPreferences::sharedInstance()->setValueForKey(ZEBParentalControlsDomain, ZEBParentalControlsCapabilitiesKey,
                                                        names ? KQValue(*names) : KQValue());
    }
};

TEST_F(ZEBLocationPagesTests, RestrictionsWithLocationAmongParentalCapabilitiesSuppressBothPages) {
    // Given here so that the route page's answer below depends on the restriction alone; without
    // the capability it wouldn't run in any case.
    registry->setCapabilities(watch, {ZEBCapabilityWorkoutRoute});
    // Both halves are needed: restrictions switched on, and "location" in the list. The first case
    // has only the list entry, the second only the switch, and the third a list that names
    // something else.
    struct Case {
        bool restrictions;
        std::optional<KQArray> capabilities;
        bool restricted;
    };
    for (const Case& c : std::vector<Case>{{false, KQArray{"location"}, false},
                                           {true, std::nullopt, false},
                                           {true, KQArray{"camera"}, false},
                                           {true, KQArray{"camera", "location"}, true}}) {
        // 99 stands for a missing list in the trace, as no list here is that long.
        SCOPED_TRACE(testing::Message() << c.restrictions << " " << (c.capabilities ? c.capabilities->size() : 99));
        XTRestrictionsPasscodeController::_setSettingEnabledForTesting(c.restrictions);
        setParentalCapabilities(c.capabilities);
        EXPECT_EQ(ZEBLocationOptinViewController::locationRestricted(), c.restricted);
        // The two pages want opposite things. The location page runs while location is off, the
        // route page only while it is on, so the route page is asked after the switch has been
        // turned back on.
        KQLocationTesting::setLocationServicesEnabled(false);
        EXPECT_EQ(classAnswer(ZEBLocationOptinViewController::kqClass(), "controllerNeedsToRun"), !c.restricted);
        KQLocationTesting::setLocationServicesEnabled(true);
        EXPECT_FALSE(classAnswer(ZEBLocationOptinViewController::kqClass(), "controllerNeedsToRun"))
            << "location already on: the summary answers for the page";
        EXPECT_TRUE(classAnswer(ZEBLocationOptinViewController::kqClass(), "wantsUnifiedFYI"));
        EXPECT_EQ(classAnswer(ZEBFitnessRouteOptinViewController::kqClass(), "controllerNeedsToRun"), !c.restricted);
    }
}

TEST_F(ZEBLocationPagesTests, TheSkippedPageAuthorisesOnlyAnUndeterminedWatchFacesBundle) {
    KQLocationTesting::setLocationServicesEnabled(true);
    // Location is already on, so the page itself wouldn't be shown; this hook does the page's work
    // in its place, here moving an undetermined bundle to when-in-use.
    KQClassHooks::performClassSelector(ZEBLocationOptinViewController::kqClass(), "doWorkForSkippedPane");
    EXPECT_EQ(KQLocationManager::authorizationStatusForBundle(ZEBWatchFacesLocationBundle),
              KQAuthorizationStatus::AuthorizedWhenInUse);
    // With a denial in place, even an accepted opt-in on the page must leave it alone.
    KQLocationManager::setAuthorizationStatusByTypeForBundle(KQAuthorizationStatus::Denied, ZEBWatchFacesLocationBundle);
    auto page = show<ZEBLocationOptinViewController>();
    page->applyConfirmedOptin(true);
    EXPECT_EQ(KQLocationManager::authorizationStatusForBundle(ZEBWatchFacesLocationBundle), KQAuthorizationStatus::Denied)
        << "a decision already made stays";
    EXPECT_EQ(page->style(), 86u);
}

TEST_F(ZEBLocationPagesTests, TheRoutePageAsksWhileLocationIsOnAndTheRouteIsNotYetAuthorised) {
    KQLocationTesting::setLocationServicesEnabled(true);
    // Location is on but the watch has no capabilities yet, so the missing capability is what
    // stops the page. Adding it is the only change before the next call, which answers true.
    EXPECT_FALSE(ZEBFitnessRouteOptinViewController::controllerNeedsToRun());
    EXPECT_TRUE(log().contains("Paired Watch does not have capability"));
    registry->setCapabilities(watch, {ZEBCapabilityWorkoutRoute});
    EXPECT_TRUE(ZEBFitnessRouteOptinViewController::controllerNeedsToRun());
    EXPECT_TRUE(log().contains("locationServicesEnabledOnPhone: "));
    struct Case {
        bool accept;
        KQAuthorizationStatus status;
        bool runsAgain;
    };
    // Only an authorised route stops the page from asking again; a denial doesn't. The second case
    // starts from the authorisation given in the first, so declining has to overwrite it, unlike
    // the watch faces bundle, where an existing decision stays.
    for (const Case& c : std::vector<Case>{{true, KQAuthorizationStatus::AuthorizedWhenInUse, false},
                                           {false, KQAuthorizationStatus::Denied, true}}) {
        engine->calls.clear();
        auto page = show<ZEBFitnessRouteOptinViewController>();
        EXPECT_EQ(page->style(), 70u);
        EXPECT_FALSE(page->learnMoreButton());
        (c.accept ? page->suggestedChoiceButton() : page->alternateChoiceButton())
            ->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        EXPECT_EQ(KQLocationManager::authorizationStatusForBundle(ZEBWatchWorkoutLocationBundle), c.status);
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
        EXPECT_EQ(ZEBFitnessRouteOptinViewController::controllerNeedsToRun(), c.runsAgain);
    }
    // After the declined case the page would run again, so switching location off is what turns
    // the answer to false.
    KQLocationTesting::setLocationServicesEnabled(false);
    EXPECT_FALSE(ZEBFitnessRouteOptinViewController::controllerNeedsToRun());
}

class ZEBDiagnosticsPagesTests : public ZEBOptinTest {};

TEST_F(ZEBDiagnosticsPagesTests, AnExplicitYesGivesWayToTheSummaryAndALockedSettingSuppresses) {
    const char* setting = KQDeviceManagementSettingAllowDiagnosticSubmission;
    // Only 1, an explicit yes, hands over to the summary. With 0 or 2 the page asks, so an earlier
    // refusal is put to the user again.
    for (auto [value, runs] : std::vector<std::pair<int32_t, bool>>{{0, true}, {1, false}, {2, true}}) {
        SCOPED_TRACE(value);
        KQDeviceTesting::setRestriction(setting, value);
        EXPECT_EQ(classAnswer(ZEBDiagnosticsOptinViewController::kqClass(), "controllerNeedsToRun"), runs);
        EXPECT_EQ(classAnswer(ZEBDiagnosticsOptinViewController::kqClass(), "wantsUnifiedFYI"), value == 1);
        // Locking is tried with every one of the three values and suppresses the page each time.
        // It is undone at the end of the pass so that the next value starts unlocked.
        KQDeviceTesting::setSettingLockedDown(setting, true);
        EXPECT_FALSE(ZEBDiagnosticsOptinViewController::controllerNeedsToRun());
        KQDeviceTesting::setSettingLockedDown(setting, false);
    }
}

TEST_F(ZEBDiagnosticsPagesTests, TheChoiceGoesToTheProfileThenTheWatchThenDone) {
    for (bool choice : {false, true}) {
        SCOPED_TRACE(choice);
        engine->calls.clear();
        std::vector<std::string> order;
        // Fires when the profile changes and notes how many choices the watch has been told by
        // then. If that number equals `before`, the watch hadn't been told yet: with none sent
        // earlier the entry ends in 0, and it would end in 1 had the watch come first.
        auto token = KQNotificationCenter::defaultCenter().addObserverForName(
            KQDeviceManagementEffectiveSettingsChangedNotification, nullptr, nullptr, [&](const KQNotification&) {
                order.push_back("profile, watch told " + std::to_string(watchChoices().size()));
            });
        const size_t before = watchChoices().size();
        auto page = show<ZEBDiagnosticsOptinViewController>();
        engine->onDone = [&] { order.push_back("done"); };
        // The helper's own fatal assertions would only leave the helper; this wrapper makes them
        // end the test too.
        ASSERT_NO_FATAL_FAILURE(choose(page, choice));
        // The observer writes to `order`, which lives for one pass only, so it has to be removed
        // before the pass ends.
        KQNotificationCenter::defaultCenter().removeObserver(token);
        // The whole list is compared, so a second settings notification, or a done that comes too
        // early, would fail as well.
        EXPECT_EQ(order, (std::vector<std::string>{"profile, watch told " + std::to_string(before), "done"}));
        EXPECT_EQ(watchChoices().back(), choice ? "diagnosticsChoice 1" : "diagnosticsChoice 0");
        EXPECT_EQ(KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(
                      KQDeviceManagementSettingAllowDiagnosticSubmission),
                  choice ? KQRestrictionValue::Allowed : KQRestrictionValue::Forbidden);
    }
}

class ZEBLocatingPageTests : public ZEBOptinTest {
protected:
    void SetUp() override {
        ZEBOptinTest::SetUp();
        // Starts from an empty record, because the accepting test counts the calls made.
        SKWPTesting::reset();
        SKWPTesting::setState(0);
        account = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "user@example.org");
        account->setProvisionedForDataclass(ATAccountDataclassDeviceLocator, true);
        ATAccountStore::defaultStore()->addAccount(account);
        registry->setCapabilities(watch, {ZEBCapabilitySeekwell});
        // The signed-in flag lives on the setup controller, which exists only once the flow has
        // been presented and the queue has run.
        app->presentSetupFlowWithModeAnimated(1, false);
        runUntilIdle();
        // Stops the setup before a null controller is used; after a fatal failure here the test
        // body isn't run.
        ASSERT_TRUE(app->setupController());
        app->setupController()->setHasSignedInToNimbrel(true);
    }
    // Kept so that a test can switch the provisioning on the account that was added to the store.
    std::shared_ptr<ATAccount> account;
};

TEST_F(ZEBLocatingPageTests, RunsOnlyWhenEveryConditionHolds) {
    EXPECT_TRUE(ZEBLOCTOptinViewController::controllerNeedsToRun());
    EXPECT_TRUE(log().contains("ZEBLOCTOptinViewController needs to run"));
    EXPECT_TRUE(log().contains("hasPrimaryAccount: (1); isProvisioned: (1)"));
    // Each function breaks its condition when given true and restores it when given false.
    // Restoring matters, since only then does the next one fail alone; the page must be ready to
    // run again after every round, which proves that the restoring worked.
    const std::vector<std::pair<std::string, std::function<void(bool)>>> conditions{
        {"not signed in this setup", [&](bool off) { app->setupController()->setHasSignedInToNimbrel(!off); }},
        {"not provisioned", [&](bool off) { account->setProvisionedForDataclass(ATAccountDataclassDeviceLocator, !off); }},
        {"watch cannot be found",
         [&](bool off) { registry->setCapabilities(watch, off ? std::set<std::string>{} : std::set<std::string>{ZEBCapabilitySeekwell}); }},
        {"locating already on", [&](bool off) { SKWPTesting::setState(off ? 1 : 0); }},
    };
    for (const auto& [name, fail] : conditions) {
        SCOPED_TRACE(name);
        fail(true);
        runUntilIdle();
        EXPECT_FALSE(ZEBLOCTOptinViewController::controllerNeedsToRun());
        fail(false);
        runUntilIdle();
        EXPECT_TRUE(ZEBLOCTOptinViewController::controllerNeedsToRun());
    }
    EXPECT_FALSE(classAnswer(ZEBLOCTOptinViewController::kqClass(), "wantsUnifiedFYI"));
}

TEST_F(ZEBLocatingPageTests, AcceptingTurnsLocatingOnAndDecliningChangesNothing) {
    // Declining comes first because the calls add up over both passes: none has been made after
    // the first, one after the second. The other way round, the declining pass would still count
    // the earlier one.
    for (bool choice : {false, true}) {
        SCOPED_TRACE(choice);
        engine->calls.clear();
        auto page = show<ZEBLOCTOptinViewController>();
        if (choice) {
            page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
            // The button alone changes nothing yet; a confirmation follows, in which action 1 goes
            // ahead and action 0 cancels.
            auto alert = alertOver(page);
            ASSERT_TRUE(alert);
            ASSERT_EQ(alert->actions().size(), 2u);
            ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, alert->actions()[1]->title()));
        } else {
            page->alternateChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        }
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
        size_t enables = 0;
        for (const auto& call : SKWPTesting::calls()) enables += call.starts_with("enable ");
        EXPECT_EQ(enables, choice ? 1u : 0u);
    }
    EXPECT_TRUE(log().contains("Enabling SKWP for Companion."));
}

// Accepting turns locating on, so both variants must ask exactly that, and the about page must be words.
TEST_F(ZEBLocatingPageTests, BothVariantsAskToTurnLocatingOnAndExplainItInWords) {
    for (bool watchCanBeFound : {true, false}) {
        SCOPED_TRACE(watchCanBeFound);
        // Without the capability the page wouldn't ask to run, but it can still be shown directly,
        // and it then has to word itself without the watch.
        registry->setCapabilities(watch, watchCanBeFound ? std::set<std::string>{ZEBCapabilitySeekwell} : std::set<std::string>{});
        runUntilIdle();
        auto page = show<ZEBLOCTOptinViewController>();
        ASSERT_EQ(page->supportsSeekwellWatch(), watchCanBeFound);
        EXPECT_EQ(page->titleString(), "Turn On Seekwell");
        EXPECT_EQ(page->suggestedButtonTitle(), "Turn On Seekwell");
        EXPECT_EQ(page->alternateButtonTitle(), "Not Now");
        EXPECT_NE(page->detailString()->find("Seekwell is off"), std::string::npos);
        // The watch is mentioned exactly when it can be found; the rest of the wording checked
        // above is shared by both variants.
        EXPECT_EQ(page->detailString()->find("Orvane Watch") != std::string::npos, watchCanBeFound);
        page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        auto alert = alertOver(page);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Turn On Seekwell?");
        // Cancelling leaves the page in place, so its link to the explanation can be tried next.
        ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, alert->actions()[0]->title()));  // cancel

        page->learnMoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        auto about = std::dynamic_pointer_cast<XKTAboutDetailViewController>(page->presentedViewController());
        ASSERT_TRUE(about);
        EXPECT_EQ(about->titleString(), watchCanBeFound ? "About Seekwell and Your Watch" : "About Seekwell");
        ASSERT_EQ(about->paragraphs().size(), 2u);
        const std::vector<std::pair<std::string, std::string>> expected{
            {"Finding Your Devices", "With Seekwell on"}, {"Locking a Lost Device", "If a device is lost"}};
        // Headers are compared in full and the texts only by their opening words, so the rest of a
        // paragraph can change without touching this test.
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(about->paragraphs()[i].get(XKTAboutTextViewParagraphHeaderKey).stringValue(), expected[i].first);
            EXPECT_TRUE(about->paragraphs()[i].get(XKTAboutTextViewParagraphTextKey).stringValue().starts_with(expected[i].second));
        }
        about->dismissViewControllerAnimatedCompletion(false, nullptr);
        runUntilIdle();
    }
}

}  // namespace
