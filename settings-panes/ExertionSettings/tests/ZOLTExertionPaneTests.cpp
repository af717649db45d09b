/*
 * Drives the exertion settings pane and the pages it opens against test stores, checking both what
 * the user sees and what is written, pushed or reported. One fixture sets up a watch, bundles and
 * empty logs; a second builds on it to open a per-activity page and read its rows and events.
 * Library answers, health changes and notifications arrive through the run loop, so tests call
 * runUntilIdle between such a cause and its check. Stores and capabilities are mostly set before a
 * page is built, and a page already open is reloaded where its rows must catch up.
 */
#include <gtest/gtest.h>


#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJManager.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/media/XNMediaTesting.h"
#include "platform/stores/media/XNModelLibraryRequest.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"
#include "settings-panes/ExertionSettings/ZOLTExertionAppActivityTypeSettingsController.h"
#include "settings-panes/ExertionSettings/ZOLTExertionChoosers.h"
#include "settings-panes/ExertionSettings/ZOLTExertionSettingsController.h"
#include "settings-panes/ExertionSettings/ZOLTExertionShared.h"
#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDWorkoutMetricChangeEvent.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

using Names = std::vector<std::string>;

// A watch, the fitness framework's texts, and the pane's resources.
class ZOLTExertionPaneTest : public PaneTest {
protected:
    // The base set-up runs first, since the steps after it build on the base fixture. Emptying the
    // journal and the diagnostics matters because tests expect exact totals, such as one journal
    // entry after one selection.
    void SetUp() override {
        PaneTest::SetUp();
        QEJTesting::installWatchCopy();
        QEJManager::clearJournal();
        KQDiagnosticsTesting::reset();
        installLibrary(ZOLT_TEST_FITNESS_BUNDLE, KVUIBundlePath);
        installPane(ZOLT_TEST_EXERTION_RESOURCES, "com.orvane.ExertionSettings");
    }
    // Clears the diagnostics before the base fixture is taken down, the reverse of the set-up
    // order.
    void TearDown() override {
        KQDiagnosticsTesting::reset();
        PaneTest::TearDown();
    }
    using PaneTest::names;
    // Lists row names in row order, group rows included. The using declaration above is needed
    // because this overload would otherwise hide the base fixture's functions of the same name.
    static Names names(const std::vector<XTSpecifierRef>& rows) {
        Names out;
        for (const auto& row : rows) out.push_back(row->name());
        return out;
    }
    // Reads the watch's copy of the app's preference domain, not the phone's. A key that was never
    // written comes back nil, which is how a test tells "not written" from "written as false".
    KQValue onWatch(const std::string& key) { return QEJTesting::watchDomain(watch, kVLExertionAppPreferencesDomain).get(key); }
    void setCapabilities(std::set<std::string> capabilities) { registry->setCapabilities(watch, capabilities); }
};

// ---- Metric view, pace and music choosers ----

TEST_F(ZOLTExertionPaneTest, MetricViewDefaultsToMultipleAndSingleWritesAndPushesOnlyItsKey) {
    auto pane = ZOLTExertionSettingsController::init();
    // Opens the chooser through its row in the pane, so the link between the two is tested as
    // well.
    auto chooser = openFrom<ZOLTExertionMetricSettingViewController>(pane, "METRIC_VIEW_LABEL");
    ASSERT_TRUE(chooser);
    EXPECT_EQ(checked(*chooser, "METRIC_VIEW_GROUP_ID")->identifier(), "MULTIPLE_METRIC_ID");
    EXPECT_EQ(footer(*chooser, "METRIC_VIEW_GROUP_ID"), "Shows up to five metrics at once. Choose them for each workout below.");
    EXPECT_EQ(chooser->specifierForID("SINGLE_METRIC_ID")->name(), "Single Metric");
    EXPECT_TRUE(has(*chooser, "Workouts"));
    EXPECT_TRUE(has(*chooser, "Outdoor Walk"));
    EXPECT_EQ(chooser->specifierForID("Workouts")->propertyForKey(XTHeaderDetailTextGroupKey), KQValue("Metrics shown"));
    // The pane's row shows the current choice. It is read again after the selection below, on the
    // same pane object, to show that the text follows the stored value.
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID("METRIC_VIEW_LABEL")), KQValue("Multiple Metric"));

    ASSERT_TRUE(select(*chooser, chooser->specifierForID("SINGLE_METRIC_ID")));
    EXPECT_EQ(onWatch("ShowSimpleView"), KQValue(true));
    auto journal = QEJManager::journal();
    // Exactly one entry, holding one key: choosing a view must not push the app's other settings
    // along with it.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].domain, "com.orvane.veskalifestyle.exertionapp");
    EXPECT_EQ(journal[0].keys, Names{"ShowSimpleView"});
    // With a single metric there is nothing to choose per workout, so the "Workouts" group and its
    // activity rows are gone and only the group and the two choices remain.
    EXPECT_EQ(ids(*chooser), (Names{"METRIC_VIEW_GROUP_ID", "SINGLE_METRIC_ID", "MULTIPLE_METRIC_ID"}));
    EXPECT_EQ(checked(*chooser, "METRIC_VIEW_GROUP_ID")->identifier(), "SINGLE_METRIC_ID");
    EXPECT_EQ(footer(*chooser, "METRIC_VIEW_GROUP_ID"), "Shows one metric at a time; turn the crown to see the others.");
    EXPECT_EQ(pane->valueForSpecifier(pane->specifierForID("METRIC_VIEW_LABEL")), KQValue("Single Metric"));
}

// Keeps writing and pushing apart. The key stays nil on the watch, yet the journal already holds a
// push for it.
TEST_F(ZOLTExertionPaneTest, AnActivityRowWritesNothingButPushesBeforeThePerTypePageOpens) {
    auto chooser = ZOLTExertionMetricSettingViewController::init();
    auto navigation = UXNavigationController::initWithRootViewController(chooser);
    ASSERT_TRUE(select(*chooser, chooser->specifierForID("Outdoor Cycle")));
    EXPECT_TRUE(onWatch("ShowSimpleView").isNil());
    // Checked before the run loop turns, which proves that the push does not wait for the page to
    // open.
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys, Names{"ShowSimpleView"});
    // The per-type page is on top of the navigation stack only after this, so the checks on it
    // must stay below.
    runUntilIdle();
    auto page = kq::as<ZOLTExertionAppActivityTypeSettingsController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->workoutActivityType()->identifier(), 13u);
    EXPECT_EQ(page->navigationItem()->title(), "Outdoor Cycle");
}

TEST_F(ZOLTExertionPaneTest, WheelchairActivityTypesFollowTheSupportedOnes) {
    // Set before the chooser is made, so that the rows are built for a wheelchair user.
    KVUITesting::setWheelchairUser(true);
    auto chooser = ZOLTExertionMetricSettingViewController::init();
    auto rows = chooser->_activityTypeSpecifiers();
    // The first entry is the group row, so the activity rows start at index 1.
    Names expected{"Workouts"};
    // The expected names are built from the framework's own two lists, in the order the page must
    // keep: supported types first, then the wheelchair types. If a type is added to either list,
    // the test follows without an edit.
    for (const auto& list : {KVUIWorkoutActivityType::supportedActivityTypesWithIsWheelchairUser(true),
                             KVUIWorkoutActivityType::wheelchairActivityTypes()})
        for (const auto& type : list)
            expected.push_back(KVUILocalizedNameForActivityType(type->identifier(), type->swimmingLocationType(), type->isIndoor()));
    EXPECT_EQ(names(rows), expected);
    EXPECT_EQ(expected.back(), "Indoor Wheelchair Run Pace");
    // The count is used as a truth value: 0 passes, and one or more "Outdoor Walk" rows fail.
    EXPECT_FALSE(std::count(expected.begin(), expected.end(), "Outdoor Walk"));
    EXPECT_EQ(rows[1]->cellType(), XTCellType::LinkList);
    EXPECT_EQ(rows[1]->detailControllerClass(), ZOLTExertionAppActivityTypeSettingsController::kqClass());
}

TEST_F(ZOLTExertionPaneTest, PaceChooserStoresTheAverageChoiceAndPushesOnlyItsKey) {
    auto chooser = ZOLTExertionPaceSettingViewController::init();
    EXPECT_EQ(checked(*chooser, "PACE_VIEW_GROUP_ID")->identifier(), "CURRENT_PACE_ID");
    // Asked of the class and not of the chooser, so the text has to come from stored state. That
    // is why it can change to "Average Pace" below without a new page.
    EXPECT_EQ(ZOLTExertionPaceSettingViewController::selectedPaceViewString(), "Current Pace");
    ASSERT_TRUE(select(*chooser, chooser->specifierForID("AVERAGE_PACE_ID")));
    EXPECT_EQ(onWatch("ShowAveragePace"), KQValue(true));
    ASSERT_EQ(QEJManager::journal().size(), 1u);
    EXPECT_EQ(QEJManager::journal()[0].keys, Names{"ShowAveragePace"});
    EXPECT_EQ(checked(*chooser, "PACE_VIEW_GROUP_ID")->identifier(), "AVERAGE_PACE_ID");
    EXPECT_EQ(ZOLTExertionPaceSettingViewController::selectedPaceViewString(), "Average Pace");
}

TEST_F(ZOLTExertionPaneTest, MusicChooserListsPlaylistsNewestFirstAndFollowsOutsideChanges) {
    // The playlists are given out of order on purpose. Dates 100, 300 and 200 must come out as
    // 300, 200, 100, which gives the identifiers -9007199254740993, 42, 7. The long one is -(2^53
    // + 1), which a double cannot hold exactly, so an identifier that passed through floating
    // point anywhere would no longer match.
    XNMediaTesting::setPlaylists({{"Old", 7, KQDate::dateWithTimeIntervalSinceReferenceDate(100), ""},
                                  {"Newest", -9007199254740993, KQDate::dateWithTimeIntervalSinceReferenceDate(300), ""},
                                  {"Middle", 42, KQDate::dateWithTimeIntervalSinceReferenceDate(200), ""}});
    auto music = ZOLTExertionMusicViewController::init();
    music->loadViewIfNeeded();
    // The page is usable before the library has answered: the playlist group is there but has no
    // rows yet.
    EXPECT_EQ(ids(*music), (Names{"MUSIC_AUTOSTART_GROUP_ID", "NONE_AUTOSTART_ID", "MUSIC_PLAYLIST_GROUP_ID"}));
    runUntilIdle();
    EXPECT_EQ(ids(*music), (Names{"MUSIC_AUTOSTART_GROUP_ID", "NONE_AUTOSTART_ID", "MUSIC_PLAYLIST_GROUP_ID",
                                  "-9007199254740993", "42", "7"}));
    EXPECT_EQ(music->specifierForID("42")->name(), "Middle");
    // The row identifier is text, while the property keeps the 64-bit number. Both must carry the
    // same value, sign included.
    EXPECT_EQ(music->specifierForID("-9007199254740993")->propertyForKey(kPlaylistPropertyID),
              KQValue(int64_t(-9007199254740993)));
    auto request = XNMediaTesting::requests().at(0);
    EXPECT_EQ(request.itemKind, "playlist(19; entry(song(1)); options 0)");
    EXPECT_EQ(request.properties, Names{XNModelPropertyPlaylistName});
    // The false asks for descending order, so the library does the newest-first sorting by the
    // date added.
    EXPECT_EQ(request.sort, (std::vector<std::pair<std::string, bool>>{{XNModelPropertyPlaylistLibraryAddedDate, false}}));
    EXPECT_EQ(checked(*music, "MUSIC_AUTOSTART_GROUP_ID")->identifier(), "NONE_AUTOSTART_ID");

    ASSERT_TRUE(select(*music, music->specifierForID("42")));
    // One selection must record one choice; a second, repeated write would make this list longer.
    EXPECT_EQ(XNMediaTesting::workoutPlaylistChoices(), (std::vector<std::optional<int64_t>>{42}));
    EXPECT_EQ(checked(*music, "MUSIC_PLAYLIST_GROUP_ID")->identifier(), "42");
    EXPECT_EQ(ZOLTExertionMusicViewController::selectedMusicViewString(), "On");
    EXPECT_TRUE(log().contains("[workoutmusic] Set playlist persistent ID 42 to sync"));

    // Changed elsewhere: the notification moves the check, to a playlist or to "no music".
    XNMediaTesting::setWorkoutPlaylistID(7);
    KQKelpraCenter::sharedCenter().postNotification(kVLExertionAppPreferencesChangedNotification);
    runUntilIdle();
    EXPECT_EQ(checked(*music, "MUSIC_PLAYLIST_GROUP_ID")->identifier(), "7");
    // An empty optional means no music, so the check leaves the playlist group and returns to the
    // "none" row in the other group.
    XNMediaTesting::setWorkoutPlaylistID(std::nullopt);
    KQKelpraCenter::sharedCenter().postNotification(kVLExertionAppPreferencesChangedNotification);
    runUntilIdle();
    EXPECT_EQ(checked(*music, "MUSIC_AUTOSTART_GROUP_ID")->identifier(), "NONE_AUTOSTART_ID");
    // The two groups act as one choice. With "none" checked, the playlist group must have no
    // checked row, which the helper reports as null.
    EXPECT_TRUE(checked(*music, "MUSIC_PLAYLIST_GROUP_ID") == nullptr);
    EXPECT_EQ(ZOLTExertionMusicViewController::selectedMusicViewString(), "None");
}

TEST_F(ZOLTExertionPaneTest, MusicChooserWithAnEmptyOrFailingLibraryOffersOnlyNoMusic) {
    // Set before the view loads, because loading the view is what starts the library request.
    XNMediaTesting::setError(KQError::errorWithDomain("com.kq.media", 3));
    auto music = ZOLTExertionMusicViewController::init();
    music->loadViewIfNeeded();
    runUntilIdle();
    // A failed request leaves the same rows as an unanswered one, so the user can still choose no
    // music.
    EXPECT_EQ(ids(*music), (Names{"MUSIC_AUTOSTART_GROUP_ID", "NONE_AUTOSTART_ID", "MUSIC_PLAYLIST_GROUP_ID"}));
    EXPECT_TRUE(log().contains("[workoutmusic] XNModel request failed with error:"));
    // A page gone before the answer: the completion does nothing.
    auto gone = ZOLTExertionMusicViewController::init();
    gone->loadViewIfNeeded();
    // Drops the test's reference while the request is still open, then lets the answer arrive.
    // There is nothing to compare afterwards: the test passes if the completion copes with a page
    // that no longer exists.
    gone.reset();
    runUntilIdle();
}

// ---- The settings pane ----

struct GateCase {
    // Shown in failure messages through SCOPED_TRACE, to tell which case failed.
    const char* name;
    // The inputs of one case. Telephony, music and nfc become watch capabilities, wheelchair goes
    // to the health store, and gleven says whether the watch meets that system version.
    bool wheelchair, telephony, music, nfc, gleven;
    const char* powerFooter;
    // Expected result, not an input. In the table it is true just when wheelchair is false and
    // gleven is true.
    bool reminders;
};

TEST_F(ZOLTExertionPaneTest, GatesShapeTheRowsAndFooters) {
    // The power footer varies in two independent places: telephony adds "and cellular", and
    // wheelchair use replaces "walking and running" with "wheelchair". Music, NFC and the system
    // version leave it alone.
    const GateCase cases[] = {
        {"plain", false, false, false, false, true,
         "Turn off the heart rate sensor during walking and running workouts to save power. Calorie estimates may be less accurate.", true},
        {"wheelchair cellular", true, true, false, false, true,
         "Turn off the heart rate sensor and cellular during wheelchair workouts to save power. Calorie estimates may be less accurate.", false},
        {"cellular with music and NFC", false, true, true, true, true,
         "Turn off the heart rate sensor and cellular during walking and running workouts to save power. Calorie estimates may be less accurate.", true},
        {"before Gleven", false, false, true, false, false,
         "Turn off the heart rate sensor during walking and running workouts to save power. Calorie estimates may be less accurate.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a capability from an earlier case is not carried into this
        // set.
        std::set<std::string> capabilities;
        if (c.telephony) capabilities.insert(ZOLTTelephonyCapability);
        if (c.music) capabilities.insert(ZOLTWorkoutMusicAutostartCapability);
        if (c.nfc) capabilities.insert(ZOLTGymEquipmentNFCCapability);
        setCapabilities(capabilities);
        XJHealthStoreTesting::setWheelchairUse(c.wheelchair);
        KVUITesting::setMeetsMinimumOSVersionGleven(c.gleven);
        // Lets the health store's change arrive before the pane is built, so that the rows are
        // first made from this case's values.
        runUntilIdle();
        auto pane = ZOLTExertionSettingsController::init();
        EXPECT_EQ(footer(*pane, "POWER_SAVING_MODE_GROUP_ID"), c.powerFooter);
        // These four rows come and go together. A footer left without its switch would fail here,
        // and the message names the row.
        for (const char* id : {"AUTO_START_WORKOUT_NOTIFICATIONS_FOOTER", "AUTO_START_WORKOUT_NOTIFICATIONS_ENABLED_LABEL",
                               "END_REMINDERS_ENABLED_LABEL", "END_REMINDERS_ENABLED_FOOTER_ID"})
            EXPECT_EQ(has(*pane, id), c.reminders) << id;
        if (c.reminders) {
            EXPECT_EQ(footer(*pane, "END_REMINDERS_ENABLED_FOOTER_ID"),
                      "Get a reminder to end a workout when your watch notices you have stopped.");
        }
        EXPECT_EQ(has(*pane, "MUSIC_AUTOSTART_TITLE_ID"), c.music);
        EXPECT_EQ(has(*pane, "MUSIC_AUTOSTART_FOOTER_ID"), c.music);
        EXPECT_EQ(has(*pane, ZOLTNFCSwitchID), c.nfc);
        EXPECT_EQ(has(*pane, "NFC_ENABLED_FOOTER_ID"), c.nfc);
        // This group is present in each case; only its text grows by a sentence when the watch can
        // pair with gym equipment.
        EXPECT_EQ(footer(*pane, "AUTO_PAUSE_ENABLED_FOOTER_ID"),
                  c.nfc ? "Pause running workouts when you stop moving. Gym equipment pairs when you hold your watch near it."
                        : "Pause running workouts when you stop moving.");
        EXPECT_EQ(pane->navigationItem()->title(), "Workout");
        EXPECT_EQ(pane->applicationBundleIdentifier(), "com.orvane.ExertionSettings");
    }
    // No active watch: every capability answers no.
    registry->setActiveDevice(std::nullopt);
    auto pane = ZOLTExertionSettingsController::init();
    EXPECT_FALSE(has(*pane, ZOLTNFCSwitchID));
    EXPECT_FALSE(has(*pane, "MUSIC_AUTOSTART_TITLE_ID"));
}

TEST_F(ZOLTExertionPaneTest, TheNFCFooterLinksToTheAboutPageShownAsAFormSheet) {
    setCapabilities({ZOLTGymEquipmentNFCCapability});
    auto pane = ZOLTExertionSettingsController::init();
    auto group = pane->specifierForID("NFC_ENABLED_FOOTER_ID");
    // The link covers the second sentence only. The first sentence is 50 characters and a space
    // follows, so the link starts at 51, and "About Gym Equipment Pairing" is 27 characters long.
    std::string full = "Your watch can pair with compatible gym equipment. About Gym Equipment Pairing";
    EXPECT_EQ(group->propertyForKey(XTFooterHyperlinkViewTitleKey), KQValue(full));
    // The range is stored as text, location first and length second. A change to the wording of
    // either sentence changes these numbers.
    EXPECT_EQ(group->propertyForKey(XTFooterHyperlinkViewLinkRangeKey), KQValue("{51, 27}"));
    EXPECT_EQ(group->propertyForKey(XTFooterHyperlinkViewActionKey), KQValue("_openPrivacyLink"));
    // Footers are asked for by section, so the section is looked up from the switch row instead of
    // being fixed as a number that other rows could shift.
    auto section = pane->indexPathForSpecifier(pane->specifierForID(ZOLTNFCSwitchID))->section;
    auto view = kq::as<XTFooterHyperlinkView>(pane->tableViewViewForFooterInSection(*pane->table(), section));
    ASSERT_TRUE(view);
    // The view has turned the text form of the range back into numbers.
    EXPECT_EQ(view->linkRange(), (std::optional<std::pair<size_t, size_t>>{{51, 27}}));
    // Runs the action that the group names as a string, so a renamed method would show up here and
    // not at compile time.
    EXPECT_TRUE(view->_tapLink());

    auto sheet = kq::as<UXNavigationController>(pane->presentedViewController());
    ASSERT_TRUE(sheet);
    // The value for a form sheet.
    EXPECT_EQ(sheet->modalPresentationStyle(), 2);
    auto about = kq::as<ZOLTExertionAboutQuarnetController>(sheet->topViewController());
    ASSERT_TRUE(about);
    // The layout is worked out from the view's size, so the frame has to be set before
    // viewWillLayoutSubviews is called by hand. With a width of 320 and a margin of 16 on each
    // side, the label gets 320 - 32 = 288.
    about->view()->setFrame({0, 0, 320, 480});
    about->viewWillLayoutSubviews();
    EXPECT_EQ(about->descriptionLabel()->frame().origin.x, 16);
    EXPECT_EQ(about->descriptionLabel()->frame().size.width, 288);
    // The 32 is the same 16-point margin, once above the label and once below it.
    EXPECT_EQ(about->scrollView()->contentSize().height, about->descriptionLabel()->frame().size.height + 32);
    EXPECT_EQ(about->scrollView()->indicatorStyle(), UXScrollViewIndicatorStyle::White);
    EXPECT_EQ(about->navigationItem()->title(), "Gym Equipment");
    EXPECT_EQ(sheet->navigationBar()->barStyle(), 2);
    EXPECT_TRUE(UXColorEqual(sheet->navigationBar()->tintColor(), XKTZizaziTintColor()));
    // The bar's background is a drawn image of one point by one point, filled in a single
    // operation with the colour that the list pages use, so the sheet matches the pane behind it.
    auto background = sheet->navigationBar()->backgroundImageForBarMetrics(0);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->size(), (GRSize{1, 1}));
    ASSERT_EQ(background->operations().size(), 1u);
    EXPECT_EQ(background->operations()[0].path->bounds(), (GRRect{0, 0, 1, 1}));
    EXPECT_TRUE(UXColorEqual(background->operations()[0].color, XTListController::appearance().backgroundColor));
    // The right bar button closes the sheet; the dismissal is checked after the run loop has
    // turned.
    ASSERT_TRUE(UXTestDriver::tapBarButton(*about->navigationItem()->rightBarButtonItem()));
    runUntilIdle();
    EXPECT_FALSE(pane->presentedViewController());
}

TEST_F(ZOLTExertionPaneTest, CountedSettingsCountOnlyRealChangesAndEveryWriteGoesThrough) {
    setCapabilities({ZOLTGymEquipmentNFCCapability});
    auto pane = ZOLTExertionSettingsController::init();
    // Flips a row's switch through its table cell, as a user would, so the value passes through
    // the pane's setter. ASSERT_TRUE returns from the function it stands in, so here it leaves the
    // lambda only, and the lambda must return nothing.
    auto toggle = [&](const std::string& id) {
        auto cell = kq::as<XTControlTableCell>(pane->table()->cellForRowAtIndexPath(*pane->indexPathForSpecifier(pane->specifierForID(id))));
        ASSERT_TRUE(cell);
        UXTestDriver::toggleSwitch(*cell->switchControl());
    };
    toggle("AUTO_PAUSE_ENABLED_LABEL");
    // The counter's name ends in the new value: ".1" counts switching on, ".0" counts switching
    // off.
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.veskalifestyle.exertionapp.setting.EnableAutoPause.1"), 1);
    EXPECT_EQ(onWatch("EnableAutoPause"), KQValue(true));
    // The value the row already holds counts nothing, but is still written.
    pane->setPreferenceValueSpecifier(true, pane->specifierForID("AUTO_PAUSE_ENABLED_LABEL"));
    EXPECT_EQ(KQDiagnosticsTesting::counterValue("com.orvane.veskalifestyle.exertionapp.setting.EnableAutoPause.1"), 1);
    // Reminders start switched on, so the first toggle turns them off and is counted under ".0".
    toggle("END_REMINDERS_ENABLED_LABEL");
    EXPECT_EQ(KQDiagnosticsTesting::counterValue(
                  "com.orvane.veskalifestyle.exertionapp.setting.VLPredictedActivityEndEnableNotification.0"), 1);
    // Compares the number of counters before and after. The power saving and NFC switches must
    // write their values without adding a counter of their own.
    size_t counted = KQDiagnosticsTesting::counters().size();
    toggle("POWER_SAVING_MODE_ENABLED_LABEL");
    toggle(ZOLTNFCSwitchID);
    EXPECT_EQ(KQDiagnosticsTesting::counters().size(), counted);
    EXPECT_EQ(onWatch(kVLExertionAppKeyEnablePowerSavingMode), KQValue(true));
    // The NFC switch is stored in the connected-gym domain, not in the exertion app's domain that
    // onWatch reads.
    EXPECT_EQ(QEJTesting::watchDomain(watch, kXJConnectedGymPreferencesDomain).get(kXJConnectedGymPreferencesNFCAlwaysOn),
              KQValue(true));
}

TEST_F(ZOLTExertionPaneTest, NFCValueComesFromThePhoneDomainWithItsDefaultEntry) {
    auto pane = ZOLTExertionSettingsController::init();
    // With neither entry stored the answer is nil, not false. The row argument is null because the
    // getter does not need it.
    EXPECT_TRUE(pane->NFCAlwaysOn(nullptr).isNil());
    auto defaults = KQUserDefaults::initWithSuiteName(kXJConnectedGymPreferencesDomain);
    // The two keys form a fallback: the default entry alone gives false, and once the main entry
    // is set to true it wins, although the default is still false.
    defaults->setObjectForKey(false, kXJConnectedGymPreferencesDefaultNFCAlwaysOn);
    EXPECT_EQ(pane->NFCAlwaysOn(nullptr), KQValue(false));
    defaults->setObjectForKey(true, kXJConnectedGymPreferencesNFCAlwaysOn);
    EXPECT_EQ(pane->NFCAlwaysOn(nullptr), KQValue(true));
}

TEST_F(ZOLTExertionPaneTest, AWheelchairChangeRebuildsEveryRow) {
    auto pane = ZOLTExertionSettingsController::init();
    EXPECT_TRUE(has(*pane, "END_REMINDERS_ENABLED_LABEL"));
    XJHealthStoreTesting::setWheelchairUse(true);
    // The pane is not rebuilt by the test. The same object must notice the health store's change
    // and replace its rows, including the wording of the power footer.
    runUntilIdle();
    EXPECT_FALSE(has(*pane, "END_REMINDERS_ENABLED_LABEL"));
    EXPECT_EQ(footer(*pane, "POWER_SAVING_MODE_GROUP_ID"),
              "Turn off the heart rate sensor during wheelchair workouts to save power. Calorie estimates may be less accurate.");
    // A connected-gym change reloads the NFC row and says so.
    KQKelpraCenter::sharedCenter().postNotification(kXJConnectedGymPreferencesChangedNotification);
    runUntilIdle();
    EXPECT_TRUE(log().contains("connectedGymExertionSettingsDidChange called in Zizazi"));
}

// ---- Metrics per activity type ----

class ZOLTActivityTypePageTest : public ZOLTExertionPaneTest {
protected:
    // Opens the page the way the chooser does: the activity type travels on the row that is handed
    // over with setSpecifier. The row needs its type before that call, because the page takes its
    // activity from it.
    std::shared_ptr<ZOLTExertionAppActivityTypeSettingsController> open(uint64_t identifier, bool indoor = false) {
        auto row = XTSpecifier::groupSpecifierWithID("opener");
        zolt_setWorkoutActivityOption(*row, KVUIWorkoutActivityType::initWithIdentifier(identifier, indoor));
        auto page = ZOLTExertionAppActivityTypeSettingsController::init();
        page->setSpecifier(row);
        return page;
    }
    // Reads metric numbers through the table's own row count and index paths, so the result is the
    // order on screen. Section 0 holds the enabled metrics and section 1 the disabled ones; group
    // rows are not table rows and do not appear.
    static std::vector<uint64_t> metrics(XTListController& page, int64_t section) {
        std::vector<uint64_t> out;
        for (int64_t r = 0; r < page.tableViewNumberOfRowsInSection(*page.table(), section); ++r)
            out.push_back(zolt_metricType(*page.specifierAtIndex(page.indexForIndexPath({section, r}))));
        return out;
    }
    // Events sent under this one metric id, in the order they were sent. Each call asks again, so
    // a list fetched earlier does not grow.
    static std::vector<OWDSubmittedMetric> events() { return KQDiagnosticsTesting::submittedMetrics(0x420001); }
};

TEST_F(ZOLTActivityTypePageTest, EditingControlsStopAtTwoAndFiveEnabled) {
    // Two enabled metrics is the lower limit: an enabled row can no longer be edited away, but a
    // disabled one can still be added.
    KVUITesting::setEnabledMetrics(37, false, {1, 3});
    auto page = open(37);
    auto& table = *page->table();
    EXPECT_FALSE(page->tableViewCanEditRowAtIndexPath(table, {0, 0}));
    EXPECT_TRUE(page->tableViewCanEditRowAtIndexPath(table, {1, 0}));
    // Outside editing there is no control at all, whichever group the row is in.
    EXPECT_EQ(page->tableViewEditingStyleForRowAtIndexPath(table, {0, 0}), UXTableViewCellEditingStyle::None);
    // The page and its table each keep an editing state, so a test that bypasses the user
    // interface has to set both.
    page->setEditingAnimated(true, false);
    table.setEditingAnimated(true, false);
    // The style depends on the group alone. At two enabled metrics it is still Delete; it is
    // tableViewCanEditRowAtIndexPath that enforces the limit.
    EXPECT_EQ(page->tableViewEditingStyleForRowAtIndexPath(table, {0, 0}), UXTableViewCellEditingStyle::Delete);
    EXPECT_EQ(page->tableViewEditingStyleForRowAtIndexPath(table, {1, 0}), UXTableViewCellEditingStyle::Insert);
    EXPECT_EQ(page->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(table, {0, 0}), "Remove");
    // Five is the upper limit, and the answers swap: enabled rows can be removed and disabled ones
    // cannot be added. The manager is changed directly, so the page must reload its rows to see
    // it.
    KVUITesting::setEnabledMetrics(37, false, {1, 2, 3, 4, 5});
    page->reloadSpecifiers();
    EXPECT_TRUE(page->tableViewCanEditRowAtIndexPath(table, {0, 0}));
    EXPECT_FALSE(page->tableViewCanEditRowAtIndexPath(table, {1, 0}));
    // The third section is not bound by the limit of five.
    EXPECT_TRUE(page->tableViewCanEditRowAtIndexPath(table, {2, 0}));
}

TEST_F(ZOLTActivityTypePageTest, DeleteAndInsertMoveTheRowAndSendAnEventPerRealChange) {
    auto page = open(13);  // cycling: enabled 1, 2, 3, 5
    EXPECT_EQ(metrics(*page, 0), (std::vector<uint64_t>{1, 2, 3, 5}));
    EXPECT_EQ(metrics(*page, 1), (std::vector<uint64_t>{4, 7, 8, 9, 14, 15, 16}));  // no elevation without the capability
    // Holds the row object itself, so that it can be found again by identity after it has moved.
    auto distance = page->specifierAtIndex(page->indexForIndexPath({0, 0}));
    EXPECT_FALSE(UXTestDriver::swipeDelete(*page->table(), {0, 0})) << "rows are removed while editing only";
    page->setEditingAnimated(true, false);
    ASSERT_TRUE(UXTestDriver::swipeDelete(*page->table(), {0, 0}));
    // enabled count 3 + disabled index 0 + 2
    EXPECT_EQ(page->indexOfSpecifier(distance), 5);
    EXPECT_EQ(metrics(*page, 0), (std::vector<uint64_t>{2, 3, 5}));
    // Disabled metrics stay in ascending order, so metric 1 goes to the front and not to the end.
    EXPECT_EQ(metrics(*page, 1).front(), 1u);
    ASSERT_EQ(events().size(), 1u);
    auto event = kq::as<ZOLTWorkoutOWDWorkoutMetricChangeEvent>(events()[0].record);
    EXPECT_EQ(events()[0].componentId, 66u);
    // A change type of 2 is a removal; the insertion further down reports 1.
    EXPECT_EQ(event->changeType(), 2);
    EXPECT_EQ(event->metricType(), 1);
    // The event does not carry the page's identifier: 13 is reduced to 3 before it is sent.
    EXPECT_EQ(event->activityType(), 3);
    // Indoor is set even when it is false, while the timestamp is left unset by the page.
    EXPECT_TRUE(event->hasIsIndoor());
    EXPECT_FALSE(event->hasTimestamp());

    // Insert: the row goes to its place in the enabled list (after the group row).
    auto laps = page->specifierAtIndex(page->indexForIndexPath({1, 4}));
    // The removal put metric 1 in front, so the disabled list is 1, 4, 7, 8, 9 and so on, and row
    // 4 is metric 9.
    ASSERT_EQ(zolt_metricType(*laps), 9u);
    ASSERT_TRUE(UXTestDriver::tapEditControl(*page->table(), {1, 4}));
    // The enabled group row is at 0 and metrics 2, 3 and 5 at 1 to 3, so metric 9 lands at 4.
    EXPECT_EQ(page->indexOfSpecifier(laps), 4);
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(kq::as<ZOLTWorkoutOWDWorkoutMetricChangeEvent>(events()[1].record)->changeType(), 1);
    // No change reported: the row still moves, no event.
    page->setMetricEnabledForSpecifierAutoMove(true, laps, true);
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(ZOLTActivityTypePageTest, DropsIntoTheEnabledGroupAreTakenWhileItShowsAtMostFive) {
    // Starts at five enabled metrics. A drop is still taken at that count, which is how a drag can
    // bring the group to six when the edit control cannot.
    KVUITesting::setEnabledMetrics(52, false, {1, 2, 3, 4, 5});
    auto page = open(52);
    auto& table = *page->table();
    // A disabled metric dragged to the enabled group: accepted and enabled at the drop.
    EXPECT_EQ(page->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(table, {1, 1}, {0, 1}),
              (UXIndexPath{0, 1}));
    // Disabled rows begin with 7 and 8, so row 1 is metric 8. It keeps the place where it was
    // dropped, between 1 and 2, and is not sorted in.
    ASSERT_TRUE(UXTestDriver::dragRow(table, {1, 1}, {0, 1}));  // metric 8
    EXPECT_EQ(metrics(*page, 0), (std::vector<uint64_t>{1, 8, 2, 3, 4, 5}));
    // Six shown: even a reorder is sent to the metric's disabled place and disables it.
    EXPECT_EQ(page->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(table, {0, 0}, {0, 3}),
              (UXIndexPath{1, 0}));
    // The drop was aimed at row 3 of the enabled group, but the target check sends metric 1 to the
    // top of the disabled group, which brings the count from six back to five.
    ASSERT_TRUE(UXTestDriver::dragRow(table, {0, 0}, {0, 3}));
    EXPECT_EQ(metrics(*page, 0), (std::vector<uint64_t>{8, 2, 3, 4, 5}));
    EXPECT_EQ(metrics(*page, 1).front(), 1u);
    // Within the disabled group a drop lands at the manager's disabled index.
    EXPECT_EQ(page->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(table, {1, 2}, {1, 0}),
              (UXIndexPath{1, 2}));
    // One event for enabling metric 8 and one for disabling metric 1. Asking for a target path
    // sends nothing.
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(kq::as<ZOLTWorkoutOWDWorkoutMetricChangeEvent>(events()[0].record)->activityType(), 1);
}

TEST_F(ZOLTActivityTypePageTest, MetricNamesFollowTheActivityTheUnitAndTheElevationCapability) {
    auto cycling = open(13);
    // The same metric number is named by activity: 4 and 8 are speeds for cycling, and 4 is a pace
    // for running.
    EXPECT_EQ(_LocalizedStringForMetricType(4, cycling->workoutActivityType()), "Current Speed");
    EXPECT_EQ(_LocalizedStringForMetricType(8, cycling->workoutActivityType()), "Average Speed");
    auto running = open(37);
    EXPECT_EQ(_LocalizedStringForMetricType(4, running->workoutActivityType()), "Current Pace");
    EXPECT_EQ(_LocalizedStringForMetricType(2, running->workoutActivityType()), "Active Calories");
    // Numbers without a name here, such as 6 and 17, give an empty string and not an error.
    EXPECT_EQ(_LocalizedStringForMetricType(6, running->workoutActivityType()), "");
    EXPECT_EQ(_LocalizedStringForMetricType(17, running->workoutActivityType()), "");
    // The capability is looked up at each call, so the same page answers differently after the
    // change below. Its rows are built earlier, so they need reloadSpecifiers before metric 10
    // appears.
    EXPECT_FALSE(running->metricEnabledForType(10));
    setCapabilities({ZOLTElevationCapability});
    EXPECT_TRUE(running->metricEnabledForType(10));
    running->reloadSpecifiers();
    EXPECT_EQ(metrics(*running, 1), (std::vector<uint64_t>{4, 7, 8, 9, 10, 14, 15, 16}));
    // Metric 10 sorts in between 9 and 14, which makes it row 4 of 4, 7, 8, 9, 10.
    auto elevation = running->specifierAtIndex(running->indexForIndexPath({1, 4}));
    running->setMetricEnabledForSpecifier(true, elevation);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(kq::as<ZOLTWorkoutOWDWorkoutMetricChangeEvent>(events()[0].record)->metricType(), 10);
    EXPECT_EQ(running->metricEnabledForSpecifier(elevation), KQValue(true));
    // Hiking (24) reduces to 3000.
    auto hiking = open(24);
    // Takes whichever disabled metric comes first, because only the activity number in the event
    // matters here. It reads the last event, as the running page's event is still in the list.
    hiking->setMetricEnabledForSpecifier(true, hiking->specifierAtIndex(hiking->indexForIndexPath({1, 0})));
    EXPECT_EQ(kq::as<ZOLTWorkoutOWDWorkoutMetricChangeEvent>(events().back().record)->activityType(), 3000);
}

TEST_F(ZOLTActivityTypePageTest, TheHeartRateRowDimsByHeartRateAndPowerSaving) {
    struct Case {
        uint64_t identifier;
        bool heartRate, powerSaving;
        double alpha;
    };
    // The row dims when heart rate is off, whatever the activity, or when power saving is on and
    // the activity is one it applies to. So 52 and 71 dim with power saving and 13 does not, while
    // 52 stays bright once power saving is off.
    const Case cases[] = {{13, false, false, 0.25}, {52, true, true, 0.25}, {71, true, true, 0.25},
                          {13, true, true, 1.0},   {52, true, false, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        KVUITesting::setHeartRateEnabled(c.heartRate);
        // Written straight to the watch's store before the page is opened, so the page meets it as
        // an existing setting.
        QEJTesting::setWatchValue(watch, storePath(), kVLExertionAppPreferencesDomain, kVLExertionAppKeyEnablePowerSavingMode,
                                  c.powerSaving);
        auto page = open(c.identifier);
        auto path = *page->indexPathForSpecifier(page->specifierForID("Heart Rate"));
        EXPECT_EQ(page->table()->cellForRowAtIndexPath(path)->textAlpha(), c.alpha);
        // Another metric's row on the same page keeps full opacity, so the dimming is tied to the
        // heart rate row and not to the table.
        EXPECT_EQ(page->table()->cellForRowAtIndexPath({0, 0})->textAlpha(), 1.0);
    }
}

TEST_F(ZOLTActivityTypePageTest, WithoutAnActivityTypeTheChangeIsMadeAndNothingSent) {
    auto page = ZOLTExertionAppActivityTypeSettingsController::init();
    // This opener row carries no activity option, unlike the ones made by open, so the page has no
    // activity type to work with.
    page->setSpecifier(XTSpecifier::groupSpecifierWithID("opener"));
    page->setEditingAnimated(true, false);
    ASSERT_TRUE(UXTestDriver::swipeDelete(*page->table(), {0, 0}));
    // The removal reaches the setting manager and takes the enabled metrics from four to three.
    // Only the event is left out, since it would have no activity to name.
    EXPECT_EQ(page->settingManager()->orderedEnabledMetrics().size(), 3u);
    EXPECT_TRUE(events().empty());
}

}  // namespace
