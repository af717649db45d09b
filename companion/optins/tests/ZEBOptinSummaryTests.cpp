/*
 * Checks the summary page that stands in for several opt-in pages, and the page that asks about
 * installing apps. The summary tests follow it from the decision to run, through the choice of
 * text and the styling of its bullets, to the work its OK button does. That decision reads live
 * settings unless a snapshot is held, and both are shared outside any page object, so the fixture
 * resets them before each test. The app tests need a setup flow on screen, because the choice ends
 * up as a flag on its setup controller.
 */
#include <gtest/gtest.h>

#include "companion/optins/ZEBLocationOptinViewController.h"
#include "companion/optins/ZEBTocksetAppsChoiceViewController.h"
#include "companion/optins/ZEBUnifiedOptinFYIViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/location/KQLocation.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/settingskit/XKTAboutDetailViewController.h"

namespace {

class ZEBOptinSummaryTests : public ZEBOptinTest {
protected:
    // The base fixture is set up first, then location is switched off and any snapshot dropped, so
    // each test starts from live state with location giving no reason to run.
    void SetUp() override {
        ZEBOptinTest::SetUp();
        KQLocationTesting::setLocationServicesEnabled(false);
        ZEBOptinFYIController::clearState();
    }
    static void allowDiagnostics(bool allowed) {
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowDiagnosticSubmission, allowed ? 1 : 0);
    }
};

TEST_F(ZEBOptinSummaryTests, RunsWhenASummarisedPageWantsItAndKeepsASnapshotUntilCleared) {
    EXPECT_FALSE(ZEBUnifiedOptinFYIViewController::controllerNeedsToRun());
    EXPECT_TRUE(log().contains("Use Fresh State -> Doesn't Want Unified FYI Pane"));
    allowDiagnostics(true);
    EXPECT_TRUE(ZEBUnifiedOptinFYIViewController::controllerNeedsToRun());
    // Taken while diagnostics are allowed, so the answer stays yes after they are disallowed.
    // Clearing it returns to the live settings, which by then say no.
    ZEBOptinFYIController::snapshotState();
    allowDiagnostics(false);
    EXPECT_TRUE(ZEBOptinFYIController::wantsUnifiedFYIPane());
    EXPECT_TRUE(log().contains("Use Snapshot State -> Wants Unified FYI Pane"));
    ZEBOptinFYIController::clearState();
    EXPECT_FALSE(ZEBOptinFYIController::wantsUnifiedFYIPane());
    KQLocationTesting::setLocationServicesEnabled(true);
    EXPECT_TRUE(ZEBOptinFYIController::wantsUnifiedFYIPane()) << "the location page wants it too";
    const std::string description = ZEBOptinFYIController::unifiedFYIDescription();
    // At this point location is on and diagnostics are disallowed, so the two pages report
    // opposite answers although both can take part in the summary.
    EXPECT_NE(description.find("\n#### ZEBLocationOptinViewController -> (Conforms to Protocol: YES) (Wants FYI: YES) "
                               "(Has Work: YES)"),
              std::string::npos);
    EXPECT_NE(description.find("\n#### ZEBDiagnosticsOptinViewController -> (Conforms to Protocol: YES) (Wants FYI: NO) "
                               "(Has Work: NO)"),
              std::string::npos);
}

TEST_F(ZEBOptinSummaryTests, TheDetailKeyFollowsTheRegionAndTheCellularWatch) {
    LocalizableZQStringKeySetVariantForTesting("UNIFIED_FYI_DETAIL_DICTATION_ONLY-v4_WIFI",
                                               "UNIFIED_FYI_DETAIL_DICTATION_ONLY-v4_WLAN");
    struct Case {
        bool mossleaf, cellular;
        std::string key;
        bool runs;
    };
    // Cellular adds a suffix by itself, while the region flag counts only together with cellular:
    // the second row gives the same key as the first. Only the row with both flags makes the page
    // run.
    for (const Case& c : std::vector<Case>{
             {false, false, "UNIFIED_FYI_DETAIL_DICTATION_ONLY-v4_WLAN", false},
             {true, false, "UNIFIED_FYI_DETAIL_DICTATION_ONLY-v4_WLAN", false},
             {false, true, "UNIFIED_FYI_DETAIL_DICTATION_ONLY-v4_WLAN-CELLULAR", false},
             {true, true, "UNIFIED_FYI_DETAIL_DICTATION_ONLY-v4_WLAN-ZQ-CELLULAR", true}}) {
        SCOPED_TRACE(c.key);
        XTSetMossleafCapableForTesting(c.mossleaf);
        registry->setCapabilities(watch, c.cellular ? std::set<std::string>{ZEBCapabilityCellularPlans}
                                                    : std::set<std::string>{});
        // Lets the capability change settle before the key is read.
        runUntilIdle();
        EXPECT_EQ(ZEBUnifiedOptinFYIViewController::detailKey(), c.key);
        EXPECT_EQ(ZEBUnifiedOptinFYIViewController::controllerNeedsToRun(), c.runs);
    }
}

TEST_F(ZEBOptinSummaryTests, FoundBulletsAreBoldAtTheirFirstOccurrenceOnly) {
    auto page = show<ZEBUnifiedOptinFYIViewController>();
    EXPECT_EQ(page->style(), 96u);
    auto detail = page->detailAtrributedString();
    ASSERT_TRUE(detail);
    const std::string& text = detail->string();
    // A search that may not start later than position 0 can only match there, so this is a test
    // for the prefix.
    ASSERT_EQ(text.rfind("Your watch uses", 0), 0u);
    // A bullet is recognised by its font size, not its weight. A position without a font counts as
    // not bold.
    auto bold = [&](size_t at) {
        auto font = detail->attributesAtIndex(at).font;
        return font && font->pointSize() == ZEBUnifiedOptinFYIViewController::kBulletFontSize;
    };
    // The phrase has 17 characters, so first + 16 is its last letter and first + 17 the first
    // character after it. The text has to contain the phrase twice, or the check that later
    // occurrences stay plain would have nothing to look at.
    const size_t first = text.find("Location Services"), second = text.find("Location Services", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_TRUE(bold(first));
    EXPECT_TRUE(bold(first + 16));
    EXPECT_FALSE(bold(first + 17));
    EXPECT_FALSE(bold(second));
    EXPECT_TRUE(bold(text.find("Analytics")));
    EXPECT_FALSE(bold(0));
    ASSERT_TRUE(page->detailLabel()->attributedText());
    EXPECT_TRUE(page->detailLabel()->attributedText()->isEqual(*detail)) << "the kit shows the styled text";
}

// Without the assistant in the phone's language the summary stands in for the dictation page, so it must name it.
TEST_F(ZEBOptinSummaryTests, TheDictationOnlyTextNamesDictationInBold) {
    for (bool cellular : {false, true}) {
        SCOPED_TRACE(cellular);
        registry->setCapabilities(watch, cellular ? std::set<std::string>{ZEBCapabilityCellularPlans} : std::set<std::string>{});
        runUntilIdle();
        // Confirms that the dictation text is really the one in use, with or without cellular,
        // before its wording is checked.
        ASSERT_NE(ZEBUnifiedOptinFYIViewController::detailKey().find("DICTATION_ONLY"), std::string::npos);
        auto detail = show<ZEBUnifiedOptinFYIViewController>()->detailAtrributedString();
        ASSERT_TRUE(detail);
        const size_t at = detail->string().find("Dictation");
        ASSERT_NE(at, std::string::npos) << detail->string();
        auto font = detail->attributesAtIndex(at).font;
        EXPECT_TRUE(font && font->pointSize() == ZEBUnifiedOptinFYIViewController::kBulletFontSize);
    }
}

TEST_F(ZEBOptinSummaryTests, OkDoesTheSkippedPagesWorkThenFinishes) {
    // Off comes before on because nothing in the loop resets the bundle's authorization: the round
    // that grants it has to be last.
    for (bool locationOn : {false, true}) {
        SCOPED_TRACE(locationOn);
        engine->calls.clear();
        KQLocationTesting::setLocationServicesEnabled(locationOn);
        auto page = show<ZEBUnifiedOptinFYIViewController>();
        // Runs inside the done call, so it shows that the grant is already made when the page
        // finishes. With location off, OK finishes too but grants nothing.
        engine->onDone = [&] {
            EXPECT_EQ(KQLocationManager::authorizationStatusForBundle(ZEBWatchFacesLocationBundle),
                      locationOn ? KQAuthorizationStatus::AuthorizedWhenInUse : KQAuthorizationStatus::NotDetermined);
        };
        page->okayButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    }
}

class ZEBAppsChoiceTests : public ZEBOptinTest {
protected:
    void SetUp() override {
        ZEBOptinTest::SetUp();
        // Presents the setup flow so that a setup controller exists; the tests read the install
        // flag from it.
        app->presentSetupFlowWithModeAnimated(1, false);
        runUntilIdle();
        ASSERT_TRUE(app->setupController());
        device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(watch);
    }
    VXPairedDeviceRegistry::DeviceRef device;
};

// Where the choice goes and what acts on it: ZEBSetupChoicesTests.
TEST_F(ZEBAppsChoiceTests, EitherChoiceSetsTheEngineFlagAndMoreOptionsLeavesIt) {
    struct Case {
        std::string button;
        bool engineFlag;
        std::string log;
    };
    // The flag is not reset between rows, so the row that turns it on comes last. The more-options
    // row has to finish the page without touching the flag, and it expects no log line.
    for (const Case& c : std::vector<Case>{
             {"more", false, ""},
             {"decline", false, "User Selected to Manually Install Existing Apps Later."},
             {"accept", true, "User Selected to Install All Existing Apps."}}) {
        SCOPED_TRACE(c.button);
        engine->calls.clear();
        auto page = show<ZEBTocksetAppsChoiceViewController>();
        EXPECT_EQ(page->style(), 74u);
        // Any name other than more or decline selects the suggested button.
        auto button = c.button == "more"      ? page->moreOptionsButton()
                      : c.button == "decline" ? page->alternateChoiceButton()
                                              : page->suggestedChoiceButton();
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
        EXPECT_EQ(app->setupController()->installedAllApps(), c.engineFlag);
        if (!c.log.empty()) {
            EXPECT_TRUE(log().contains(c.log));
            // Expected with the value 1 after declining as well as accepting: the two answers
            // differ in the engine flag, not in this setting.
            EXPECT_TRUE(log().contains("setAlwaysInstall:1 forNewDevice:"));
        }
    }
}

TEST_F(ZEBAppsChoiceTests, ARestoredWatchSkipsAndAMigratingWatchGetsTheUpgradeText) {
    EXPECT_TRUE(ZEBTocksetAppsChoiceViewController::controllerNeedsToRun());
    auto page = show<ZEBTocksetAppsChoiceViewController>();
    EXPECT_EQ(page->titleString(), "Install Available Apps");
    EXPECT_EQ(page->detailTitleString(), "Which Apps Are Installed?");
    EXPECT_EQ(page->detailString(),
              "Apps on your Telvar that have a watch version can be installed on your Orvane Watch now, or you can choose them one "
              "by one later.");
    registry->setCapabilities(watch, {XKTAppMigrationCapabilityKey});
    runUntilIdle();
    // Shows a new page, which has to pick up the migration capability; only the detail text is
    // expected to change.
    EXPECT_EQ(show<ZEBTocksetAppsChoiceViewController>()->detailString(),
              "Apps on your Telvar that have a watch version can be installed on your Orvane Watch now. Some can be installed only "
              "after your watch is updated.");
    // Set last, because from here on the page no longer wants to run. The device serves as both
    // device arguments.
    ZEBBackupManager::sharedBackupManager()->_setRestoreSource(nullptr, device, device);
    // Asks through the class object and the method's name rather than by the direct call used at
    // the top, so the answer has to be reachable that way too.
    EXPECT_FALSE(KQClassHooks::performClassSelector(ZEBTocksetAppsChoiceViewController::kqClass(), "controllerNeedsToRun")
                     .boolValue());
}

}  // namespace
