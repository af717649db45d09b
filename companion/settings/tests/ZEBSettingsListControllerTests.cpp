/*
 * Checks the main settings list of a paired watch: which rows it builds and in what order, their
 * icons, the pages they open, and how it reacts to capabilities, restrictions, install progress
 * and watches nearby. Tests put pane bundles, capabilities and defaults in place, create the list
 * and then read its rows. Changes made afterwards go through the device registry or a notification
 * and need runUntilIdle before they show. Some tests create a new list to see a changed setting,
 * others rely on the existing one to update itself.
 */
#include <gtest/gtest.h>

#include "companion/settings/tests/ZEBSettingsListTestSupport.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/launch/KQInstalledApplications.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/stores/followup/XFFollowUpController.h"
#include "platform/core/KQClassHooks.h"
#include "platform/kits/proximity/ZMDiscoveryManager.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreenTesting.h"

namespace fs = std::filesystem;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ZEBSettingsListControllerTests : public ZEBSettingsListTestBase {};

TEST_F(ZEBSettingsListControllerTests, RowsAreBuiltAroundTheirAnchorsInOrder) {
    startWatch();
    // Planted in reverse, since the expected order is alphabetical and must not depend on the
    // order on disk.
    pane("Zoo", "com.example.zoo");
    pane("Alpha", "com.example.alpha");
    pane("Sneaky..Name", "com.example.sneaky");  // a name that could step out of the folder is no pane
    auto list = ZEBSettingsListController::init();
    // Read before any queued work runs. After it the spinner would be gone and the comparison
    // below would fail.
    const auto rows = ids(list->specifiers());
    // Brackets mark a group, and "[]" is one without an identifier. The order counts as well as
    // the content, so a row added to the list has to be added here at its exact place.
    const std::vector<std::string> expected{
        "[PAIRED_WATCH_GROUP_ID]", "ActiveWatch", "[GENERAL_GROUP_ID]", "GENERAL_LINK", "NOTIFICATIONS_ID", "DISPLAY_AND_BRIGHTNESS_ID",
        "WAKE_SCREEN_ID", "SOUNDS_ID", "DO_NOT_DISTURB_ID", "AIRPLANE_MODE_ID", "PRIVACY_ID", "CELLULAR_ID", "PAIRING_ID",
        "PASSCODE_ID", "SOS_MODE_ID", "[MY_FACE_GALLERY_GROUP_ID]", "APP_LAYOUT_ID", "[ORVANE_APP_GROUP_ID]", "com.example.alpha",
        "com.example.zoo", "[LAUREX_GROUP_ID]", "LAUREX_ROW_ID", "[]", "TK_APP_SPINNER"};
    EXPECT_EQ(rows, expected) << "no customisation bundle: its row goes; the spinner holds the apps' place";
    auto active = list->specifierForID("ActiveWatch");
    EXPECT_EQ(active->detailControllerClass()->name(), "ZEBPairedDeviceListViewController");
    EXPECT_EQ(active->propertyForKey(XTCellClassKey).stringValue(), "ZEBActiveWatchCell");
    EXPECT_TRUE(active->propertyForKey(ZEBActiveWatchDetail).objectValue());
    EXPECT_EQ(list->navigationItem()->title(), "My Watch");
    // Called by selector name on the class, the way a caller without the class's declaration would
    // reach it.
    EXPECT_EQ(KQClassHooks::performClassSelector(ZEBSettingsListController::kqClass(), KQSelector("documentationDescription")).stringValue(),
              "This is where we go when >=1 watch is paired");
    // The first (empty) app list takes the spinner away.
    runUntilIdle();
    EXPECT_FALSE(has(list->specifiers(), "TK_APP_SPINNER"));
}

TEST_F(ZEBSettingsListControllerTests, TheGalleryRowAndFollowUpRowsGoAroundTheGalleryGroup) {
    // The gallery needs two things: this capability on the watch and the customisation bundle on
    // disk.
    startWatch({XKTQELCustomizationCapabilityUUID});
    const std::string faces = pathUnderRoot(ZEBFaceCustomizationBundlePath);
    // Copying a folder does not create missing parents of its target, so they are made first.
    fs::create_directories(fs::path(faces).parent_path());
    fs::copy(KQ_TEST_FACE_CUSTOMIZATION_BUNDLE, faces, fs::copy_options::recursive);
    // Posted before the list is made, so that the first set of rows already contains it.
    XFFollowUpTesting::postItem("com.orvane.Zizazi",
                                XFFollowUpItem::initWithIdentifierTitleActions("FOLLOW_UP_ONE", "Finish setting up", {}));
    auto list = ZEBSettingsListController::init();
    ASSERT_TRUE(list->facesController()) << "made from the customisation bundle's principal";
    const auto rows = list->specifiers();
    const auto all = ids(rows);
    auto gallery = std::find(all.begin(), all.end(), "[MY_FACE_GALLERY_GROUP_ID]");
    // Stops here if the group is missing, because the next lines read the entries on both sides of
    // it.
    ASSERT_NE(gallery, all.end());
    EXPECT_EQ(*(gallery - 1), "FOLLOW_UP_ONE") << "follow-up rows go in front of the gallery group";
    // The identifiers and the rows are parallel, so the entry after the group's position is the
    // first row inside the group.
    auto row = rows[size_t(gallery - all.begin()) + 1];
    EXPECT_EQ(row->propertyForKey(XTCellClassKey).stringValue(), "ZEBGalleryCell");
    EXPECT_TRUE(has(rows, "QEL_CUSTOMIZATION_ID")) << "the bundle is there";
    auto cell = kq::as<ZEBGalleryCell>(list->tableViewCellForRowAtIndexPath(*list->table(), *list->indexPathForSpecifier(row)));
    ASSERT_TRUE(cell);
    // The cell shows the very view of the faces controller, moved into its content view, and not a
    // copy.
    EXPECT_EQ(cell->galleryView(), list->facesController()->view());
    EXPECT_EQ(cell->galleryView()->superview(), cell->contentView());

    // A watch that cannot customise faces gets no gallery row.
    registry->setCapabilities(*watch->pairingID(), {});
    // The capability change has to reach the list before the rows are built again. The bundle is
    // still on disk, so the capability alone decides here.
    runUntilIdle();
    list->reloadSpecifiers();
    // Goes through all the rows, because the cell class is what marks the gallery row, wherever it
    // might be.
    for (const auto& r : list->specifiers()) EXPECT_NE(r->propertyForKey(XTCellClassKey).stringValue(), "ZEBGalleryCell");
}

// The face gallery's class is told the shown watch each time the rows are built, so after a switch it shows
// the new watch's faces.
TEST_F(ZEBSettingsListControllerTests, TheFaceGalleryFollowsTheShownWatchAcrossASwitch) {
    startWatch({XKTQELCustomizationCapabilityUUID});
    const std::string faces = pathUnderRoot(ZEBFaceCustomizationBundlePath);
    fs::create_directories(fs::path(faces).parent_path());
    fs::copy(KQ_TEST_FACE_CUSTOMIZATION_BUNDLE, faces, fs::copy_options::recursive);
    VXTestRegistryDevice second;
    second.name = "Second Watch";
    // Inactive at first, so the watch from startWatch remains the one shown until the switch.
    second.active = false;
    const KQUUID other = registry->addDevice(second);
    runUntilIdle();
    auto list = ZEBSettingsListController::init();
    ASSERT_TRUE(list->facesController());
    // Asks the gallery's class, not an instance, which device it shows. Without a device the
    // result is empty, so a missing one fails the comparison and does not crash.
    auto shown = [&] {
        auto device = KQClassHooks::performClassSelector(list->facesController()->objectClass(), "displayDevice").objectAs<VXDevice>();
        return device ? device->pairingID() : std::nullopt;
    };
    list->specifiers();
    EXPECT_EQ(shown(), watch->pairingID());
    registry->setActiveDevice(other);
    runUntilIdle();
    // The test does not ask for the rows after the switch. The list has to notice the new active
    // watch and tell the class by itself.
    EXPECT_EQ(shown(), std::optional<KQUUID>(other)) << "the new watch's faces";
}

// The list lays out before it first appears: at regular width it leaves the selection alone.
TEST_F(ZEBSettingsListControllerTests, ARegularWidthAppearanceAfterTheFirstLayoutSelectsNothing) {
    startWatch();
    auto list = ZEBSettingsListController::init();
    auto navigation = UXNavigationController::initWithRootViewController(list);
    // A trait override is given by a parent to its child, hence the navigation controller. It
    // makes the list regular in width whatever the screen of the test.
    navigation->setOverrideTraitCollectionForChildViewController(
        UXTraitCollection{.horizontalSizeClass = UXUserInterfaceSizeClass::Regular}, list);
    list->specifiers();
    // Building the rows is not a first load yet; only the layout below makes it one.
    EXPECT_FALSE(list->didFirstLoad());
    list->view()->setFrame({0, 0, 320, 768});
    // Marks the view as due for layout, so that the next call really performs one.
    list->view()->setNeedsLayout();
    list->view()->layoutIfNeeded();
    EXPECT_TRUE(list->didFirstLoad()) << "set by the first layout";
    // Called by hand and only after the layout, since that order is the case under test.
    list->viewDidAppear(false);
    EXPECT_FALSE(list->table()->indexPathForSelectedRow()) << "General is not selected";
    // Lets work queued by the appearance finish while the list and its parent are still alive.
    runUntilIdle();
}

TEST_F(ZEBSettingsListControllerTests, SuppressUIForSimDropsThePaneGroupAndThreeRows) {
    startWatch();
    pane("Alpha", "com.example.alpha");
    pane("Health", "com.orvane.CareSettings");
    // Set before the list is made, so the default is in force when it builds its rows.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "SuppressUIForSim");
    auto rows = ZEBSettingsListController::init()->specifiers();
    // Three fixed rows go, one of them a pane, and then the pane group together with the ordinary
    // pane in it.
    for (const char* gone : {"PASSCODE_ID", "SOS_MODE_ID", "com.orvane.CareSettings", "[ORVANE_APP_GROUP_ID]", "com.example.alpha"})
        EXPECT_FALSE(has(rows, gone)) << gone;
    // Guards against an empty list, which would pass all the checks above.
    EXPECT_TRUE(has(rows, "GENERAL_LINK"));
}

TEST_F(ZEBSettingsListControllerTests, PaneRowsLeaveByCapabilityRemovedSystemAppAndRestriction) {
    startWatch();
    for (auto [base, id] : std::vector<std::pair<const char*, const char*>>{{"Breathe", "com.orvane.CalmBreathSettings"},
                                                                          {"Maps", "com.orvane.VeskaMapsZizaziSettings"},
                                                                          {"Contacts", "com.orvane.VeskaContactsSettings"},
                                                                          {"Chat", "com.orvane.ChatZizaziSettings"},
                                                                          {"Cuplink", "com.orvane.cuplink.settings"}})
        pane(base, id);
    // Removal is recorded for the system app, whose identifier differs from that of the pane:
    // "com.orvane.Maps" takes "com.orvane.VeskaMapsZizaziSettings" with it.
    KQInstalledApplicationsTesting::setSystemAppRemoved("com.orvane.Maps", true);
    KQInstalledApplicationsTesting::setSystemAppRemoved("com.orvane.MobileCardfile", true);
    KQDeviceTesting::setRestriction("allowChat", 2);
    auto rows = ZEBSettingsListController::init()->specifiers();
    EXPECT_FALSE(has(rows, "com.orvane.CalmBreathSettings")) << "no breathe capability";
    EXPECT_FALSE(has(rows, "com.orvane.VeskaMapsZizaziSettings")) << "maps removed from the phone";
    EXPECT_TRUE(has(rows, "com.orvane.VeskaContactsSettings")) << "removing contacts never removes its pane";
    EXPECT_FALSE(has(rows, "com.orvane.ChatZizaziSettings")) << "chat restricted";

    // Capability and restriction change in the opposite direction, so the same two panes that were
    // missing have to come back.
    registry->setCapabilities(*watch->pairingID(), {XKTBreatheAppCapabilityUUID});
    KQDeviceTesting::setRestriction("allowChat", 1);
    runUntilIdle();
    // Taken from a new list, so the result does not depend on how an existing list follows such
    // changes.
    rows = ZEBSettingsListController::init()->specifiers();
    EXPECT_TRUE(has(rows, "com.orvane.CalmBreathSettings"));
    EXPECT_TRUE(has(rows, "com.orvane.ChatZizaziSettings"));
}

TEST_F(ZEBSettingsListControllerTests, IconRulesFollowTheFourTables) {
    struct Case {
        const char* paneID;
        const char* lazyID;
        const char* square;  // empty: none
    };
    // From the pane's identifier follow the app whose icon is loaded and the name of a square
    // icon. The contacts pane, for example, loads the icon of "com.orvane.MobileCardfile" and
    // names "contacts-v4". A pane without a rule, like the last, keeps its own identifier and
    // names no square icon.
    const Case cases[] = {
        {"com.orvane.VeskaMapsZizaziSettings", "com.orvane.VeskaMaps", ""},
        {"com.orvane.VeskaContactsSettings", "com.orvane.MobileCardfile", "contacts-v4"},
        {"com.orvane.VeskaClockZizaziSettings", "com.orvane.VeskaAlarm", "clock"},
        {"com.orvane.reminders", "com.orvane.reminders", "reminders"},
        {"com.orvane.private.PodcastsZizaziSettings", "com.orvane.private.PodcastsZizaziSettings", "podcasts"},
        {"com.orvane.CardioraSettings", "Zizazi-HeartIcon", "Zizazi-HeartIcon"},
        {"com.example.other", "com.example.other", ""},
    };
    startWatch();
    int n = 0;
    // The bundles are named P0 to P6, so each pane has a file of its own and the identifier alone
    // selects the rule.
    for (const auto& c : cases) pane("P" + std::to_string(n++), c.paneID);
    auto list = ZEBSettingsListController::init();
    for (const auto& c : cases) {
        auto row = list->specifierForID(c.paneID);
        // Makes sure the lookup found this pane's row, so a failure below is about the icon and
        // not about a missing row.
        ASSERT_EQ(row->identifier(), c.paneID);
        EXPECT_EQ(row->propertyForKey(XTLazyIconAppID).stringValue(), c.lazyID) << c.paneID;
        EXPECT_EQ(row->propertyForKey(ZEBSquareIconNameKey).stringValue(), c.square) << c.paneID;
        EXPECT_EQ(row->propertyForKey(XTCellClassKey).stringValue(), "ZEBLinkCell") << c.paneID;
    }
    EXPECT_TRUE(list->specifierForID("com.orvane.CardioraSettings")->propertyForKey(XTLazyIconLoadingCustomQueue).objectValue());

    // A watch of the older system shows the older contacts icon.
    registry->setSystemVersion(*watch->pairingID(), "2.2");
    runUntilIdle();
    // No watch is passed in: the answer depends on the system version of the current one. With 2.2
    // the same app that gave "contacts-v4" above gives "contacts-v3".
    EXPECT_EQ(ZEBSquareIconNameForAppID("com.orvane.MobileCardfile"), "contacts-v3");
    // The sizes are pinned, so an entry added to either table has to be matched by a change here.
    EXPECT_EQ(ZEBPaneIDsBySystemAppID().size(), 11u);
    EXPECT_EQ(ZEBCustomRootBundlePaths().size(), 2u);
}

TEST_F(ZEBSettingsListControllerTests, CustomRootsMakeTheBundlePrincipalOrAnEmptyPage) {
    startWatch();
    auto list = ZEBSettingsListController::init();
    EXPECT_TRUE(list->wantsCustomControllerForRootSpecifierID("APP_LAYOUT_ID"));
    EXPECT_TRUE(list->wantsCustomControllerForRootSpecifierID("QEL_CUSTOMIZATION_ID"));
    EXPECT_FALSE(list->wantsCustomControllerForRootSpecifierID("GENERAL_LINK"));
    // A known row whose bundle is absent still gets a page, a plain empty one. An unknown
    // identifier, as below, gets null and a log line.
    EXPECT_EQ(list->customControllerForRootSpecifierID("APP_LAYOUT_ID")->className(), "XTViewController") << "missing bundle";
    {
        // The capture lasts for this block only, so it holds just what the call below writes.
        KQLogCapture log;
        EXPECT_EQ(list->customControllerForRootSpecifierID("NOPE"), nullptr);
        // Matched word for word with the message as it is logged.
        EXPECT_TRUE(log.contains("Failed to to get controller for rootSpecifierID: NOPE!"));
    }

    const std::string layout = pathUnderRoot(ZEBAppLayoutBundlePath);
    fs::create_directories(fs::path(layout).parent_path());
    fs::copy(KQ_TEST_PANE_BUNDLE, layout, fs::copy_options::recursive);
    // The same list gave the empty page before the bundle was copied, so the earlier miss is not
    // remembered.
    EXPECT_EQ(list->customControllerForRootSpecifierID("APP_LAYOUT_ID")->className(), "ZEBFixturePaneController");
    // Selecting the row shows it too.
    auto navigation = UXNavigationController::initWithRootViewController(list);
    auto row = list->specifierForID("APP_LAYOUT_ID");
    list->tableViewDidSelectRowAtIndexPath(*list->table(), *list->indexPathForSpecifier(row));
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController()->className(), "ZEBFixturePaneController");
}

TEST_F(ZEBSettingsListControllerTests, ACustomRootThatLinksOutOfTheBundleFoldersIsRefused) {
    startWatch();
    // The linked bundle is the same fixture that opens normally in the test before, so its place
    // outside the bundle folders is the only reason for the empty page.
    const std::string outside = pathUnderRoot("/tmp/Evil.bundle");
    fs::create_directories(fs::path(outside).parent_path());
    fs::copy(KQ_TEST_PANE_BUNDLE, outside, fs::copy_options::recursive);
    const std::string layout = pathUnderRoot(ZEBAppLayoutBundlePath);
    fs::create_directories(fs::path(layout).parent_path());
    // The path the list looks up exists, but it leads outside once the link is followed.
    fs::create_directory_symlink(outside, layout);
    auto list = ZEBSettingsListController::init();
    EXPECT_EQ(list->customControllerForRootSpecifierID("APP_LAYOUT_ID")->className(), "XTViewController");
}

TEST_F(ZEBSettingsListControllerTests, InstallProgressIsRelayedOnOneScaleForBothPhases) {
    startWatch();
    auto list = ZEBSettingsListController::init();
    std::vector<KQDictionary> posted;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBInstallProgressNotificationName, nullptr, nullptr, [&](const KQNotification& n) { posted.push_back(n.userInfo); });
    // Without an overall value nothing may be posted for that phase.
    struct Case {
        double progress;
        int64_t phase;
        std::optional<double> overall;
    };
    // The two phases share one scale, and the values fit a split at 54: phase 1 at 50 gives 50 ×
    // 0.54 = 27, phase 2 at 50 gives 54 + 50 × 0.46 = 77, and at 100 it gives 54 + 46 = 100.
    // Phases 0 and 3 are not relayed.
    for (const Case& c : {Case{50, 1, 27}, Case{50, 2, 77}, Case{100, 2, 100}, Case{50, 3, std::nullopt}, Case{50, 0, std::nullopt}}) {
        posted.clear();
        list->updateInstallProgressForApplicationProgressInstallPhase("com.example.a", c.progress, c.phase);
        if (!c.overall) {
            EXPECT_TRUE(posted.empty()) << c.phase;
            continue;
        }
        // Exactly one notification for each call. The check also protects the reads of the first
        // element below.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_DOUBLE_EQ(posted[0].get("progress").doubleValue(), *c.overall);
        EXPECT_EQ(posted[0].get("appid").stringValue(), "com.example.a");
        // The phase is passed on unchanged; only the progress is converted.
        EXPECT_EQ(posted[0].get("phase").integerValue(), c.phase);
    }
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZEBSettingsListControllerTests, HeaderHeightsAndTheGallerySeparator) {
    startWatch();
    auto list = ZEBSettingsListController::init();
    list->specifiers();
    // Found through a row of the gallery group, so the test holds even if groups before it come or
    // go.
    const int64_t gallerySection = list->indexPathForSpecifier(list->specifierForID("APP_LAYOUT_ID"))->section;
    // What the list's table asks of its delegate as it lays out and draws.
    auto table = list->table();
    table->reloadData();
    // The questions go through the table's delegate, so the test covers the answers the table
    // really receives.
    auto asked = table->delegate();
    EXPECT_EQ(table->rectForHeaderInSection(0).size.height, 35);
    EXPECT_EQ(table->rectForHeaderInSection(gallerySection).size.height, 5);
    // The qualified call skips the list's own override. Comparing with it avoids writing down a
    // number that belongs to the base class.
    EXPECT_EQ(asked->tableViewHeightForHeaderInSectionOfTable(*table, 1),
              list->XTListController::tableViewHeightForHeaderInSectionOfTable(*table, 1))
        << "the base value";
    // Only the gallery's section goes without the line; the sections around it are checked to keep
    // theirs.
    EXPECT_FALSE(asked->tableViewShouldDrawTopSeparatorForSection(*table, gallerySection));
    EXPECT_TRUE(asked->tableViewShouldDrawTopSeparatorForSection(*table, 0));
    EXPECT_TRUE(asked->tableViewShouldDrawTopSeparatorForSection(*table, 1));
}

TEST_F(ZEBSettingsListControllerTests, TheCellularRowSpinsUntilThePlanAnswerAndAnotherTapCancels) {
    startWatch();
    auto list = ZEBSettingsListController::init();
    auto navigation = UXNavigationController::initWithRootViewController(list);
    auto cellular = list->specifierForID("CELLULAR_ID");
    // Fetched before the tap, so the same cell can be watched as it gains the spinner and loses it
    // again.
    auto cell = list->tableViewCellForRowAtIndexPath(*list->table(), *list->indexPathForSpecifier(cellular));
    list->tableViewDidSelectRowAtIndexPath(*list->table(), *list->indexPathForSpecifier(cellular));
    // No queued work has run since the tap, so the plan's answer is still outstanding and the row
    // is still waiting.
    EXPECT_EQ(list->loadingSpecifier(), cellular);
    EXPECT_TRUE(kq::as<UXActivityIndicatorView>(cell->accessoryView())) << "the spinner is the cell's accessory";
    EXPECT_EQ(navigation->topViewController(), list) << "nothing opens yet";

    list->tableViewDidSelectRowAtIndexPath(*list->table(), *list->indexPathForSpecifier(list->specifierForID("PRIVACY_ID")));
    // The second tap drops the waiting row, and the spinner must leave its cell too, or it would
    // turn on without end.
    EXPECT_EQ(list->loadingSpecifier(), nullptr);
    EXPECT_EQ(cell->accessoryView(), nullptr);
}

TEST_F(ZEBSettingsListControllerTests, ThePairingButtonShowsForAnUnpairedWatchNearbyUntilTheBackground) {
    startWatch();
    VXTestRegistryDevice nearby;
    nearby.paired = false;
    nearby.active = false;
    nearby.properties.set("advertisedName", std::string("Nearby"));
    // The same identifier as the watch that is already paired, so this device must not count as a
    // new one at first.
    nearby.properties.set("bluetoothIdentifier", std::string("BT-PAIRED"));
    const KQUUID twin = registry->addDevice(nearby);
    runUntilIdle();
    auto list = ZEBSettingsListController::init();
    list->specifiers();
    // On only while the list appears, which is when it registers its button. It is switched off at
    // once because the manager is shared.
    UXAutomationManager::sharedManager()->setAutomatedTesting(true);
    list->viewDidAppear(false);
    UXAutomationManager::sharedManager()->setAutomatedTesting(false);
    EXPECT_TRUE(UXAutomationManager::sharedManager()->performActionFromViewPath("button0", ZEBAutomationViewPath("ZEBSettingsListController")))
        << "the list tells the automation its button";
    // The notification carries no device, so the list has to look in the registry for a watch that
    // qualifies.
    auto discovered = [&] {
        KQNotificationCenter::defaultCenter().postNotificationName(ZMDeviceWasDiscoveredNotification);
        runUntilIdle();
    };
    discovered();
    // The button is made only when a watch qualifies, as on loading the list: a paired watch nearby is no reason.
    EXPECT_EQ(list->pairNewDeviceSpecifier(), nullptr) << "its Bluetooth identifier belongs to a paired watch";

    // Just the identifier changes. The device stays unpaired and nearby, so this is what makes it
    // qualify.
    registry->setProperty(twin, "bluetoothIdentifier", std::string("BT-NEW"));
    runUntilIdle();
    discovered();
    ASSERT_NE(list->pairNewDeviceSpecifier(), nullptr);
    const auto rows = ids(list->specifiers());
    auto at = std::find(rows.begin(), rows.end(), "ActiveWatch");
    ASSERT_NE(at, rows.end());
    // The button belongs directly below the active watch, not merely somewhere in the list.
    EXPECT_EQ(*(at + 1), "DYNAMIC_NEW_PAIR_BUTTON");

    list->didEnterBackground();
    EXPECT_FALSE(has(list->specifiers(), "DYNAMIC_NEW_PAIR_BUTTON"));
    // Building the rows again must not bring the button back, even though the watch that caused it
    // is still in the registry.
    list->reloadSpecifiers();
    EXPECT_FALSE(has(list->specifiers(), "DYNAMIC_NEW_PAIR_BUTTON")) << "gone until the next discovery report";
    // The device still qualifies, so the button would return if the list went on listening after
    // it left the screen.
    list->viewWillDisappear(false);
    discovered();
    EXPECT_FALSE(has(list->specifiers(), "DYNAMIC_NEW_PAIR_BUTTON")) << "a list off screen does not hear the reports";
}

TEST_F(ZEBSettingsListControllerTests, DraggingTheListEndsTheWatchDiscovery) {
    // No watch is started: the rule holds for the list itself and needs no paired device.
    auto list = ZEBSettingsListController::init();
    list->specifiers();
    auto discovery = ZMDiscoveryManager::sharedManager();
    discovery->begin();
    ASSERT_TRUE(discovery->isDiscovering());
    list->table()->_setDragging(true);
    // Noted before the discovery is ended below, which would make the check pass in any case.
    // Ending it first and checking afterwards also keeps the shared manager from running on into
    // other tests if the check fails.
    const bool stillDiscovering = discovery->isDiscovering();
    discovery->end();
    EXPECT_FALSE(stillDiscovering);
}

TEST_F(ZEBSettingsListControllerTests, EachOwnRowShowsAnIconOfItsOwnAndEverySquareIconIsShipped) {
    // The screen is set before any image is made, so the icons are drawn for a known scale.
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    startWatch();
    auto list = ZEBSettingsListController::init();
    // Holds on to each bitmap with its row's identifier, so that a clash can name both rows.
    std::vector<std::pair<std::string, std::shared_ptr<const KQBitmap>>> shown;
    for (const auto& row : list->specifiers()) {
        if (row->isGroup() || row->cellType() != XTCellType::Link || row->identifier() == "ActiveWatch" ||
            row->identifier() == "LAUREX_ROW_ID")
            continue;
        auto icon = row->propertyForKey(XTIconImageKey).objectAs<UXImage>();
        // A missing image has to stop the test here, because the lines below read from it.
        ASSERT_TRUE(icon) << row->identifier() << ": named by the row file";
        EXPECT_FALSE(icon->isPlaceholder()) << row->identifier();
        EXPECT_EQ(icon->size(), (GRSize{29, 29})) << row->identifier();
        ASSERT_TRUE(icon->bitmap()) << row->identifier();
        // Compares the content of the bitmaps and not their addresses. Each icon is held against
        // all those before it, so every pair is compared once.
        for (const auto& [other, bitmap] : shown) EXPECT_NE(*bitmap, *icon->bitmap()) << row->identifier() << " looks like " << other;
        shown.emplace_back(row->identifier(), icon->bitmap());
    }
    // Twelve rows from General to SOS and the app layout row make 13. Without this bound, a filter
    // that let nothing through would pass unnoticed.
    EXPECT_GE(shown.size(), 13u);
    // The square icons the rows' rules name come from the app's resources, at both scales the cell asks for.
    for (const char* name : {"contacts-v3", "contacts-v4", "clock", "reminders", "health", "podcasts", "Zizazi-HeartIcon", "LaurexIcon"})
        for (int scale : {2, 3})
            EXPECT_TRUE(KQBundle::pathForImageNamed(std::string(name) + "@" + std::to_string(scale) + "x", KQBundle::mainBundle(), scale))
                << name << " at " << scale << "x";
}

}  // namespace
