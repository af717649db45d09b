/*
 * Drives the general settings list and the privacy pane against a simulated watch, and checks the
 * rows they offer, the values they store and the requests they send. A test usually starts the
 * watch, opens a pane, changes a default, a registry property or a testing hook, and then reads
 * the pane or opens a new one. Preferences, user defaults and device management are shared
 * instances, so a step that changes one puts it back when a later step depends on the ordinary
 * state. Results that arrive late are checked after runUntilIdle or runUntilQuiet.
 */
#include <gtest/gtest.h>

#include "companion/settings/general/ZEBGeneralSettingsController.h"
#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/diagnostics/KQDiagnosticReports.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRGatewayManager.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/motion/KQMotionTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJHeartSettings.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/ui/UXScreen.h"

namespace {

// Adds two helpers to the list-test base. The watch has to be started by the test itself, before
// open().
class ZEBGeneralSettingsTests : public ZEBSettingsListTestBase {
protected:
    // Asking for the specifiers once builds the rows, so the returned pane is ready for lookups by
    // identifier. Every call makes a new controller, which is why a test that changes a setting
    // calls open() again to see the rows the new state gives.
    std::shared_ptr<ZEBGeneralSettingsController> open() {
        auto pane = ZEBGeneralSettingsController::init();
        pane->specifiers();
        return pane;
    }
    // Stores the flag in the app's own domain and synchronizes it, so a pane opened afterwards
    // finds it. Call it before open().
    static void allowLogs() {
        KQPreferences::sharedInstance()->setValueForKey("com.orvane.Zizazi", "allowLogCollection", true);
        KQPreferences::sharedInstance()->synchronize("com.orvane.Zizazi");
    }
};

// Walks one watch through a series of states, each differing from the ordinary one in a single
// respect, and rebuilds the list for each. The order matters, because each block relies on the
// previous one having undone its change.
TEST_F(ZEBGeneralSettingsTests, RowsFollowTheSimulatorDefaultRestrictionsAndLogFlag) {
    startWatch();
    auto plain = open()->specifiers();
    for (const char* id : {"SOFTWARE_UPDATE_LINK", "[AIRPLANE_AND_DND_GROUP_ID]", "AIRPLANE_MODE_ID", "DO_NOT_DISTURB_ID", "USAGE_LINK",
                           "PROFILES", "RESET", "BUTTON_CHORD_CELL_ID", "[BUTTON_CHORD_GROUP_ID]"})
        EXPECT_TRUE(has(plain, id)) << id;
    EXPECT_FALSE(has(plain, "LOGS_CELL_ID")) << "neither the flag nor the developer bundle";

    // The simulator default trims the list rather than emptying it: the seven rows below go, while
    // the background updating row stays.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "SuppressUIForSim");
    auto sim = open()->specifiers();
    for (const char* id : {"SOFTWARE_UPDATE_LINK", "[AIRPLANE_AND_DND_GROUP_ID]", "AIRPLANE_MODE_ID", "DO_NOT_DISTURB_ID", "USAGE_LINK",
                           "PROFILES", "RESET"})
        EXPECT_FALSE(has(sim, id)) << id;
    EXPECT_TRUE(has(sim, "BACKGROUND_APP_UPDATING_CELL_ID"));
    // Storing an empty value withdraws the default, so the restriction below is tested against the
    // ordinary list.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(), "SuppressUIForSim");

    // A screenshot restriction has to take away the group as well as its row, otherwise an empty
    // section would be left in the list.
    KQDeviceManagement::sharedConnection()->setBoolValueForSetting(false, ZEBScreenshotSetting);
    auto restricted = open()->specifiers();
    EXPECT_FALSE(has(restricted, "BUTTON_CHORD_CELL_ID"));
    EXPECT_FALSE(has(restricted, "[BUTTON_CHORD_GROUP_ID]"));
    // The restriction is lifted here because the next block looks up the button chord row and
    // needs it to exist.
    KQDeviceManagement::sharedConnection()->setBoolValueForSetting(true, ZEBScreenshotSetting);

    // Nothing has been stored for the switch yet, so its value is the default: off on an ordinary
    // watch, and on once the registry marks the watch as an internal install.
    auto pane = open();
    EXPECT_FALSE(pane->valueForSpecifier(pane->specifierForID("BUTTON_CHORD_CELL_ID")).boolValue());
    registry->setProperty(*watch->pairingID(), VXDevicePropertyIsInternalInstall, true);
    runUntilIdle();
    auto internal = open();
    EXPECT_TRUE(internal->valueForSpecifier(internal->specifierForID("BUTTON_CHORD_CELL_ID")).boolValue()) << "on by default on an internal watch";
    // Emptying the journal first makes the count of one below stand for the switch's own write,
    // with nothing recorded earlier mixed in.
    QEJManager::clearJournal();
    internal->setPreferenceValueSpecifier(false, internal->specifierForID("BUTTON_CHORD_CELL_ID"));
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys, (std::vector<std::string>{"ScreenshotButtonChordEnabled"}));

    // The directory is created empty and no log flag is stored, so the bundle's presence at this
    // path is enough by itself to bring the logs row.
    ASSERT_TRUE(KQFileManager::defaultManager()->createDirectoryAtPath(
        pathUnderRoot("/Developer/Library/PreferenceBundles/Developer Settings.bundle"), true, {}));
    EXPECT_TRUE(has(open()->specifiers(), "LOGS_CELL_ID")) << "the developer settings bundle allows log collection";
    // The flag and the bundle combine as an "or": false from the flag with the bundle present
    // still gives the row, so a stored NO is no veto.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.Zizazi", "allowLogCollection", false);
    EXPECT_TRUE(has(open()->specifiers(), "LOGS_CELL_ID")) << "a stored NO leaves the answer to the developer bundle";
    KQPreferences::sharedInstance()->removeValueForKey("com.orvane.Zizazi", "allowLogCollection");
    // With both the flag and the bundle gone, the last check rests on the flag that allowLogs()
    // writes and on nothing else.
    ASSERT_TRUE(KQFileManager::defaultManager()->removeItemAtPath(pathUnderRoot("/Developer")));

    allowLogs();
    EXPECT_TRUE(has(open()->specifiers(), "LOGS_CELL_ID"));
}

// Two yes-or-no facts give four footers. Telephony adds "and cellular" to the sensor that is
// turned off, and wheelchair use replaces "walking and running workouts" with "wheelchair
// workouts".
TEST_F(ZEBGeneralSettingsTests, ThePowerSavingFooterFollowsTelephonyAndWheelchairUse) {
    installLibraryBundles();
    struct Case {
        bool telephony;
        bool wheelchair;
        const char* words;
    };
    for (const Case& c : {Case{true, true, "Turn off the heart rate sensor and cellular during wheelchair workouts to save power. Calorie estimates may be less accurate."},
                          Case{true, false, "Turn off the heart rate sensor and cellular during walking and running workouts to save power. Calorie estimates may be less accurate."},
                          Case{false, true, "Turn off the heart rate sensor during wheelchair workouts to save power. Calorie estimates may be less accurate."},
                          Case{false, false, "Turn off the heart rate sensor during walking and running workouts to save power. Calorie estimates may be less accurate."}}) {
        // Telephony is a capability handed over when the watch starts, so it can only vary by
        // starting a new watch on each pass.
        std::set<std::string> capabilities;
        if (c.telephony) capabilities.insert(ZEBPowerSavingTelephonyCapability);
        startWatch(capabilities);
        // The pane is opened before the wheelchair setting changes, so the footer read below shows
        // that an open pane keeps up, not just that a new one starts out right.
        auto pane = open();
        // The cases alternate, so each one is a change the pane hears of and rebuilds on.
        XJHealthStoreTesting::setWheelchairUse(c.wheelchair);
        // The change reaches the pane while the queue drains. The specifier is looked up after
        // that, since a rebuild may have replaced the earlier one.
        runUntilIdle();
        EXPECT_EQ(pane->specifierForID("ENABLE_POWER_SAVING_MODE_ID")->propertyForKey(XTFooterTextGroupKey).stringValue(), c.words);
        // Both are released before the next pass, so the next startWatch begins without the
        // previous watch and its capabilities.
        watch.reset();
        registry.reset();
    }
}

// Follows three taps on the logs row: one whose dump fails, one made while that dump is still
// running, and one that succeeds. Every tap also asks for diagnostic reports, whatever happens to
// the dump.
TEST_F(ZEBGeneralSettingsTests, OneLogDumpAtATimeItsFailureNoticeAndReportsOneByOne) {
    startWatch();
    allowLogs();
    // Four reports are one more than a tap collects, so the absence of r1 from the collected list
    // shows the limit of three, and the order shows newest first.
    KQDiagnosticReportsTesting::setDeviceReports({"r1", "r2", "r3", "r4"});
    // Arms a failure for a single dump, so it has to come before the first tap. The dump at the
    // end of the test succeeds without further setup.
    QDRLogDumpTesting::failNextDump();
    auto pane = open();
    // The row is disabled even though no specifier is passed, so the pane must find the row by
    // itself instead of relying on the argument.
    pane->dumpLogs(nullptr);
    EXPECT_TRUE(pane->logsAreDumping());
    EXPECT_FALSE(pane->specifierForID("LOGS_CELL_ID")->isEnabled()) << "disabled while dumping";
    pane->dumpLogs(nullptr);
    EXPECT_EQ(QDRLogDumpTesting::dumpCount(), 1) << "a second tap starts no second dump";
    // Lets the failed dump, its alert and the queue of report collections all finish before
    // anything is read.
    runUntilQuiet();
    EXPECT_FALSE(pane->logsAreDumping());
    EXPECT_TRUE(pane->specifierForID("LOGS_CELL_ID")->isEnabled());
    auto alerts = KQUserAlertTesting::alerts();
    // Stops the test here if the alert is missing, because the next two lines index into the list.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].header, "Log Collection Failed");
    EXPECT_EQ(alerts[0].defaultButtonTitle, "OK");
    // Both taps asked for reports: the three newest each time, one at a time.
    EXPECT_EQ(KQDiagnosticReportsTesting::collected(), (std::vector<std::string>{"r4", "r3", "r2", "r4", "r3", "r2"}));

    // The list of alerts accumulates over the test, so a size that stays at one means the
    // successful dump added none.
    pane->dumpLogs(nullptr);
    runUntilQuiet();
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 1u) << "a good dump shows nothing";
}

// The pane fetches the setting from the kit asynchronously but writes it at once, and the test
// checks both directions.
TEST_F(ZEBGeneralSettingsTests, TheAutoInstallSwitchWaitsForTheKitAndWritesThroughIt) {
    startWatch();
    auto connection = KQAppConduitDeviceConnection::sharedDeviceConnection();
    // The kit holds YES before the pane exists, so the NO read first can only mean that the answer
    // has not arrived yet.
    connection->setAlwaysInstallForDevice(true, watch);
    auto pane = ZEBGeneralSettingsController::init();
    EXPECT_FALSE(pane->automaticDownloadsEnabled(nullptr).boolValue()) << "NO until the kit answers";
    runUntilIdle();
    EXPECT_TRUE(pane->automaticDownloadsEnabled(nullptr).boolValue());
    int posted = 0;
    // The observer captures the counter by reference, so it is removed at the end of the test,
    // before the counter goes out of scope.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(ZEBAlwaysInstallSettingChangedNotification, nullptr, nullptr,
                                                                         [&](const KQNotification&) { ++posted; });
    // No idle run follows the write: the kit's new value and exactly one notification must both be
    // there when the setter returns.
    pane->setAutomaticDownloadsEnabledSpecifier(false, nullptr);
    EXPECT_FALSE(connection->alwaysInstallForDevice(watch));
    EXPECT_EQ(posted, 1);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

// Translations put the link anywhere in the header, in any script: the run
// tinted is the link's last occurrence, case aside, and nothing else.
TEST_F(ZEBGeneralSettingsTests, ThePrivacyHeaderLinksTheLastOccurrenceInAnyScript) {
    // The link is given as the translation spells it, while "linked" is the text as it stands in
    // the header, which may differ in case. "after" is everything that follows the link.
    struct Case {
        std::string description, link, linked, after;
    };
    // In the French header the first occurrence matches the link letter for letter and the last
    // differs by a capital, yet the last is the one linked. The Chinese text has no spaces around
    // the link. The emoji takes four UTF-8 bytes but two UTF-16 units, so a range counted in the
    // wrong unit would cut the text in the wrong place.
    const Case cases[] = {
        {"Les r\u00E9glages de confidentialit\u00E9 s'appliquent \u00E0 la montre. Modifiez-les dans R\u00E9glages de confidentialit\u00E9.",
         "r\u00E9glages de confidentialit\u00E9", "R\u00E9glages de confidentialit\u00E9", "."},
        {"\u624B\u8868\u4F7F\u7528\u624B\u673A\u7684\u9690\u79C1\u8BBE\u7F6E\u3002\u8BF7\u5728\u9690\u79C1\u8BBE\u7F6E\u4E2D\u66F4\u6539\u3002",
         "\u9690\u79C1\u8BBE\u7F6E", "\u9690\u79C1\u8BBE\u7F6E", "\u4E2D\u66F4\u6539\u3002"},
        {"\U0001F512 Privacy applies to the watch. Change it in \U0001F512 Privacy now.", "\U0001F512 privacy",
         "\U0001F512 Privacy", " now."},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each case gets a bundle at a path of its own, so the strings of one case are not
        // mistaken for those of another.
        const std::string app = root() + "/Header" + std::to_string(i) + ".app";
        ASSERT_TRUE(KQFileManager::defaultManager()->createDirectoryAtPath(app + "/en.lang", true, {}));
        ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{KQBundleIdentifierKey, "com.orvane.Zizazi"}}), app + "/Bundle.plist"));
        ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"SHARED_SETTINGS_DESCRIPTION", cases[i].description},
                                                        {"PRIVACY_SETTINGS", cases[i].link}}),
                                   app + "/en.lang/Privacy.strings"));
        // The header takes its texts from the main bundle, so the bundle has to be in place before
        // the view is created.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(app));
        auto text = ZEBPrivacyHeaderView::initWithFrame({})->_attributedDetailString();
        const auto runs = text->runs();
        // Three runs mean text before the link, the link, and text after it. The assertion also
        // guards the indexing of runs 1 and 2 below.
        ASSERT_EQ(runs.size(), 3u) << cases[i].description;
        EXPECT_TRUE(runs[1].attributes.foregroundColor->isEqual(*XKTZizaziTintColor()));
        EXPECT_EQ(text->substringWithRange(runs[1].range), cases[i].linked);
        EXPECT_EQ(text->substringWithRange(runs[2].range), cases[i].after);
    }
}

// The privacy switches are where their readers look: the heart and workout settings ask whether heart rate is
// on, and a restored backup moves both from the watch's domain.
TEST_F(ZEBGeneralSettingsTests, ThePrivacySwitchesAreWhereTheHeartWorkoutAndBackupReadersLook) {
    startWatch();
    auto pane = ZEBPrivacyController::init();
    pane->specifiers();
    // The switches are flipped through the table's real cells, so the wiring from row to cell to
    // stored value is exercised along with the setters.
    auto table = pane->table();
    EXPECT_TRUE(XJHeartSettingsUtilities::isHeartRateEnabled()) << "on until turned off";
    for (const char* id : {"HEART_RATE_ENABLED_ID", "FITNESS_TRACKING_ENABLED_ID"}) {
        auto path = pane->indexPathForSpecifier(pane->specifierForID(id));
        ASSERT_TRUE(path) << id;
        // The cast gives null for a cell of another class, so both the cell and its switch are
        // checked before the switch is used.
        auto cell = kq::as<XTControlTableCell>(table->cellForRowAtIndexPath(*path));
        ASSERT_TRUE(cell && cell->switchControl()) << id;
        UXTestDriver::toggleSwitch(*cell->switchControl());
    }
    EXPECT_FALSE(XJHeartSettingsUtilities::isHeartRateEnabled());
    EXPECT_FALSE(KVUIIsHeartRateEnabled());
    // A separate accessor reads the watch's domain, after a synchronize. Comparing with
    // KQValue(false) requires a NO that is really stored, where a plain boolean read could take a
    // missing value for one.
    auto watchDomain = QEJDomainAccessor::initWithDomainPairedDevice(kXJFitnessPrivacyPreferencesDomain, watch);
    ASSERT_TRUE(watchDomain);
    watchDomain->synchronize();
    EXPECT_EQ(watchDomain->objectForKey(kXJFitnessPrivacyKeyEnableHeartRate), KQValue(false));
    EXPECT_EQ(watchDomain->objectForKey(kXJFitnessPrivacyKeyEnableFitnessTracking), KQValue(false));
}

// Takes the privacy pane from its rows through the header's text, colours and layout to its two
// actions, the link and the calibration reset.
TEST_F(ZEBGeneralSettingsTests, PrivacyHeaderFootersLinkAndLayout) {
    startWatch();
    auto pane = ZEBPrivacyController::init();
    auto rows = pane->specifiers();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]->name(), "Privacy Settings");
    EXPECT_EQ(rows[0]->propertyForKey(XTHeaderCellClassGroupKey).stringValue(), "ZEBPrivacyHeaderView");
    auto header = rows[0]->propertyForKey(XTHeaderViewKey).objectAs<ZEBPrivacyHeaderView>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->controller(), pane);
    // Checks both directions at once: the two switch groups must have a footer text, and no other
    // row may have one.
    for (const auto& row : rows) {
        const bool footed = row->identifier() == "HEART_RATE_ENABLED_GROUP_ID" || row->identifier() == "FITNESS_TRACKING_ENABLED_GROUP_ID";
        EXPECT_EQ(row->propertyForKey(XTFooterTextGroupKey).isString(), footed) << row->identifier();
    }
    EXPECT_FALSE(pane->_footerTextForGroupID("CALIBRATION_GROUP_ID"));

    auto text = header->_attributedDetailString();
    const std::string& all = text->string();
    const size_t last = all.rfind("Privacy Settings");
    ASSERT_NE(last, std::string::npos);
    ASSERT_LT(all.find("privacy settings"), last) << "the fixture has an earlier, lower-case occurrence";
    // The link is recognised by where its run starts. That run must be exactly 16 characters long,
    // the size of "Privacy Settings", and every other run must have a colour that is not the tint.
    for (const auto& run : text->runs()) {
        const bool linked = run.range.location == last;
        ASSERT_TRUE(run.attributes.foregroundColor);
        EXPECT_EQ(run.attributes.foregroundColor->isEqual(*XKTZizaziTintColor()), linked) << run.range.location;
        if (linked) { EXPECT_EQ(run.range.length, std::string("Privacy Settings").size()); }
    }
    // With darker system colours the link takes the higher-contrast tint, and the shown text follows the change.
    auto linkColour = [&] {
        // Reads the text held by the label, not a freshly built string, so a label that was not
        // refreshed after the colour change would be caught.
        for (const auto& run : header->detailLabel()->attributedText()->runs())
            if (run.range.location == last) return run.attributes.foregroundColor;
        // An empty colour means that no run starts at the link. The assertion before the first
        // comparison catches that case.
        return UXColorRef{};
    };
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(true);
    const auto darker = header->accessibilityHigherContrastTintColorForColor(XKTZizaziTintColor());
    // If the two tints were equal, the comparisons that follow would hold even if the link never
    // changed colour.
    ASSERT_FALSE(darker->isEqual(*XKTZizaziTintColor()));
    ASSERT_TRUE(linkColour());
    EXPECT_TRUE(linkColour()->isEqual(*darker));
    // The accessibility setting reaches beyond this view, so it is switched back, which also
    // checks that the link returns to the ordinary tint.
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(false);
    EXPECT_TRUE(linkColour()->isEqual(*XKTZizaziTintColor()));

    // The label keeps 15 points free on both sides of the screen. Its width follows the main
    // screen and not the 320 passed below: a screen 375 points wide gives 345.
    const double width = UXScreen::mainScreen()->bounds().size.width - 30;
    const double height = header->preferredHeightForWidth(320);
    EXPECT_EQ(header->detailLabel()->frame().origin.x, 15);
    EXPECT_EQ(header->detailLabel()->frame().origin.y, 23);
    EXPECT_EQ(header->detailLabel()->frame().size.width, width);
    // For example, a label 40 points high starting at 23 ends at 63, and the header must then be
    // 75 high.
    EXPECT_EQ(height, header->detailLabel()->frame().maxY() + 12) << "the whole label inside the header, 12 points under it";
    EXPECT_GT(header->detailLabel()->frame().size.height, 0);

    ASSERT_TRUE(header->recognizer());
    pane->showSettingsPrivacyPane();
    EXPECT_EQ(KQSensitiveURLOpener::openedURLs(), (std::vector<std::string>{"settingshost:root=Privacy"}));
    // Taking the controller away must remove the gesture from the header and from its label, so a
    // later tap has no pane to call.
    header->setController(nullptr);
    EXPECT_FALSE(header->recognizer());
    EXPECT_TRUE(header->detailLabel()->gestureRecognizers().empty());

    // The first reset is refused and does not count, the second goes through, so the total is one.
    KQMotionTesting::failNextCalibrationReset();
    pane->resetMotionCalibrationConfirmed(nullptr);
    pane->resetMotionCalibrationConfirmed(nullptr);
    EXPECT_EQ(KQMotionTesting::calibrationResetCount(), 1) << "a refused reset is only logged";
}

}  // namespace
