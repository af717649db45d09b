/*
 * Tests the page that lists paired watches and backups and restores the chosen one to the watch
 * being set up. A test backup service records the restores asked of it and can be given an error
 * to return. start() installs that service, launches the app, adds further watches and only then
 * builds the page, so the list has all its sources. A selected row leads to a restore, then to a
 * done call and the crown side on success, or to an alert on failure. Cards are also built on
 * their own to check their texts and layout.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBRestoreSelectionViewController.h"
#include "companion/setup/tests/ZEBBackupServiceStandIn.h"
#include "companion/setup/tests/ZEBPostPairTestFixture.h"
#include "companion/shell/ZEBWatchView.h"
#include "platform/settingskit/XKTTitleFont.h"
#include "platform/ui/UXFont.h"
#include "platform//fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/kits/backup/JXBackupFace.h"
#include "platform/kits/backup/JXManagerTesting.h"
#include "platform/kits/setupsupport/QDRZizaziWatchAttributes.h"
#include "platform/settingskit/XKTDeviceVariants.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXLabel.h"

namespace {

// The launched watch is itself a row, so with no other watches the first backup is row 1, not row
// 0.
class ZEBRestoreSelectionTests : public ZEBPostPairTest {
protected:
    void TearDown() override {
        page.reset();
        // The manager is shared and remembers the last restore and the version limit, so it is
        // cleared between tests.
        ZEBBackupManager::sharedBackupManager()->reset();
        UXAutomationManager::sharedManager()->setAutomatedTesting(false);
        // ZEBPostPairTest has no TearDown of its own, so this is the one it inherits.
        ZEBAppTest::TearDown();
    }
    // The watch being set up and `others` more paired watches; the backups as given.
    void start(int others, std::vector<JXBackupRef> backups, bool withStore = true) {
        // The service is in place with its backups before launch, so the app cannot ask a
        // different one first.
        JXManagerTesting::setServer(service);
        service->backups = std::move(backups);
        launchWithWatch(withStore);
        for (int i = 0; i < others; ++i) {
            VXTestRegistryDevice other;
            other.name = "Other " + std::to_string(i);
            // The added watches are not active, which leaves the launched watch as the one being
            // set up.
            other.active = false;
            registry->addDevice(other);
        }
        runUntilIdle();
        auto manager = ZEBBackupManager::sharedBackupManager();
        manager->reset();
        // Set after reset(), which would clear it. The high limit keeps the watches listed; the
        // last test lowers it to empty the list.
        manager->setMinBriselVersion("99.0");
        page = ZEBRestoreSelectionViewController::init();
        page->setDelegate(engine);
        page->view()->setFrame({0, 0, 375, 667});
    }
    // Rows run through the watches first and then the backups, all in section 0.
    std::shared_ptr<ZEBRestoreTableViewCell> card(int64_t row) {
        return kq::as<ZEBRestoreTableViewCell>(page->tableViewCellForRowAtIndexPath(*page->tableView(), {0, row}));
    }
    // Calls the selection handler directly, so it does not depend on the table accepting touches.
    // The drain lets the restore and its result come through.
    void select(int64_t row) {
        page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {0, row});
        runUntilIdle();
    }
    std::shared_ptr<ZEBBackupServiceStandIn> service = std::make_shared<ZEBBackupServiceStandIn>();
    std::shared_ptr<ZEBRestoreSelectionViewController> page;
    std::shared_ptr<ZEBRecordingEngine> engine = std::make_shared<ZEBRecordingEngine>();
};

TEST_F(ZEBRestoreSelectionTests, WatchesComeFirstAndARowPastThemRestoresItsBackupThenTellsTheCrownSide) {
    start(1, {ZEBTestBackup("Newest", "9.0", 30), ZEBTestBackup("Middle", "9.0", 20), ZEBTestBackup("Oldest", "9.0", 10)});
    const size_t watches = page->pairedDevices().size();
    ASSERT_EQ(watches, 2u);
    // Two watches and three backups make five rows, so row 2 is the first backup.
    ASSERT_EQ(page->tableViewNumberOfRowsInSection(*page->tableView(), 0), 5);
    EXPECT_EQ(card(0)->pairedStatusLabel()->text(), std::optional<std::string>("Currently Paired"));
    EXPECT_EQ(card(int64_t(watches))->deviceTitleLabel()->text(), std::optional<std::string>("Newest"));
    EXPECT_EQ(card(int64_t(watches))->pairedStatusLabel()->text(), std::optional<std::string>(""));
    // Written before the restore, because the crown side sent afterwards is taken from this
    // preference.
    ZEBWriteWatchBool(app->activeWatch(), ZEBInvertUIKey, true);
    // Row 3 less the two watches is backup index 1, the one named Middle.
    select(int64_t(watches) + 1);
    EXPECT_EQ(service->restores, std::vector<std::string>{"backup " + page->backups()[1]->uuid->UUIDString()});
    EXPECT_TRUE(log().contains("Restore from Backup Complete ("));
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_EQ(crownSides(), std::vector<std::string>{"crownSide 1"}) << "invertUI YES: the crown is on the left";
    EXPECT_TRUE(page->tableView()->isUserInteractionEnabled());
    EXPECT_EQ(ZEBBackupManager::sharedBackupManager()->deviceNameToRestore(), std::optional<std::string>("Middle"));

    // The page can be used again after a restore, and a watch row is recorded as "watch" and its
    // pairing ID instead of "backup" and a UUID.
    select(0);
    EXPECT_EQ(service->restores.back(), "watch " + page->pairedDevices()[0]->pairingID()->UUIDString());
    // A missing answer counts as true here, so the page has to say no explicitly.
    EXPECT_FALSE(page->controllerAllowsNavigatingBackTo().value_or(true));
}

TEST_F(ZEBRestoreSelectionTests, WithoutTheDataStoreTheRestoreWaitsForIt) {
    // The store path is blanked in the registry, while the fixture's store member keeps the real
    // one for later.
    start(0, {ZEBTestBackup("Only", "9.0", 1)}, false);
    select(1);
    EXPECT_TRUE(service->restores.empty());
    // The table stays locked during the wait, so no second source can be picked meanwhile.
    EXPECT_FALSE(page->tableView()->isUserInteractionEnabled());
    EXPECT_TRUE(log().contains("VXDevicePropertyLocalPairingDataStorePath was still nil. Awaiting pairingDataStore property..."));
    // This also reaches the page as a property change, so the page must look for the store path
    // and not start on just any change.
    registry->setProperty(watch, VXDevicePropertyName, KQValue(std::string("Renamed")));
    runUntilIdle();
    EXPECT_TRUE(service->restores.empty()) << "another property changes nothing";
    // With the path present the pending restore starts by itself, without another selection, and
    // runs once.
    registry->setProperty(watch, VXDevicePropertyLocalPairingDataStorePath, KQValue(store));
    runUntilIdle();
    EXPECT_EQ(service->restores.size(), 1u);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
}

TEST_F(ZEBRestoreSelectionTests, AFailedRestoreShowsTheAlertAndTheTableIsUsableAgain) {
    start(0, {ZEBTestBackup("Only", "9.0", 1)});
    // The service fails the next restore, and the selection below triggers it.
    service->restoreError = JXError(JXErrorCode::BackupNotFound);
    select(1);
    auto alert = std::dynamic_pointer_cast<UXAlertController>(page->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), std::optional<std::string>("Restore Failed"));
    // The user can pick again, the flow has not moved on, and the manager does not count the
    // failed attempt as a restore.
    EXPECT_TRUE(page->tableView()->isUserInteractionEnabled());
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_FALSE(ZEBBackupManager::sharedBackupManager()->didRestore());
    EXPECT_TRUE(log().contains("Presenting 'restore failed' alert"));
}

TEST_F(ZEBRestoreSelectionTests, BackupCardsTakeTheirMaterialVersionAndRelativeDate) {
    start(0, {});
    // The housing, top and marketing fields go into the backup; material and version are what the
    // card is expected to show.
    struct Case {
        const char* name;
        KQValue housing;
        int64_t top;
        const char* marketing;
        int64_t material;
        const char* version;
    };
    // Housing 21 maps to material 2 and wins over top material 1. Housing 7 maps to nothing, so
    // top material 3 is used, and with no housing top material 4 is. An empty marketing version
    // falls back to the backup's own 9.0.
    for (const Case& c : {Case{"housing maps", KQValue(int64_t(21)), 1, "9.1 (marketing)", 2, "9.1 (marketing)"},
                          Case{"housing maps to none", KQValue(int64_t(7)), 3, "", 3, "9.0"},
                          Case{"no housing", KQValue(), 4, "", 4, "9.0"}}) {
        SCOPED_TRACE(c.name);
        auto backup = ZEBTestBackup("Backup", "9.0", KQDate::now().timeIntervalSinceReferenceDate());
        backup->housingColor = c.housing;
        backup->topEnclosureMaterial = c.top;
        backup->marketingVersion = c.marketing;
        auto cell = ZEBRestoreTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "id");
        cell->setRestoreDetailsFromBackup(backup);
        EXPECT_EQ(cell->watchView()->watchFaceFilePath(), std::nullopt) << "no face picture in the backup";
        EXPECT_EQ(cell->deviceMaterialLabel()->text(),
                  std::optional<std::string>(XKTLocalizedNameForMaterial(XKTMaterialForDeviceMaterial(c.material))));
        // Relative dates depend on the current day and locale, so the expected text is built with
        // the same formatter settings instead of being written out.
        auto relative = KQDateFormatter::init();
        relative->setDateStyle(KQDateFormatterStyle::Short);
        relative->setTimeStyle(KQDateFormatterStyle::Short);
        relative->setDoesRelativeDateFormatting(true);
        EXPECT_EQ(cell->deviceLastBackupDetailLabel()->text(),
                  std::optional<std::string>(KQFormat(KQBundle::mainBundle()->localizedStringForKey("DATE_AND_OS_%@_%@", {}, "Localizable"),
                                                      relative->stringFromDate(backup->lastModificationDate).value_or(""),
                                                      std::string(c.version))));
    }
}

TEST_F(ZEBRestoreSelectionTests, ABackupCardShowsTheFacePictureKeptWithTheBackup) {
    start(0, {});
    auto backup = ZEBTestBackup("With face", "9.0", 1);
    const std::string folder = JXBackupDirectory() + "/" + backup->uuid->UUIDString();
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // card looks for it. Its content is no real image, since only the path is checked.
    std::ofstream(folder + "/" + JXBackupActiveWatchFaceFileName) << "png";
    auto cell = ZEBRestoreTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "id");
    cell->setRestoreDetailsFromBackup(backup);
    EXPECT_EQ(cell->watchView()->watchFaceFilePath(), std::optional<std::string>(folder + "/" + JXBackupActiveWatchFaceFileName));
}

TEST_F(ZEBRestoreSelectionTests, AWatchCardWithoutADateShowsTheVersionAloneAndATallTextBlockStillLaysOut) {
    start(0, {});
    registry->setSystemVersion(watch, "9.2");
    runUntilIdle();
    auto cell = ZEBRestoreTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "id");
    cell->setRestoreDetailsFromDevice(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice());
    // With no backup date the label holds the bare version, not the date-and-version format.
    EXPECT_EQ(cell->deviceLastBackupDetailLabel()->text(), std::optional<std::string>("9.2"));
    std::string longName;
    for (int i = 0; i < 12; ++i) longName += "A long watch name\n";  // the toolkit breaks lines at newlines only
    cell->deviceTitleLabel()->setText(longName);
    // Twelve lines of title do not fit in 156 points, which forces the too-tall layout.
    cell->setFrame({0, 0, 320, 156});
    cell->layoutSubviews();
    EXPECT_TRUE(log().contains("Back text group is too tall. "));
    // The title starts above the watch picture, and the detail line still comes below the title.
    EXPECT_LT(cell->deviceTitleLabel()->frame().origin.y, cell->watchView()->frame().origin.y);
    EXPECT_GT(cell->deviceLastBackupDetailLabel()->frame().origin.y, cell->deviceTitleLabel()->frame().origin.y);
}

TEST_F(ZEBRestoreSelectionTests, TheHeaderIsSizedByItsTwoTextsAndAnEmptyListOffersNothingToAutomation) {
    start(0, {});
    ZEBBackupManager::sharedBackupManager()->reset();
    auto header = ZEBRestoreHeaderView::initWithFrame({});
    EXPECT_TRUE(header->title()->font()->isEqual(*XKTTitleFont())) << "the kit's title font";
    const GRSize fitted = header->sizeThatFits({375, 0});
    const double m = 16;  // the default screen's side margin
    // The texts are measured at 375 less both margins, 343 points.
    const GRSize title = header->title()->sizeThatFits({375 - 2 * m, 0});
    const GRSize instruction = header->instruction()->sizeThatFits({375 - 2 * m, 0});
    // The fixed spacing adds 50 points to the two text heights. The width is that of the wider
    // text, without the margins.
    EXPECT_EQ(fitted.height, title.height + 15 + 10 + instruction.height + 25);
    EXPECT_EQ(fitted.width, std::max(title.width, instruction.width));

    // Only the watch being set up, on a newer version than allowed: nothing to list.
    registry->setSystemVersion(watch, "9.0");
    runUntilIdle();
    // Version 9.0 is above the new limit of 1.0, so the watch drops out. A new page is then built,
    // because the one from start() was made under the old limit.
    ZEBBackupManager::sharedBackupManager()->setMinBriselVersion("1.0");
    UXAutomationManager::sharedManager()->setAutomatedTesting(true);
    auto empty = ZEBRestoreSelectionViewController::init();
    empty->viewDidAppear(false);
    ASSERT_EQ(empty->tableViewNumberOfRowsInSection(*empty->tableView(), 0), 0);
    // The action still reports success with zero rows; the page logs that there was nothing to
    // pick and asks for no restore.
    EXPECT_TRUE(UXAutomationManager::sharedManager()->performActionFromViewPath(
        QDRZizaziPlaceholderButton, "ZEBRestoreSelectionViewController:DefaultView"));
    runUntilIdle();
    EXPECT_TRUE(service->restores.empty());
    EXPECT_TRUE(log().contains("Automation: no restore source to pick"));
}

}  // namespace
