// The workouts page: the routes section after the main rows, its header,
// and its two rows opening the route list and the route sources; the route
// list itself.

#include <gtest/gtest.h>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/DataLists/QVWorkoutRouteListDataProvider.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDataSourcesTableViewController.h"
#include "health/ViewControllers/ZeroruZata/QVWorkoutsDetailViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJWorkoutRouteTableViewController.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Page = QVWorkoutsDetailViewController;
// Row identifiers of the routes section, in the order the page must list them: row 0 opens the
// routes and row 1 their sources.
const std::string kRouteList = "QVWorkoutRouteShowAllDataTableViewCell",
                  kRouteSources = "QVWorkoutRouteDataSourcesAndAccessShowAllDataTableViewCell";

// Puts the page into a real window and navigation stack, so selecting a row can push further
// screens. workouts() and select() both run the queues until idle before they return, which lets a
// test look at the top view controller straight away.
class QVWorkoutsDetailViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
        profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    // Asks display type 72 for its detail page instead of constructing one, so the choice of page
    // class is tested as well. Returns null when another kind of page comes back, so a caller has
    // to check before use.
    std::shared_ptr<Page> workouts() {
        auto type = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(72);
        auto made = kq::as<Page>(qv_detailViewControllerWithProfileDisplayDate(type, profile, KQDate::now()));
        if (!made) return nullptr;
        navigation->pushViewControllerAnimated(made, false);
        runUntilIdle();
        return made;
    }
    // Calls the table's delegate method directly, as a tap would, and waits for the push.
    void select(Page& p, int64_t section, int64_t row) {
        p.tableViewDidSelectRowAtIndexPath(*p.tableView(), {section, row});
        runUntilIdle();
    }

    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    // Takes store as an argument and so has to be declared after it.
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
    std::shared_ptr<UXNavigationController> navigation = UXNavigationController::initWithRootViewController(UXViewController::init());
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

TEST_F(QVWorkoutsDetailViewControllerTest, TheRoutesSectionComesThirdWithItsHeaderAndOpensTheRouteListAndSources) {
    auto p = workouts();
    ASSERT_TRUE(p) << "the dispatch makes the workouts page for workouts";
    auto& table = *p->tableView();
    // An assert, because sections()[2] below would read past the end of a shorter list.
    ASSERT_GE(p->sections().size(), 3u);
    EXPECT_EQ(p->sections()[2], (std::vector<std::string>{kRouteList, kRouteSources}));
    for (int64_t s = 0; s < int64_t(p->sections().size()); ++s)
        EXPECT_EQ(p->tableViewSectionIsMySection(table, s), s == 2) << s;
    // A section number beyond the end is answered with false and does not fail.
    EXPECT_FALSE(p->tableViewSectionIsMySection(table, 99));
    EXPECT_EQ(table.titleForHeaderInSection(2), XJHealthFrameworkLocalizedString("WORKOUT_ROUTES_HEADER"));
    EXPECT_EQ(table.titleForHeaderInSection(0), " ") << "the chart's blank title, as on the base page";
    EXPECT_FALSE(table.titleForHeaderInSection(1));
    EXPECT_EQ(table.cellForRowAtIndexPath({2, 0})->textLabel()->text(), QVLocalizedString("SHOW_ALL_DATA"));
    EXPECT_EQ(table.cellForRowAtIndexPath({2, 1})->textLabel()->text(), "Data Sources & Access");

    select(*p, 2, 0);
    auto list = kq::as<QVDataListViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    // The list's class does not tell what it lists. The kind of provider and the route type show
    // that the right list opened.
    EXPECT_TRUE(kq::as<QVWorkoutRouteListDataProvider>(list->dataProvider()));
    EXPECT_EQ(list->displayType()->objectType()->identifier(), XJWorkoutRouteTypeIdentifier);
    // Goes back to the page first, so the controller on top afterwards is the one pushed by row 1.
    navigation->popViewControllerAnimated(false);
    runUntilIdle();

    select(*p, 2, 1);
    auto sources = kq::as<QVDisplayTypeDataSourcesTableViewController>(navigation->topViewController());
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->displayType()->categoryIdentifier(), 2);
    EXPECT_EQ(sources->displayType()->objectType()->identifier(), XJWorkoutRouteTypeIdentifier);
}

TEST_F(QVWorkoutsDetailViewControllerTest, TheRouteListShowsEveryRouteByItsEndDate) {
    // An hour ago and ten minutes after that. Start and end differ, so the row's text shows which
    // of the two dates it uses.
    const KQDate start = KQDate::now().dateByAddingTimeInterval(-3600), end = start.dateByAddingTimeInterval(600);
    // The times of the two locations give the route its start and end. It is saved before the
    // provider starts collecting, so the provider's query finds it.
    store->saveObjectsWithCompletion({XJWorkoutRoute::workoutRouteWithLocations({{1, 2, 3, start}, {1.1, 2.1, 3, end}})}, nullptr);
    runUntilIdle();
    auto first = QVWorkoutRouteDisplayType::sharedDisplayType();
    EXPECT_NE(first, QVWorkoutRouteDisplayType::sharedDisplayType()) << "a new type each time";
    EXPECT_EQ(first->categoryIdentifier(), 2);
    auto provider = QVWorkoutRouteDisplayType::qv_listViewControllerDataProviderWithProfile(first, profile);
    // No predicate means that no filter narrows the routes listed.
    EXPECT_FALSE(provider->predicateForType(XJSeriesType::workoutRouteType()));
    int updates = 0;
    // The handler holds a reference to the local counter, so stopCollectingData() has to run
    // before this test returns.
    provider->startCollectingDataWithUpdateHandler([&] { ++updates; });
    runUntilIdle();
    ASSERT_EQ(provider->numberOfObjectsForSection(0), 1u);
    auto route = provider->objectAtIndexForSection(0, 0);
    EXPECT_EQ(provider->textForObject(route), XJFormattedStringForDate(end));
    EXPECT_EQ(provider->secondaryTextForObject(route), "");
    // At least one: the test does not fix in how many steps the answer arrives.
    EXPECT_GE(updates, 1);
    // Opening a row hands on the same route and store objects, and the provider itself becomes the
    // page's delegate.
    auto page = kq::as<XJWorkoutRouteTableViewController>(provider->viewControllerForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->workoutRoute(), route);
    EXPECT_EQ(page->healthStore(), store);
    EXPECT_EQ(page->delegate(), provider);
    provider->stopCollectingData();
}

}  // namespace
