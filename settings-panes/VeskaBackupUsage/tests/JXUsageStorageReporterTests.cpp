/*
 * Runs the storage reporter, its detail page and the backup row against a test backup server whose
 * journal records the requests it gets. Each test adds backups first and creates the reporter
 * afterwards, because the reporter lists them once at creation. The checks then compare three
 * views of the same state: the app's categories and total, the server's remaining backups, and the
 * page with its cells.
 */
#include <gtest/gtest.h>

#include "platform/kits/backup/JXManagerTesting.h"
#include "platform/testing/JXTestBackupServer.h"
#include "platform/ui/UXAlertController.h"
#include "settings-panes/VeskaBackupUsage/JXUsageDetailController.h"
#include "settings-panes/VeskaBackupUsage/JXUsageStorageReporter.h"
#include "settings-panes/VeskaBackupUsage/JXUsageTableViewCell.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

// Decimal gigabytes, matching the size text: 2 * GB is expected to show as "2.0 GB".
constexpr uint64_t GB = 1000 * 1000 * 1000;

class BackupUsageTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        KQBundle::setMainBundle(KQBundle::bundleWithPath(JX_TEST_BACKUP_USAGE_BUNDLE));
        server = JXTestBackupServer::install();
    }
    // The page and the navigation are released before the base fixture takes down the environment
    // they were created in.
    void TearDown() override {
        detail.reset();
        navigation.reset();
        PaneTest::TearDown();
    }
    // The reporter once it has listed the backups, and its one app.
    std::shared_ptr<XTUsageBundleApp> report() {
        // Every call creates a new reporter and so a new listing. A test that changes the server
        // afterwards has to call this again to see the change.
        reporter = JXUsageStorageReporter::init();
        auto apps = reporter->usageBundleApps();
        EXPECT_EQ(apps.size(), 1u);
        return apps.empty() ? nullptr : apps.front();
    }
    std::vector<std::string> categoryNames(const XTUsageBundleApp& app) {
        std::vector<std::string> out;
        for (const auto& category : app.categories) out.push_back(category->name);
        return out;
    }
    // The detail page, shown above an opening list.
    void openDetail() {
        auto app = report();
        opener = XTListController::init();
        navigation = UXNavigationController::initWithRootViewController(opener);
        // The page is created from the class the reporter names, as a host would do it, so a wrong
        // class shows up as a null cast below.
        detail = kq::as<JXUsageDetailController>(
            reporter->usageDetailControllerClassForUsageBundleApp(app)->create());
        // ASSERT macros may only stand in functions that return void, so the page is handed over
        // through the member instead of a return value.
        ASSERT_NE(detail, nullptr);
        // The page gets its reporter, app and parent before view() is called, so they are in place
        // when its view loads.
        detail->storageReporter = reporter;
        detail->usageBundleApp = app;
        detail->setParentController(opener);
        navigation->pushViewControllerAnimated(detail, false);
        detail->view();
    }

    std::shared_ptr<JXTestBackupServer> server;
    std::shared_ptr<JXUsageStorageReporter> reporter;
    std::shared_ptr<XTListController> opener;
    std::shared_ptr<JXUsageDetailController> detail;
};

TEST_F(BackupUsageTest, BackupsBecomeCategoriesLargestFirstWithEmptyOnesCountedAsAKilobyteAndLast) {
    server->addBackup("Small", 1 * GB);
    server->addBackup("Empty", 0);
    server->addBackup("Large", 3 * GB);
    auto app = report();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->bundleIdentifier, "com.orvane.Zizazi");
    EXPECT_EQ(categoryNames(*app), (std::vector<std::string>{"Large", "Small", "Empty"}));
    // The empty backup was added with 0 bytes but is reported as 1024, and the total below
    // includes it: 3 GB + 1 GB + 1024 bytes.
    EXPECT_EQ(reporter->sizeForCategory(app->categories[2]), 1024);
    EXPECT_FLOAT_EQ(app->totalSize, float(4 * GB + 1024));
    EXPECT_EQ(XTUsageBundleCategoryVeskaBackup(app->categories[0])->name, "Large");
    EXPECT_TRUE(reporter->allowDeletionForCategory(app->categories[0]));

    // Sizes and the app come from what was listed once.
    EXPECT_FLOAT_EQ(reporter->sizeForCategory(app->categories[0]), float(3 * GB));
    // This compares pointers: a second request must hand out the very same app object, not an
    // equal one.
    EXPECT_EQ(reporter->usageBundleApps().front(), app);
    // Still a single listing after sizes and apps were asked for repeatedly, which shows that the
    // answers come from the cache.
    EXPECT_EQ(server->journal(), std::vector<std::string>{"list"});
    // An identifier that was not in the listing has size 0.
    EXPECT_EQ(reporter->sizeForCategory(
                  XTUsageBundleCategory::categoryNamedWithIdentifierForUsageBundleApp("x", "unknown", app)), 0);
}

TEST_F(BackupUsageTest, ASingleDeletionLowersTheTotalByThatBackupAndAFailureKeepsIt) {
    auto small = server->addBackup("Small", 1 * GB);
    server->addBackup("Large", 3 * GB);
    auto app = report();
    ASSERT_NE(app, nullptr);

    // A category that does not name a backup by identifier never reaches the client.
    KQErrorRef untouched = KQError::errorWithDomain("marker", 1);
    // The marker error shows that the call returns false without writing to the error at all, and
    // the journal still holds only the listing.
    auto bogus = XTUsageBundleCategory::categoryNamedWithIdentifierForUsageBundleApp("x", "not-a-uuid", app);
    EXPECT_FALSE(reporter->deleteDataForCategoryWithError(bogus, &untouched));
    EXPECT_EQ(untouched->domain(), "marker");
    EXPECT_EQ(server->journal().size(), 1u);

    // Index 1 is "Small" because the larger backup comes first. The local reference keeps the
    // category usable after the deletion has taken it out of the app.
    auto smallCategory = app->categories[1];
    // The failure is armed for one deletion only, so the second attempt on the same category goes
    // through.
    server->failNextDeletionOf(*small->uuid);
    KQErrorRef error;
    EXPECT_FALSE(reporter->deleteDataForCategoryWithError(smallCategory, &error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(app->categories.size(), 2u);
    EXPECT_FLOAT_EQ(app->totalSize, float(4 * GB));

    EXPECT_TRUE(reporter->deleteDataForCategoryWithError(smallCategory, &error));
    // The error still held the first attempt's failure, so null here shows that a success clears
    // it.
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(categoryNames(*app), std::vector<std::string>{"Large"});
    EXPECT_FLOAT_EQ(app->totalSize, float(3 * GB)) << "the deleted backup leaves the total";
    EXPECT_FALSE(reporter->cachedCategorySizes().contains(smallCategory->identifier));
    EXPECT_EQ(server->backups().size(), 1u);
}

TEST_F(BackupUsageTest, TheDetailPageShowsEachBackupAndRemovesAllAfterTheConfirmation) {
    auto watch = server->addBackup("Anna's Watch", 2 * GB, "Wrist1,2", 2);
    server->addBackup("Old Watch", 1 * GB);
    openDetail();
    auto rows = detail->specifiers();
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows.front()->name(), "Watch Backups");
    // Row 0 is the group heading, so the first backup is rows[1], while its index path below is
    // {0, 0}. It is the 2 GB backup, as the larger one leads.
    auto first = rows[1];
    EXPECT_EQ(first->propertyForKey(XTCellClassKey).stringValue(), "JXUsageTableViewCell");
    EXPECT_EQ(first->propertyForKey(JXUsageBackupPropertyKey).objectAs<JXBackup>(), watch);
    EXPECT_EQ(rows.back()->identifier(), "DELETE_BUTTON");
    EXPECT_EQ(rows.back()->name(), "Remove All Backups");

    auto cell = kq::as<JXUsageTableViewCell>(detail->tableViewCellForRowAtIndexPath(*detail->table(), {0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), std::optional<std::string>("Anna's Watch"));
    ASSERT_TRUE(cell->detailTextLabel()->text());
    // rfind with position 0 can only match at the very start, so this is a prefix test. The date
    // that follows is left out of the comparison.
    EXPECT_EQ(cell->detailTextLabel()->text()->rfind("Regular Steel · ", 0), 0u) << *cell->detailTextLabel()->text();
    EXPECT_EQ(cell->sizeLabel()->text(), std::optional<std::string>("2.0 GB"));
    // The three labels keep their own heights, and the row shows no accessory.
    for (const auto& label : {cell->textLabel(), cell->detailTextLabel(), cell->sizeLabel()})
        EXPECT_EQ(label->contentHuggingPriorityForAxis(1), UXLayoutPriorityRequired);
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::None);
    // With a description the name sits on the middle by its baseline, without one by its centre.
    EXPECT_EQ(cell->textBottomConstraint()->firstAnchor().attribute(), UXLayoutAttribute::LastBaseline);
    // Removing the record makes the next refresh clear the description, which must switch the name
    // from its baseline to its centre. The record is put back afterwards because the specifier
    // belongs to the page.
    first->setPropertyForKey(KQValue(), JXUsageBackupPropertyKey);
    cell->refreshCellContentsWithSpecifier(first, KQValue(0.0));
    EXPECT_EQ(cell->textBottomConstraint()->firstAnchor().attribute(), UXLayoutAttribute::CenterY);
    EXPECT_EQ(cell->textLeadingConstraint()->constant(), 16);
    first->setPropertyForKey(KQValue(watch), JXUsageBackupPropertyKey);

    // Each backup's delete button stays a button, not a second drawing of the backup.
    auto button = detail->specifierForID("DELETE_DATA_" + watch->uuid->UUIDString());
    ASSERT_NE(button, nullptr);
    auto buttonPath = detail->indexPathForSpecifier(button);
    ASSERT_TRUE(buttonPath);
    auto buttonCell = detail->tableViewCellForRowAtIndexPath(*detail->table(), *buttonPath);
    // A null cast means that the button's cell is of another class than the backup row.
    EXPECT_FALSE(kq::as<JXUsageTableViewCell>(buttonCell));
    EXPECT_EQ(buttonCell->text(), button->name());

    // Disabled while editing.
    detail->setEditable(true);
    EXPECT_FALSE(detail->specifierForID("DELETE_BUTTON")->isEnabled());
    select(*detail, detail->specifierForID("DELETE_BUTTON"));
    EXPECT_FALSE(detail->presentedViewController()) << "a disabled button asks nothing";
    detail->setEditable(false);
    ASSERT_TRUE(select(*detail, detail->specifierForID("DELETE_BUTTON")));
    auto sheet = kq::as<UXAlertController>(detail->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->message(), std::optional<std::string>("All watch backups will be removed from this phone."));
    EXPECT_TRUE(UXTestDriver::tapAlertAction(*sheet, "Cancel"));
    // Cancelling leaves both backups on the server.
    EXPECT_EQ(server->backups().size(), 2u);

    // One of the two deletions is made to fail. The other backup must still go, the failure must
    // be logged once, and the page must close.
    server->failNextDeletionOf(*watch->uuid);
    detail->showDeleteAllAlert();
    EXPECT_TRUE(UXTestDriver::tapAlertAction(*detail->deleteAllAlertController(), "Remove All"));
    // The deletions may still be pending when the tap returns, so the queues are drained before
    // the results are read.
    runUntilIdle();
    EXPECT_EQ(server->backups(), std::vector<JXBackupRef>{watch}) << "the failed one stays";
    EXPECT_EQ(log().count("Removing backup Anna's Watch failed"), 1u);
    EXPECT_EQ(navigation->topViewController(), opener) << "the page closes all the same";
}

TEST_F(BackupUsageTest, RemovingAllWithoutBackupsOnlyClosesThePageAndNoServerMeansNoBackups) {
    openDetail();
    // Calls the removal directly, without the confirmation sheet.
    detail->deleteAllBackups();
    runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), opener);
    // Creating the reporter accounts for one listing and the page for the other. No deletion was
    // requested.
    EXPECT_EQ(server->journal(), (std::vector<std::string>{"list", "list"}));

    // With no server, report() still expects its one app, now with no categories and a total of 0.
    JXManagerTesting::setServer(nullptr);
    auto app = report();
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->categories.empty());
    EXPECT_EQ(app->totalSize, 0);
}

}  // namespace
