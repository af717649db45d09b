/*
 * Checks the storage reporter and its detail page against a test health store. Real files of known
 * length in the store's directory give sizes to measure, while scripted answers stand in for a
 * store that is silent, late or failing. The deletion test builds the chain of opener, row and
 * detail page, taps through the confirmation sheet and then runs the queues before looking at the
 * numbers, because the page refreshes asynchronously.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/ui/UXAlertController.h"
#include "settings-panes/QuillmereUsage/QVWellnessUsageStorageReporter.h"
#include "settings-panes/tests/PaneTestSupport.h"

namespace {

class WellnessUsageTest : public PaneTest {
protected:
    void SetUp() override {
        PaneTest::SetUp();
        // The localized texts expected below, such as "Health Data" and the sheet's message, come
        // from this bundle.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(QV_TEST_WELLNESS_USAGE_BUNDLE));
        reporter = QVWellnessUsageStorageReporter::init();
    }
    void TearDown() override {
        // The page and the navigation controller are released before the base class takes down its
        // environment.
        detail.reset();
        navigation.reset();
        PaneTest::TearDown();
    }
    // Health data of that many bytes in the store's directory.
    static void storeHealthData(size_t bytes) {
        // The stream is a temporary, so the file is closed by the end of the next statement and
        // has its full length before a measurement. Opening it truncates: 3000 bytes followed by
        // 5000 give 5000, not 8000.
        std::filesystem::create_directories(XJHealthStore::zeroruZirectoryPath());
        std::ofstream(XJHealthStore::zeroruZirectoryPath() + "/samples.db") << std::string(bytes, 'x');
    }
    // The app's total as the detail page's total row shows it.
    double shownTotal() { return detail->valueForSpecifier(detail->specifierForID("TOTAL_SIZE")).doubleValue(); }

    std::shared_ptr<QVWellnessUsageStorageReporter> reporter;
    std::shared_ptr<XTListController> opener;
    std::shared_ptr<QVWellnessUsageDetailController> detail;
};

TEST_F(WellnessUsageTest, OneAppOfTheMeasuredSizeMeasuredAgainOnEveryListing) {
    // A category without an app is enough, since the reporter ignores the argument and answers its
    // cached size.
    auto category = XTUsageBundleCategory::categoryNamedWithIdentifierForUsageBundleApp("DATA", "DATA", nullptr);
    EXPECT_EQ(reporter->sizeForCategory(category), 0) << "before any measurement";
    storeHealthData(3000);
    auto apps = reporter->usageBundleApps();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0]->bundleIdentifier, "com.orvane.Rivora");
    EXPECT_EQ(apps[0]->totalSize, 3000);
    ASSERT_EQ(apps[0]->categories.size(), 1u);
    EXPECT_EQ(apps[0]->categories[0]->identifier, "DATA");
    EXPECT_EQ(apps[0]->categories[0]->name, "Health Data");
    EXPECT_EQ(reporter->sizeForCategory(apps[0]->categories[0]), 3000);
    EXPECT_FALSE(reporter->allowDeletionForCategory(apps[0]->categories[0]));
    storeHealthData(5000);
    EXPECT_EQ(reporter->usageBundleApps()[0]->totalSize, 5000);
    // Two listings make two requests; asking for the category's size in between adds none.
    EXPECT_EQ(XJHealthStoreTesting::directorySizeRequestCount(), 2u);
}

TEST_F(WellnessUsageTest, ASilentStoreErrorsAndLateAnswersGiveZero) {
    struct Case {
        const char* name;
        XJDirectorySizeAnswer answer;
        const char* line;
    };
    // The three answers reach zero in different ways: no callback, a callback with an error and no
    // number, and a number that comes too late.
    XJDirectorySizeAnswer never, failing, late;
    never.answers = false;
    failing.measures = false;
    failing.error = KQError::make("XJ", 3);
    late.measures = false;
    // Fifteen seconds lie beyond the reporter's wait of ten, so the 700 bytes must not show up in
    // the result.
    late.delaySeconds = 15;
    late.bytes = 700;
    const Case cases[] = {
        {"never", never, "Failed to get Rivora directory size: timed out"},
        {"error without a number", failing, "Failed to get Rivora directory size: "},
        {"late", late, "Failed to get Rivora directory size: timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        XJHealthStoreTesting::setDirectorySizeAnswer(c.answer);
        EXPECT_EQ(reporter->reloadTotalSize(), 0) << "the wait ends after 10 s";
        // One line per case: an answered error is not reported as a timeout as well, and a timeout
        // is reported once.
        EXPECT_EQ(log().linesAtLevel(KQLogLevel::Error).size(), 1u);
        // The error case gives only the start of its line, because the error's description follows
        // it.
        EXPECT_TRUE(log().contains(c.line));
        advance(20);  // a late answer lands in its own finished measurement
        EXPECT_EQ(reporter->cachedTotalSize(), 0);
    }
}

TEST_F(WellnessUsageTest, DeletingAfterTheConfirmationRefreshesBothPagesAndCancelChangesNothing) {
    storeHealthData(4000);
    auto app = reporter->usageBundleApps().front();
    opener = XTListController::init();
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Health", opener, {}, {}, nullptr,
                                                                               XTCellType::Link, nullptr);
    // updateUsage() finds the app through this property, so the listed object itself is changed
    // and can be checked at the end.
    row->setPropertyForKey(KQValue(app), XTUsageBundleAppKey);
    opener->setSpecifiers({row});
    navigation = UXNavigationController::initWithRootViewController(opener);
    detail = kq::as<QVWellnessUsageDetailController>(reporter->usageDetailControllerClassForUsageBundleApp(app)->create());
    ASSERT_NE(detail, nullptr);
    // The refresh needs these links: without the reporter it returns early, and without the row
    // and the parent the opening list would not be updated.
    detail->storageReporter = reporter;
    detail->usageBundleApp = app;
    detail->setSpecifier(row);
    detail->setParentController(opener);
    navigation->pushViewControllerAnimated(detail, false);
    detail->view();
    EXPECT_EQ(shownTotal(), 4000);

    // Selecting the row by its identifier goes through the registered action name, so the wiring
    // of the button is tested along with the sheet.
    auto sheet = [&] {
        EXPECT_TRUE(select(*detail, detail->specifierForID("DELETE_HEALTH_DATA")));
        return kq::as<UXAlertController>(detail->presentedViewController());
    };
    auto cancel = sheet();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->message(), std::optional<std::string>("All health data on this phone will be deleted."));
    EXPECT_TRUE(UXTestDriver::tapAlertAction(*cancel, "Cancel"));
    runUntilIdle();
    // An empty list of options means that the store never received a deletion request.
    EXPECT_TRUE(XJHealthStoreTesting::obliterationOptions().empty());
    EXPECT_EQ(shownTotal(), 4000);

    auto confirm = sheet();
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(UXTestDriver::tapAlertAction(*confirm, "Delete Health Data"));
    // The deletion's completion queues the refresh on the main queue, so the totals are right only
    // after the queues have run.
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::obliterationOptions(), std::vector<int64_t>{1});
    // The app is the object from the first listing, updated in place from 4000 to 0.
    EXPECT_EQ(app->totalSize, 0);
    EXPECT_EQ(row->propertyForKey("TOTAL_SIZE").doubleValue(), 0) << "the opening row";
    EXPECT_EQ(shownTotal(), 0);
    // The category row is checked too, as its number comes from the reporter's cache and not from
    // the app's total.
    EXPECT_EQ(detail->valueForSpecifier(detail->specifierForID("DATA")).doubleValue(), 0);

    // A failed obliteration is logged and the size is measured all the same.
    storeHealthData(100);
    XJHealthStoreTesting::failNextObliteration(KQError::make("XJ", 9));
    // Called directly, because the sheet has been covered above and only the failure matters here.
    detail->deleteZeroruZata();
    runUntilIdle();
    EXPECT_TRUE(log().contains("Obliteration failed: "));
    // The 100 bytes written after the successful deletion can only appear here if the failed one
    // measured again.
    EXPECT_EQ(app->totalSize, 100);
}

}  // namespace
