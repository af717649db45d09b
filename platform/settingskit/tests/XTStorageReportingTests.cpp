#include <gtest/gtest.h>

#include "platform/settingskit/XTStorageReporting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class Reporter : public XTStorageReporting {
public:
    Reporter() {
        app = XTUsageBundleApp::usageBundleAppWithBundleIdentifierName("com.orvane.health", "Health");
        app->categories = {XTUsageBundleCategory::categoryNamedWithIdentifierForUsageBundleApp("Records", "records", app),
                           XTUsageBundleCategory::categoryNamedWithIdentifierForUsageBundleApp("Backups", "backups", app)};
        app->totalSize = 3e6;
    }
    std::vector<std::shared_ptr<XTUsageBundleApp>> usageBundleApps() override { return {app}; }
    double sizeForCategory(const std::shared_ptr<XTUsageBundleCategory>& c) override {
        return c->identifier == "records" ? 1e6 : (deleted ? 0 : 2e6);
    }
    bool allowDeletionForCategory(const std::shared_ptr<XTUsageBundleCategory>& c) override {
        return c->identifier == "backups";
    }
    bool deleteDataForCategoryWithError(const std::shared_ptr<XTUsageBundleCategory>&, KQErrorRef* error) override {
        deleted = true;
        if (error) *error = nullptr;
        return true;
    }
    std::shared_ptr<XTUsageBundleApp> app;
    bool deleted = false;
};

class XTStorageReportingTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
    }
};

TEST_F(XTStorageReportingTest, TheDetailPageHasARowPerCategoryTheTotalAndAConfirmedDelete) {
    auto reporter = std::make_shared<Reporter>();
    auto parent = XTListController::init();
    auto opening = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Health", nullptr, {}, {}, nullptr,
                                                                                 XTCellType::Link, nullptr);
    parent->setSpecifiers({opening});
    auto navigation = UXNavigationController::initWithRootViewController(parent);
    auto detail = XTUsageBundleDetailController::init();
    detail->storageReporter = reporter;
    detail->usageBundleApp = reporter->app;
    detail->setParentController(parent);
    detail->setSpecifier(opening);
    navigation->pushViewControllerAnimated(detail, false);

    auto table = detail->table();
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->text(), "Records");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->detailText(), "1.0 MB");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->detailText(), "2.0 MB");
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->text(), "Total Size");
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->detailText(), "3.0 MB");
    EXPECT_EQ(table->cellForRowAtIndexPath({2, 0})->text(), "Delete Data");

    parent->table()->clearUpdates();
    ASSERT_TRUE(UXTestDriver::selectRow(*table, {2, 0}));
    auto alert = std::dynamic_pointer_cast<UXAlertController>(detail->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Backups");
    EXPECT_EQ(alert->message(), "Deleting this data removes it from this phone.");
    ASSERT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
    EXPECT_FALSE(reporter->deleted);
    ASSERT_TRUE(UXTestDriver::tapAlertAction(*alert, "Delete"));
    EXPECT_TRUE(reporter->deleted);
    EXPECT_EQ(detail->table()->cellForRowAtIndexPath({0, 1})->detailText(), "Zero KB");
    ASSERT_EQ(parent->table()->updates().size(), 1u);
    EXPECT_EQ(parent->table()->updates()[0].kind, UXTableViewUpdate::Kind::ReloadRows);
}

// A row naming the cell class gets it made by that name (as a list makes it): the same title-and-size
// row, the size against the trailing edge at its own width, beside the title.
TEST_F(XTStorageReportingTest, TheUsageCellMadeByItsNameShowsItsSizeBesideTheTitle) {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("Music", nullptr, {}, {}, nullptr,
                                                                             XTCellType::TitleValue, nullptr);
    auto cell = kq::as<XTUsageBundleCell>(KQClass::named("XTUsageBundleCell")->create());
    ASSERT_TRUE(cell);
    cell->refreshCellContentsWithSpecifier(row, KQValue(600.0));
    cell->setFrame({0, 0, 375, 44});
    cell->layoutSubviews();
    const GRRect title = cell->textLabel()->frame(), size = cell->detailTextLabel()->frame();
    EXPECT_EQ(cell->detailTextLabel()->text(), "600 bytes");
    EXPECT_GT(size.width(), 0);
    EXPECT_GT(size.height(), 0);
    EXPECT_LE(title.maxX(), size.x());
    EXPECT_EQ(size.maxX(), 375 - 15);
    // A size its row's getter already wrote out (the watch's usage page's) stays as written.
    auto written = XTUsageBundleCell::initWithSpecifier(row);
    written->refreshCellContentsWithSpecifier(row, KQValue(std::string("600.0 MB")));
    written->layoutSubviews();
    EXPECT_EQ(written->detailTextLabel()->text(), "600.0 MB");
}

TEST(XTLocalizedSizeString, PowersOfAThousand) {
    EXPECT_EQ(XTLocalizedSizeString(0), "Zero KB");
    EXPECT_EQ(XTLocalizedSizeString(512), "512 bytes");
    EXPECT_EQ(XTLocalizedSizeString(2500), "2 KB");
    EXPECT_EQ(XTLocalizedSizeString(1.25e9), "1.2 GB");
}

}  // namespace
