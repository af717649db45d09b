// An app's authorization settings page: the view-all-data section among the
// platform page's sections, its one row and what it opens; the platform
// page's own rows unchanged.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/ViewControllers/Sources/QVAuthorizationSettingsViewController.h"
#include "health/ViewControllers/Sources/QVStoredDataByCategoryViewController.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"

namespace {

class QVAuthorizationSettingsViewControllerTest : public QVPageTest {
protected:
    // Source and authorization controller are set before the push, so the page has both when its
    // view is first shown. An empty list of types leaves out the section for that kind of access.
    // The push is not animated, and the loop is run so that the table is ready for the caller.
    std::shared_ptr<QVAuthorizationSettingsViewController> page(std::vector<XJObjectTypeRef> sharing, std::vector<XJObjectTypeRef> reading) {
        auto made = QVAuthorizationSettingsViewController::initWithProfileStyle(profile, UXTableViewStyle::Grouped);
        made->setSource(app);
        made->setAuthorizationController(XJSourceAuthorizationController::initWithHealthStoreSourceTypesForSharingTypesForReading(
            profile->healthStore(), app, std::move(sharing), std::move(reading)));
        navigation->pushViewControllerAnimated(made, false);
        runUntilIdle();
        return made;
    }
    // Translates each table position into the section's fixed number. The two differ: in a page
    // with the numbers 0, 2, 3, position 2 is section number 3.
    static std::vector<int64_t> numbers(QVAuthorizationSettingsViewController& p) {
        std::vector<int64_t> out;
        for (int64_t s = 0; s < p.numberOfSectionsInTableView(*p.tableView()); ++s) out.push_back(p.authorizationSectionForSection(s));
        return out;
    }
    XJSourceRef app = XJSource::initWithNameBundleIdentifierIsApplication("Runner", "com.example.runner", true);
    XJObjectTypeRef heartRate = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
};

TEST_F(QVAuthorizationSettingsViewControllerTest, TheViewAllDataSectionStandsByItsNumberWithoutHeaderAndOneRow) {
    // Number 3 is the view-all-data section, 2 is the update section and 4 the read section. No
    // section numbered 1 appears on this page.
    EXPECT_EQ(numbers(*page({heartRate}, {heartRate})), (std::vector<int64_t>{0, 2, 3, 4})) << "between update and read";
    auto updateOnly = page({heartRate}, {});
    EXPECT_EQ(numbers(*updateOnly), (std::vector<int64_t>{0, 2, 3})) << "last without a read section";
    auto& table = *updateOnly->tableView();
    EXPECT_EQ(updateOnly->tableViewTitleForHeaderInSection(table, 2), std::nullopt);
    EXPECT_EQ(updateOnly->tableViewNumberOfRowsInSection(table, 2), 1);
    // The path is table position 2, row 0. Positions, not section numbers, go into the table
    // calls.
    auto row = updateOnly->tableViewCellForRowAtIndexPath(table, {2, 0});
    EXPECT_EQ(row->reuseIdentifier(), "ViewDataCell");
    EXPECT_EQ(row->textLabel()->text(), XJHealthInterfaceLocalizedString("VIEW_ALL_DATA"));
    EXPECT_EQ(row->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
    // Position 1 is the update section, number 2, whose header must still come from the platform
    // page.
    EXPECT_EQ(updateOnly->tableViewTitleForHeaderInSection(table, 1), XJHealthInterfaceLocalizedString("ALLOW_UPDATE_HEADER")) << "the platform's own";
}

TEST_F(QVAuthorizationSettingsViewControllerTest, TheRowPushesTheAppsStoredDataAndOtherTapsStayThePlatformPages) {
    auto p = page({heartRate}, {});
    auto& table = *p->tableView();
    // Row 0 of the update section is the heart rate type. The tap must reach the platform page,
    // which toggles the type and pushes nothing.
    p->tableViewDidSelectRowAtIndexPath(table, {1, 0});
    runUntilIdle();
    EXPECT_EQ(p->toggledTypes().size(), 1u) << "a type row still flips its decision";
    EXPECT_EQ(navigation->topViewController(), p);

    p->tableViewDidSelectRowAtIndexPath(table, {2, 0});
    runUntilIdle();
    auto stored = std::dynamic_pointer_cast<QVSourceStoredDataViewController>(navigation->topViewController());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->source(), app);
    EXPECT_EQ(stored->profile(), profile);
    // The back item belongs to the page being left, not the pushed one, since a navigation bar
    // takes its back title from the page underneath.
    ASSERT_NE(p->navigationItem()->backBarButtonItem(), nullptr);
    EXPECT_EQ(p->navigationItem()->backBarButtonItem()->title(), XJHealthInterfaceLocalizedString("BACK_TO_SOURCE_PERMISSIONS"));
}

}  // namespace
