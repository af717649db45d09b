// The display-type page: its section model per type, the apps section
// coming and going with the store data and the install setting, the applied
// time scope, the add form's presentation, show all data, the unit row and
// restoring its actions.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVChartHosts.h"
#include "health/InteractiveCharts/QVInteractiveChartActivityController.h"
#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Models/QVStoreDataProvider.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/Sources/QVAccessTableViewCell.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDataSourcesTableViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailCells.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "health/ViewControllers/ZeroruZata/QVUnitPreferenceViewController.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/kits/storeservices/KQStoreLookup.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

namespace {

using Page = QVDisplayTypeDetailViewController;
using Sections = Page::Sections;

// These strings are both the expected entries of sections() and the keys cellOf and select search
// with. They must match the page's own row names exactly: with a mismatch cellOf gives null and
// select touches no row.
const std::string kChart = "QVInteractiveChartTableViewCell", kFavorite = "XJFavoriteSwitchTableViewCell",
                  kShowAll = "QVShowAllDataTableViewCell", kAccess = "QVAccessTableViewCell", kUnit = "QVUnitTableViewCell",
                  kApps = "QVAppSwooshTableViewCell", kDescription = "QVDisplayTypeDescriptionTableViewCell";

// Each test gets its own store, profile, navigation and window. The fields are built before SetUp
// runs, so the profile already exists when the environment's SetUp does its work. Pages pushed
// with page() stay on the one navigation until a test pops them.
class QVDisplayTypeDetailViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // This belongs to the manager of one profile, so a test that swaps in another profile has
        // to do it again.
        profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // The ids are the ones storeDataArrives hands out. Id 10 gets the bundle id
        // com.example.app10, and the apps cell is later expected to hold three store items.
        for (int64_t id : {10, 20, 30}) KQStoreLookupTesting::setItemForItemIdentifier(id, {{"bundleId", "com.example.app" + std::to_string(id)}});
    }

    static XJDisplayTypeRef type(int64_t identifier) { return XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(identifier); }
    // A shipped type with some of its row changed.
    static XJDisplayTypeRef changed(int64_t identifier, const KQDictionary& changes) {
        // The changes go into a copy of the row and a new type is built from it, so the shared
        // controller's type stays as it was. The id is kept unless the changes name it: changed(3,
        // ...) is still type 3.
        KQDictionary row = type(identifier)->dictionaryRepresentation();
        for (const auto& [key, value] : changes) row.set(key, value);
        return XJDisplayType::initFromDictionary(row);
    }
    // With load false the page is made but not pushed, which leaves its view unloaded. The caller
    // then has to push it before reading cells.
    std::shared_ptr<Page> page(const XJDisplayTypeRef& displayType, bool load = true) {
        auto made = Page::initWithDisplayTypeDisplayCategoryProfileDisplayDate(displayType, nullptr, profile, KQDate::now());
        if (load) {
            // The push is not animated and the queue is drained afterwards, so work the page put
            // off while appearing is done before a test looks at it.
            navigation->pushViewControllerAnimated(made, false);
            runUntilIdle();
        }
        return made;
    }
    // The store now holds three apps for the type, and says so.
    void storeDataArrives(const XJDisplayTypeRef& displayType) {
        // Store items are keyed by the identifier of the object type, not by the display type's
        // number. The type passed in must therefore have an object type, as it is dereferenced
        // here.
        const std::string id = displayType->objectType()->identifier();
        // The ids go in before the download call, so whoever is told about the new data finds them
        // there. Draining the queue then lets the pages take the change in.
        QVStoreDataProvider::sharedInstance()->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{id, {10, 20, 30}}});
        QVStoreDataProvider::sharedInstance()->downloadStoreDataForXJDisplayTypeIfNecessary(*displayType);
        runUntilIdle();
    }
    // Finds the row by name in the page's section model and asks the table for the cell at the
    // same position, so it relies on model and table agreeing. For heart rate the unit row is
    // section 1, row 3. A name not in the model gives null.
    std::shared_ptr<UXTableViewCell> cellOf(Page& p, const std::string& row) {
        for (size_t s = 0; s < p.sections().size(); ++s)
            for (size_t r = 0; r < p.sections()[s].size(); ++r)
                if (p.sections()[s][r] == row) return p.tableView()->cellForRowAtIndexPath({int64_t(s), int64_t(r)});
        return nullptr;
    }
    // Calls the page's selection method directly instead of touching the table. Unlike cellOf it
    // does not stop at the first match, so a name listed twice would be selected twice. Without a
    // match it just drains the queue.
    void select(Page& p, const std::string& row) {
        for (size_t s = 0; s < p.sections().size(); ++s)
            for (size_t r = 0; r < p.sections()[s].size(); ++r)
                if (p.sections()[s][r] == row) p.tableViewDidSelectRowAtIndexPath(*p.tableView(), {int64_t(s), int64_t(r)});
        runUntilIdle();
    }

    // Order matters in these declarations: members are initialised from top to bottom, the profile
    // takes the store and the navigation takes the root.
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
    std::shared_ptr<UXViewController> root = UXViewController::init();
    std::shared_ptr<UXNavigationController> navigation = UXNavigationController::initWithRootViewController(root);
    std::shared_ptr<UXWindow> window = UXWindow::init();
};

TEST_F(QVDisplayTypeDetailViewControllerTest, TheSectionsFollowWhatTheTypeAllows) {
    struct Case {
        const char* name;
        XJDisplayTypeRef type;
        Sections sections;
    };
    // The three cases differ in which optional rows they have. Changing two values of type 3
    // removes the favourite row and adds a description section, while show all, access and unit
    // stay.
    const Case cases[] = {
        {"heart rate: one unit, no summary", type(6), {{kChart}, {kFavorite, kShowAll, kAccess, kUnit}}},
        {"the activity summary: no show all, no unit", type(9), {{kChart}, {kFavorite, kAccess}}},
        {"no favourite, a summary", changed(3, {{"favorite", false}, {"summary", "How tall you are."}}),
         {{kChart}, {kShowAll, kAccess, kUnit}, {kDescription}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops here if a type is unknown, because the page and the checks below dereference it.
        ASSERT_TRUE(c.type);
        auto p = page(c.type);
        EXPECT_EQ(p->sections(), c.sections);
        EXPECT_EQ(p->navigationItem()->title(), c.type->displayName());
        // The table is counted apart from the model, since a change to sections() that the table
        // was not told about would otherwise pass.
        EXPECT_EQ(p->tableView()->numberOfSections(), int64_t(c.sections.size()));
        // The chart stands at the top, under a one-pixel header titled with one space: no header band.
        EXPECT_EQ(p->tableView()->rectForHeaderInSection(0).size.height, XJUIOnePixel());
        EXPECT_EQ(p->tableView()->rectForHeaderInSection(1).size.height, 0);
        EXPECT_EQ(p->tableView()->titleForHeaderInSection(0), " ");
        EXPECT_FALSE(p->tableView()->titleForHeaderInSection(1));
        // With only the one-pixel header above it, the first row starts one pixel down. Any extra
        // band over the chart would shift this value.
        EXPECT_EQ(p->tableView()->rectForRowAtIndexPath({0, 0}).origin.y, XJUIOnePixel());
        // The chart must be a child of the page as well as have its view in a cell, so that it
        // takes part in the page's appearance.
        EXPECT_EQ(p->interactiveChartViewController()->parentViewController(), p);
        // Comparing two booleans checks both directions: the activity summary gets the activity
        // chart, and the other types must not get it.
        EXPECT_EQ(bool(kq::as<QVInteractiveChartActivityController>(p->interactiveChartViewController())), c.type->isActivitySummary());
        auto chart = kq::as<QVInteractiveChartTableViewCell>(cellOf(*p, kChart));
        ASSERT_TRUE(chart);
        // The cell has to host the view of the page's own chart controller, not of a second one.
        EXPECT_EQ(chart->hostedView(), p->interactiveChartViewController()->view());
        EXPECT_EQ(bool(p->navigationItem()->rightBarButtonItem()), c.type->allowsManualEntry());
        // Looks for a whole section holding nothing but the description, so its offset is also the
        // section number. In the third case that is 2; in the first two the search ends at end()
        // and the block is skipped.
        const auto description = std::find(c.sections.begin(), c.sections.end(), std::vector<std::string>{kDescription});
        if (description != c.sections.end()) {
            const int64_t at = description - c.sections.begin();
            EXPECT_EQ(p->tableView()->estimatedHeightForRowAtIndexPath({at, 0}), 42);
            EXPECT_EQ(kq::as<QVDisplayTypeDescriptionTableViewCell>(cellOf(*p, kDescription))->descriptionLabel()->text(),
                      "How tall you are.");
        }
        // Section 1 exists in all three cases, so this shows that the description's special height
        // does not spread to ordinary rows.
        EXPECT_EQ(p->tableView()->estimatedHeightForRowAtIndexPath({1, 0}), XJTableViewDefaultRowHeight);
        // Takes the page off again, so the next case starts from the bare root and the stack does
        // not grow.
        navigation->popToRootViewControllerAnimated(false);
        runUntilIdle();
    }
}

TEST_F(QVDisplayTypeDetailViewControllerTest, AppsAreAppendedOrPutBeforeTheDescriptionAndLeaveWhenInstallingIsForbidden) {
    auto withSummary = changed(5, {{"summary", "Lean mass."}});
    auto bare = type(6);
    // Both pages are loaded and stay on the same navigation, so both can react to each arrival of
    // data. That is what lets the next checks tell a page's own type from another's.
    auto described = page(withSummary);
    auto plain = page(bare);
    storeDataArrives(bare);
    // Three is the count before any apps: chart, rows and description. The plain page starts with
    // two sections and grows to three.
    EXPECT_EQ(described->sections().size(), 3u) << "a notification for another type changes nothing";
    EXPECT_EQ(plain->sections().back(), std::vector<std::string>{kApps}) << "appended without a description";
    EXPECT_EQ(plain->sections().size(), 3u);

    storeDataArrives(withSummary);
    ASSERT_EQ(described->sections().size(), 4u);
    // The description keeps the last place, so the apps take index 2 and push it to 3.
    EXPECT_EQ(described->sections()[2], std::vector<std::string>{kApps});
    EXPECT_EQ(described->sections()[3], std::vector<std::string>{kDescription});
    EXPECT_EQ(described->tableView()->numberOfSections(), 4);
    auto apps = kq::as<QVAppSwooshTableViewCell>(cellOf(*described, kApps));
    ASSERT_TRUE(apps);
    EXPECT_EQ(apps->storeItems().size(), 3u);
    // The update may run again while the section is in place and must not add a second one.
    described->updateAppsSectionIfNecessary();
    EXPECT_EQ(described->sections().size(), 4u) << "already there";

    // The restriction is set before the notification is posted, so the page finds installing
    // forbidden when it looks again on becoming active.
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowOnDeviceAppInstallation, int32_t(KQRestrictionValue::Forbidden));
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidBecomeActiveNotification, nullptr);
    runUntilIdle();
    // Comparing the full model shows that just the apps section left and that the description
    // moved back to index 2. The table's own count must follow.
    EXPECT_EQ(described->sections(), (Sections{{kChart}, {kFavorite, kShowAll, kAccess, kUnit}, {kDescription}}));
    EXPECT_EQ(described->tableView()->numberOfSections(), 3);
}

TEST_F(QVDisplayTypeDetailViewControllerTest, TheFavouriteSwitchWritesAndFollowsTheFavourites) {
    // A profile made after the environment's reset, so its favourites finish loading.
    profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(store));
    // SetUp did this for the profile that was just replaced; the new one has its own activity
    // manager.
    profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
    runUntilIdle();
    auto p = page(type(6));
    auto favorite = kq::as<XJFavoriteSwitchTableViewCell>(cellOf(*p, kFavorite));
    ASSERT_TRUE(favorite);
    auto favorites = profile->favoriteDisplayTypesController();
    // Cell and test share one controller, so a write from either side can be seen by the other.
    EXPECT_EQ(favorite->favoriteDisplayTypesController(), favorites);
    EXPECT_FALSE(favorite->isOn());
    // Stands for the user's flip of the switch. The result is read from the controller, not from
    // the cell, to show that the write went through.
    favorite->_userSetOn(true);
    runUntilIdle();
    EXPECT_TRUE(favorites->displayTypeIsFavorited(type(6)));
    // Now the other direction: the controller is changed and the cell is left alone.
    favorites->setIsFavoritedDisplayType(false, type(6));
    runUntilIdle();
    EXPECT_FALSE(favorite->isOn()) << "the cell follows the controller";
}

TEST_F(QVDisplayTypeDetailViewControllerTest, StoreDataBeforeTheViewLoadsIsTakenInWhenTheSectionsAreBuilt) {
    auto p = page(type(6), false);
    // The data arrives while the page has no sections to add to, so an update made at this moment
    // could not be what shows the apps later.
    storeDataArrives(type(6));
    EXPECT_FALSE(p->isViewLoaded());
    // Still empty, so the section found after the push was put there while the page loaded.
    EXPECT_TRUE(p->sections().empty());
    navigation->pushViewControllerAnimated(p, false);
    runUntilIdle();
    EXPECT_EQ(p->sections().back(), std::vector<std::string>{kApps});
}

TEST_F(QVDisplayTypeDetailViewControllerTest, AnHourScopeBecomesDayWrittenBackAndReloadedAndAnUnchangedScopeDoesNothing) {
    struct Observer : QVSelectedTimeScopeObserver {
        // Counts each notice of a write, including those the test causes itself, hence the resets
        // to 0 below.
        int writes = 0;
        void timeScopeControllerDidUpdateSelectedTimeScope(QVSelectedTimeScopeController&) override { ++writes; }
    };
    auto observer = std::make_shared<Observer>();
    auto scopes = profile->selectedTimeScopeController();
    // Set before the observer is added, so this write is not counted.
    scopes->setSelectedTimeScope(XJTimeScopeDay);
    scopes->addObserver(observer);
    auto p = page(type(6));
    EXPECT_EQ(observer->writes, 0) << "day at the first appearance: nothing happens";
    scopes->setSelectedTimeScope(4);
    // The line above has just been counted, and loading the page may have left updates in the
    // table. Both records are cleared so that what follows comes from viewWillAppear alone.
    observer->writes = 0;
    p->tableView()->clearUpdates();
    p->viewWillAppear(false);
    EXPECT_EQ(scopes->selectedTimeScope(), XJTimeScopeDay);
    EXPECT_EQ(p->appliedTimeScope(), XJTimeScopeDay);
    // One write means the page replaced the stored scope once and did not answer its own change
    // with another.
    EXPECT_EQ(observer->writes, 1);
    // Reads the table's recorded updates afresh on each call and counts full reloads, so the
    // result covers the time since the last clearUpdates.
    auto reloads = [&] {
        const auto& updates = p->tableView()->updates();
        return std::count_if(updates.begin(), updates.end(),
                             [](const UXTableViewUpdate& u) { return u.kind == UXTableViewUpdate::Kind::ReloadData; });
    };
    EXPECT_EQ(reloads(), 1) << "reloaded";
    // Month can be kept as it is, yet the page still writes it back: the observer is told once
    // although the value stays the same.
    scopes->setSelectedTimeScope(XJTimeScopeMonth);
    observer->writes = 0;
    p->viewWillAppear(false);
    EXPECT_EQ(p->appliedTimeScope(), XJTimeScopeMonth);
    EXPECT_EQ(observer->writes, 1) << "written back";
    p->tableView()->clearUpdates();
    // The applied scope already equals the selected one, so a further appearance neither writes
    // nor reloads. The write count stays at the 1 from before.
    p->viewWillAppear(false);
    EXPECT_EQ(observer->writes, 1) << "unchanged";
    EXPECT_EQ(reloads(), 0) << "unchanged";
}

// The table keeps its cells out of the view tree; the chart row is laid out once
// the page shows, so the chart fetches what it shows before anything reads the row.
TEST_F(QVDisplayTypeDetailViewControllerTest, TheChartFetchesItsPointsOnceThePageShowsWithoutItsRowBeingRead) {
    const auto steps = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierStepCount);
    const KQDate today = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    std::vector<XJObjectRef> samples;
    // One sample a day, counted back from today: day 0 has 5000 steps from 3600 to 7200 seconds
    // after midnight, day 2 has 7000 steps at 2 * 86400 seconds earlier.
    for (int day = 0; day < 3; ++day)
        samples.push_back(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            steps, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), 5000 + 1000 * day), today.dateByAddingTimeInterval(-day * 86400.0 + 3600),
            today.dateByAddingTimeInterval(-day * 86400.0 + 7200)));
    // Saved and settled before the page exists, so its first fetch can already find the samples.
    store->saveObjectsWithCompletion(samples, nullptr);
    runUntilIdle();
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeWeek);
    auto p = page(XJDisplayTypeController::sharedInstance()->displayTypeForObjectType(steps));
    auto chart = kq::as<QVInteractiveChartViewController>(p->interactiveChartViewController());
    ASSERT_TRUE(chart && chart->primaryGraphViewController());
    // The graph is reached through the controller and cellOf is not called in this test, so
    // reading the row cannot be what triggers the layout.
    const auto graph = chart->primaryGraphViewController()->graphView();
    EXPECT_GT(graph->bounds().size.width, 0) << "the chart took its row's width";
    // The two checks after this one need a series, so a missing one ends the test here.
    ASSERT_TRUE(graph->primarySeries());
    EXPECT_FALSE(graph->visibleChartPointsForSeries(graph->primarySeries()).empty()) << "its points are in";
    EXPECT_TRUE(graph->primarySeries()->yAxisRange()) << "and scaled its axis";
}

// Notes whether activities were being recorded at each appearance.
class RecordingForm : public UXViewController, public QVUserActivityResponder {
public:
    // Must be set before the form is shown, because viewDidAppear dereferences it.
    std::shared_ptr<QVUserActivityManager> activities;
    // One entry for each appearance, in order, so both the number of appearances and the state at
    // each can be checked.
    std::vector<bool> recordingAtAppearance;
    void viewDidAppear(bool) override { recordingAtAppearance.push_back(activities->recordActivities()); }
    void applyChangeActivity(const KQDictionary&) override {}
    // The form hands on to no further responder; these overrides are here to meet the interface.
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override { return nullptr; }
};

TEST_F(QVDisplayTypeDetailViewControllerTest, AddPresentsTheFormWithRecordingOffUntilItIsShown) {
    auto form = std::make_shared<RecordingForm>();
    form->activities = profile->userActivityManager();
    QVDisplayTypeFactories::beginTestingOverrides();
    // The form is registered under the name the dispatch gives for type 6, and the factory returns
    // this one instance, so the test can look into the form the page presents.
    QVDisplayTypeFactories::registerAddData(_qv_addDataViewControllerClassName(type(6)),
                                            [form](const XJDisplayTypeRef&, const QVProfileRef&,
                                                   const std::shared_ptr<XJUnitPreferenceController>&, const QVOptionalDate&) { return form; });
    auto p = page(type(6));
    ASSERT_TRUE(p->navigationItem()->rightBarButtonItem());
    p->navigationItem()->rightBarButtonItem()->_tap();
    runUntilIdle();
    EXPECT_EQ(form->recordingAtAppearance, (std::vector<bool>{false, true}))
        << "off while presented, then on, then the form appears once more";
    EXPECT_TRUE(profile->userActivityManager()->recordActivities());
    // The form is not presented bare: a navigation controller wraps it, and that wrapper is what
    // has the presenting controller.
    ASSERT_TRUE(kq::as<XJNavigationController>(form->parentViewController()));
    EXPECT_TRUE(form->parentViewController()->presentingViewController());
    // Closes what was presented, so the window is not left with a form on screen when the fixture
    // goes away.
    form->parentViewController()->presentingViewController()->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();
}

TEST_F(QVDisplayTypeDetailViewControllerTest, ShowAllPassesTheHierarchyAndARestoreWithoutAnActionOpensNothing) {
    auto heartRate = type(6);
    ASSERT_TRUE(heartRate && heartRate->showAllDataHierarchically());
    const std::string hierarchical = _qv_listViewControllerDataProviderClassName(heartRate, true);
    ASSERT_NE(hierarchical, _qv_listViewControllerDataProviderClassName(heartRate, false)) << "the flag must choose the class";
    QVDisplayTypeFactories::beginTestingOverrides();
    // Registered just under the hierarchical name. If the page dropped the flag it would ask for
    // the other class and not reach this provider.
    QVDisplayTypeFactories::registerProvider(hierarchical, [this](const XJDisplayTypeRef& t, const QVProfileRef&) {
        return QVTestSampleListProvider::make(t, profile, {XJQuantityTypeIdentifierHeartRate});
    });
    auto p = page(heartRate);
    select(*p, kShowAll);
    auto list = kq::as<QVDataListViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->dataProvider());

    // One restored dictionary carries the value 3 under the action key, the other is empty. In
    // both cases the page answers with itself as the responder and must not present anything.
    for (const KQDictionary& restored : {KQDictionary{{QVDisplayActionActivityKey, 3}}, KQDictionary{}}) {
        auto responder = p->applyTransitionActivity(restored);
        EXPECT_EQ(std::dynamic_pointer_cast<Page>(responder), p);
    }
    EXPECT_FALSE(p->presentedViewController()) << "nothing opened";
}

TEST_F(QVDisplayTypeDetailViewControllerTest, TheUnitRowOpensItsPagePushedOrInItsOwnNavigationAndOneUnitOpensNothing) {
    auto one = page(type(6));
    auto unitCell = cellOf(*one, kUnit);
    ASSERT_TRUE(unitCell);
    // A single unit leaves nothing to choose, so the row shows no arrow and selecting it neither
    // pushes nor presents.
    EXPECT_EQ(unitCell->accessoryType(), UXTableViewCellAccessoryType::None);
    EXPECT_EQ(unitCell->detailText(), profile->unitController()->localizedLongDisplayNameForDisplayType(*type(6)));
    select(*one, kUnit);
    EXPECT_EQ(navigation->topViewController(), one);
    EXPECT_FALSE(one->presentedViewController());

    auto several = page(type(3));
    EXPECT_EQ(cellOf(*several, kUnit)->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
    select(*several, kUnit);
    EXPECT_TRUE(kq::as<QVUnitPreferenceViewController>(navigation->topViewController())) << "pushed";
    // Removes the unit page, so the next push is judged from the detail page again.
    navigation->popViewControllerAnimated(false);
    runUntilIdle();

    // Same type, but asking for confirmation turns the push into a presentation: the unit page is
    // then the first controller of its own navigation.
    auto confirming = page(changed(3, {{"unitConfirmation", true}}));
    select(*confirming, kUnit);
    auto presented = kq::as<XJNavigationController>(confirming->presentedViewController());
    ASSERT_TRUE(presented);
    auto unitPage = kq::as<QVUnitPreferenceViewController>(presented->viewControllers().front());
    ASSERT_TRUE(unitPage);
    EXPECT_TRUE(unitPage->requiresChangeConfirmation());
    // The presented navigation has to go first, since the access row is then expected to push onto
    // the main one.
    confirming->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();

    select(*confirming, kAccess);
    EXPECT_TRUE(kq::as<QVDisplayTypeDataSourcesTableViewController>(navigation->topViewController()));
}

TEST_F(QVDisplayTypeDetailViewControllerTest, ThePageStandsUprightInItsNavigation) {
    // Measured before the push as well, so the change to portrait is known to come from the page
    // on top and not from the navigation itself.
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(navigation), UXInterfaceOrientationMask::All);
    page(type(6));
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(navigation), UXInterfaceOrientationMask::Portrait);
}

TEST_F(QVDisplayTypeDetailViewControllerTest, ThePlainInitialisersAreRefusedByName) {
    // Caught by hand because the reason text is compared, which EXPECT_THROW would not give access
    // to. FAIL covers the case where the initialiser returns normally.
    try {
        Page::initWithStyle(UXTableViewStyle::Grouped);
        FAIL() << "no exception";
    } catch (const KQException& e) {
        EXPECT_EQ(std::string(e.reason()), "The -initWithStyle: method is not available on QVDisplayTypeDetailViewController");
    }
    EXPECT_THROW(QVDisplayTypeDataSourcesTableViewController::initWithLayoutNameBundle(std::nullopt, nullptr), KQException);
}
}  // namespace
