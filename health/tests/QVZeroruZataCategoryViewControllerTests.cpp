// The category page: where each display type stands, how new summaries
// become table changes, the rows it shows and what selecting them opens,
// the category video and the restore chain.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/Models/QVStoreDataProvider.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryVideoPlayerViewController.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryViewController.h"
#include "health/Views/TableView Cells/QVZeroruZataCategoryTitleTableViewCell.h"
#include "health/Views/TableView Cells/QVZeroruZataCategoryVideoTableViewCell.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/storeservices/KQStoreLookup.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJInternalSettingsKeys.h"
#include "platform/kits/healthinterface/XJProfileBarButtonItem.h"
#include "platform/log/KQLogTesting.h"
#include "platform/media/MDPlayer.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJObject.h"
#include "platform/testing/KQTestCertificates.h"
#include "platform/ui/UXTableAppearance.h"

namespace {

using Page = QVZeroruZataCategoryViewController;
using Summaries = std::vector<std::shared_ptr<const _XJSummary>>;

// Identifiers for displayType() to look up. They must not be mixed with the type codes that
// summaries carry, which summary() and sectionOf() take from the object type of the display type
// they looked up.
constexpr int64_t kActivityRings = 9, kSteps = 15, kActiveEnergy = 8, kFlights = 11, kDistance = 7;
constexpr int64_t kHeartRate = 6, kRestingHeartRate = 95, kBloodPressure = 13, kSleep = 58;

XJDisplayTypeRef displayType(int64_t id) { return XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(id); }

// Makes category pages and hands them summaries directly, so a test decides where a type lands
// without waiting for a query. apply() turns a list of summaries into a dictionary by type code
// and lets the page sort its types into sections, with or without animated table changes. names()
// and sectionOf() read the outcome from the page's own model, not from the table's cells.
class QVZeroruZataCategoryViewControllerTest : public QVPageTest {
protected:
    // With show set, the page is pushed and its queries settle. Without it the view is merely
    // loaded, which is enough to test the sections and leaves the navigation stack alone. A passed
    // category replaces the shared one, while the display types still come from categoryID. An
    // empty title means the category's name.
    std::shared_ptr<Page> page(int64_t categoryID, bool show = true, XJDisplayCategoryRef category = nullptr, std::string title = {}) {
        if (!category) category = XJDisplayCategoryController::sharedInstance()->categoryWithID(categoryID);
        auto made = Page::initWithDisplayTypesProfileTitleCategory(
            XJDisplayTypeController::sharedInstance()->displayTypesForCategoryIdentifier(categoryID), profile,
            title.empty() ? category->displayName() : title, category);
        if (show) {
            navigation->pushViewControllerAnimated(made, false);
            runUntilIdle();
        } else {
            made->loadViewIfNeeded();
        }
        return made;
    }
    // Has no value and no calendar. The sample's date is what places the type in a section, so the
    // section tests need no more than that.
    std::shared_ptr<const _XJSummary> summary(int64_t typeID, KQDate date) {
        return _XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(displayType(typeID)->objectType()->code(), nullptr, date, nullptr);
    }
    // A type without a summary in the list ends up under no recorded data, or under favourites if
    // it is one.
    void apply(Page& p, const Summaries& summaries, bool animated) {
        p._filterSummariesIntoSectionsAnimated(Page::_summaryDictionaryByTypeCodes(summaries), animated);
    }
    std::vector<std::string> names(const Page& p, QVCategorySection section) {
        std::vector<std::string> out;
        for (const auto& unit : p.unitsInSection(section)) out.push_back(unit->displayName());
        return out;
    }
    // The section in this index path is a QVCategorySection value, not a section number of the
    // table. Sections that are absent shift the table's numbers, so
    // _tableViewSectionForCategoryDetailSection() has to translate before the table is used.
    QVCategorySection sectionOf(const Page& p, int64_t typeID) {
        return QVCategorySection(p._currentIndexPathForXJDataTypeCode(displayType(typeID)->objectType()->code()).section);
    }
    // The range starts come from the profile's own cache, so the test uses the same idea of today
    // and this week as the profile's pages.
    const XJDateCache& dates() { return *profile->dateCache(); }
    KQDate before(const KQDate& date, double seconds) { return KQDate(date.timeIntervalSinceReferenceDate() - seconds); }
    // 300 kcal of active energy at one instant.
    static XJObjectRef activeEnergyAt(const KQDate& at) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kcal"), 300), at, at);
    }
};

TEST_F(QVZeroruZataCategoryViewControllerTest, EachTypeStandsUnderTheSectionItsLatestSampleReachesAndFavouritesWinOverNoData) {
    auto activity = page(2);
    // This type gets no summary below, so it has to choose between favourites and no recorded
    // data.
    profile->favoriteDisplayTypesController()->setIsFavoritedDisplayType(true, displayType(kDistance));
    runUntilIdle();
    // The first four dates are the exact starts of their ranges, which shows that a start belongs
    // to its range. One second before the start of the rolling year is already older.
    apply(*activity,
          {summary(kSteps, dates().startOfTodayMidnight()), summary(kActiveEnergy, dates().startOfRollingWeekMidnight()),
           summary(kFlights, dates().startOfRollingMonthMidnight()), summary(70, dates().startOfRollingYearMidnight()),
           summary(71, before(dates().startOfRollingYearMidnight(), 1))},
          false);
    struct Case {
        int64_t type;
        QVCategorySection section;
    } cases[] = {{kSteps, QVCategorySectionToday},       {kActiveEnergy, QVCategorySectionThisWeek}, {kFlights, QVCategorySectionThisMonth},
                 {70, QVCategorySectionThisYear},        {71, QVCategorySectionOlder},               {kDistance, QVCategorySectionFavorites},
                 {72, QVCategorySectionNoRecordedData}};
    for (const auto& c : cases) EXPECT_EQ(sectionOf(*activity, c.type), c.section) << displayType(c.type)->displayName();

    // Sleep from today stands under this week.
    auto sleep = page(5, false);
    // A steps sample of this same date stood under today above, so the different section comes
    // from the type and not from the date.
    apply(*sleep, {summary(kSleep, dates().startOfTodayMidnight())}, false);
    EXPECT_EQ(sectionOf(*sleep, kSleep), QVCategorySectionThisWeek);

    // The heart room charts heart rates itself: with data they are hidden, favourite or not.
    auto heart = page(11, false);
    profile->favoriteDisplayTypesController()->setIsFavoritedDisplayType(true, displayType(kHeartRate));
    runUntilIdle();
    apply(*heart, {summary(kHeartRate, KQDate::now()), summary(kRestingHeartRate, KQDate::now()), summary(kBloodPressure, KQDate::now())},
          false);
    EXPECT_EQ(sectionOf(*heart, kHeartRate), QVCategorySectionHidden);
    EXPECT_EQ(sectionOf(*heart, kRestingHeartRate), QVCategorySectionHidden);
    EXPECT_EQ(sectionOf(*heart, kBloodPressure), QVCategorySectionToday);
    const auto& listed = heart->categoryDetailSectionTypes();
    // The section has to be listed before its number in the table can be looked up below.
    ASSERT_NE(std::find(listed.begin(), listed.end(), QVCategorySectionHidden), listed.end());
    const int64_t hidden = heart->_tableViewSectionForCategoryDetailSection(QVCategorySectionHidden);
    EXPECT_EQ(heart->tableViewNumberOfRowsInSection(*heart->tableView(), hidden), 0) << "listed, but shows no rows";
}

// Before a row shows it draws no separator of its own, except a row without recorded data: one line.
TEST_F(QVZeroruZataCategoryViewControllerTest, OnlyRowsWithoutRecordedDataShowASeparator) {
    auto activity = page(2);
    apply(*activity, {summary(kSteps, dates().startOfTodayMidnight())}, false);
    auto& table = *activity->tableView();
    // Finds a type's place in the table: the row is kept as the page gives it, and the section is
    // translated into the table's number.
    auto rowOf = [&](int64_t type) {
        const UXIndexPath found = activity->_currentIndexPathForXJDataTypeCode(displayType(type)->objectType()->code());
        return UXIndexPath::indexPathForRowInSection(found.row, activity->_tableViewSectionForCategoryDetailSection(QVCategorySection(found.section)));
    };
    struct Case {
        int64_t type;
        bool hidden;
    } cases[] = {{kSteps, true}, {72, false}};
    for (const auto& c : cases) {
        const UXIndexPath path = rowOf(c.type);
        auto cell = table.cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell) << c.type;
        // The page sets the separator in this call, so it has to run on the cell before the
        // separator is read.
        activity->tableViewWillDisplayCellForRowAtIndexPath(table, *cell, path);
        EXPECT_EQ(UXTableViewCellSeparatorsOf(*cell), (UXTableViewCellSeparators{.sectionLocation = 1, .hidden = c.hidden})) << c.type;
    }
}

TEST_F(QVZeroruZataCategoryViewControllerTest, TheActivityRowLeadsItsDatedSectionAndTheVideoStandsAboveUntilWatched) {
    auto p = page(2);
    // Unwatched: the information section with its tall title and video leads, the first dated title is plain.
    const KQDate now = KQDate::now();
    apply(*p, {summary(kActivityRings, now), summary(kActiveEnergy, now), summary(kSteps, now)}, false);
    // By name "Active Energy" would come before "Activity", so this order shows that the activity
    // row is put first and does not merely sort there.
    EXPECT_EQ(names(*p, QVCategorySectionToday), (std::vector<std::string>{"Activity", "Active Energy", "Steps"}));
    EXPECT_EQ(p->categoryDetailSectionTypes().front(), QVCategorySectionInfo);
    EXPECT_EQ(p->rowsForSection(QVCategorySectionInfo), (std::vector<QVCategoryRowKind>{QVCategoryRowTallTitle, QVCategoryRowVideo}));
    // The title is a row of its own: three types make four rows. The activity type has a row kind
    // different from the other two.
    EXPECT_EQ(p->rowsForSection(QVCategorySectionToday),
              (std::vector<QVCategoryRowKind>{QVCategoryRowTitle, QVCategoryRowActivityRing, QVCategoryRowDashboardChartless,
                                              QVCategoryRowDashboardChartless}));
    // In no recorded data all stand by name.
    auto fresh = page(2, false);
    auto none = names(*fresh, QVCategorySectionNoRecordedData);
    // Compares without regard to case. The activity type has no special place here and has to fit
    // into the same order.
    EXPECT_TRUE(std::is_sorted(none.begin(), none.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    }));

    // Watched: the information section follows the dated sections and the first dated title is tall.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "QVFirstTimeExperiencedKey_ACTIVITY");
    auto watched = page(2, false);
    // The flights sample lies an hour before today's midnight, so it is yesterday's and opens a
    // second dated section. The tall title goes to the first of the two alone.
    apply(*watched, {summary(kSteps, now), summary(kFlights, before(dates().startOfTodayMidnight(), 3600))}, false);
    EXPECT_EQ(watched->categoryDetailSectionTypes(),
              (std::vector<QVCategorySection>{QVCategorySectionToday, QVCategorySectionThisWeek, QVCategorySectionInfo,
                                              QVCategorySectionNoRecordedData}));
    EXPECT_EQ(watched->rowsForSection(QVCategorySectionToday).front(), QVCategoryRowTallTitle);
    EXPECT_EQ(watched->rowsForSection(QVCategorySectionThisWeek).front(), QVCategoryRowTitle);

    // A category that is not top-level has an information section without rows at the top.
    auto sub = page(2, false, XJDisplayCategory::initFromDictionary(KQDictionary{{"id", 99}, {"name", "Sub"}}));
    EXPECT_EQ(sub->categoryDetailSectionTypes().front(), QVCategorySectionInfo);
    EXPECT_TRUE(sub->rowsForSection(QVCategorySectionInfo).empty());
}

TEST_F(QVZeroruZataCategoryViewControllerTest, AMoveAcrossMidnightIsOneBatchTheTableAcceptsAndARepeatIssuesNothing) {
    auto p = page(2);
    const KQDate today = dates().startOfTodayMidnight();
    apply(*p, {summary(kSteps, today)}, false);
    auto table = p->tableView();
    // Brings the table in line with the page and makes it load, then drops the changes recorded so
    // far. What updates() holds later comes from the next apply() alone.
    table->reloadData();
    (void)table->cellForRowAtIndexPath({0, 0});
    table->clearUpdates();
    // Read before the change, because the deletions are checked against the old section numbers
    // and the insertions against the new ones.
    const int64_t todaySection = p->_tableViewSectionForCategoryDetailSection(QVCategorySectionToday);

    // Midnight passes: the step sample is yesterday's now.
    apply(*p, {summary(kSteps, before(today, 60))}, true);
    using Kind = UXTableViewUpdate::Kind;
    const auto& updates = table->updates();
    // Deletions come before insertions. The type's row goes first, then its emptied section, whose
    // title goes with it. After that the new section comes, then its title at row 0 and the type
    // at row 1.
    ASSERT_EQ(updates.size(), 5u);
    EXPECT_EQ(updates[0].kind, Kind::DeleteRows);
    EXPECT_EQ(updates[0].indexPaths, (std::vector<UXIndexPath>{{todaySection, 1}}));
    EXPECT_EQ(updates[1].kind, Kind::DeleteSections);
    EXPECT_EQ(updates[1].sections, std::vector<int64_t>{todaySection});
    // Read after the change, when the new section has its final number.
    const int64_t week = p->_tableViewSectionForCategoryDetailSection(QVCategorySectionThisWeek);
    EXPECT_EQ(updates[2].kind, Kind::InsertSections);
    EXPECT_EQ(updates[2].sections, std::vector<int64_t>{week});
    EXPECT_EQ(updates[3].indexPaths, (std::vector<UXIndexPath>{{week, 0}}));
    EXPECT_EQ(updates[4].indexPaths, (std::vector<UXIndexPath>{{week, 1}}));
    EXPECT_EQ(p->rowsForSection(QVCategorySectionThisWeek).front(), QVCategoryRowTitle);

    table->clearUpdates();
    // The same summary again moves nothing, so the table must be left untouched.
    apply(*p, {summary(kSteps, before(today, 60))}, true);
    EXPECT_TRUE(table->updates().empty());
}

TEST_F(QVZeroruZataCategoryViewControllerTest, AnAnimatedUpdateThatMovesATypeIntoTheHiddenSectionReloadsInstead) {
    auto heart = page(11);
    auto table = heart->tableView();
    table->reloadData();
    (void)table->cellForRowAtIndexPath({0, 0});
    table->clearUpdates();
    // Blood pressure moves to a section with visible rows and heart rate to the hidden one. That
    // second move is enough to turn the whole batch into a single reload.
    apply(*heart, {summary(kHeartRate, KQDate::now()), summary(kBloodPressure, KQDate::now())}, true);
    ASSERT_EQ(table->updates().size(), 1u);
    EXPECT_EQ(table->updates()[0].kind, UXTableViewUpdate::Kind::ReloadData);
    EXPECT_EQ(sectionOf(*heart, kHeartRate), QVCategorySectionHidden);
    EXPECT_EQ(sectionOf(*heart, kBloodPressure), QVCategorySectionToday);
}

TEST_F(QVZeroruZataCategoryViewControllerTest, AnAnimatedUpdateWhoseCountsNoLongerAddUpReloadsInstead) {
    auto p = page(2);
    // Lets the store lookup answer for three apps. They then become this category's list and are
    // downloaded, so the apps section is really present before the test takes it away.
    for (int64_t id : {10, 20, 30}) KQStoreLookupTesting::setItemForItemIdentifier(id, {{"bundleId", "com.example.app" + std::to_string(id)}});
    const auto id = *QVStoreDataProvider::typeIdentifierForXJDisplayCategory(*p->category());
    QVStoreDataProvider::sharedInstance()->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{id, {10, 20, 30}}});
    QVStoreDataProvider::sharedInstance()->downloadStoreDataForXJCategoryIfNecessary(*p->category());
    runUntilIdle();
    // Without the apps section at this point, its disappearance below would prove nothing.
    ASSERT_FALSE(p->rowsForSection(QVCategorySectionApps).empty());
    auto table = p->tableView();
    table->reloadData();
    (void)table->cellForRowAtIndexPath({0, 0});
    table->clearUpdates();
    // The apps section goes without the page being told, while a type moves.
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowOnDeviceAppInstallation, int32_t(KQRestrictionValue::Forbidden));
    apply(*p, {summary(kSteps, KQDate::now())}, true);
    ASSERT_EQ(table->updates().size(), 1u);
    EXPECT_EQ(table->updates()[0].kind, UXTableViewUpdate::Kind::ReloadData);
    EXPECT_TRUE(p->rowsForSection(QVCategorySectionApps).empty());
    EXPECT_EQ(sectionOf(*p, kSteps), QVCategorySectionToday);
}

TEST_F(QVZeroruZataCategoryViewControllerTest, TheAppsSectionComesOnlyForThisCategorysStoreData) {
    auto p = page(2);
    auto other = XJDisplayCategoryController::sharedInstance()->categoryWithID(4);
    for (int64_t id : {10, 20, 30}) KQStoreLookupTesting::setItemForItemIdentifier(id, {{"bundleId", "com.example.app" + std::to_string(id)}});
    // Plays the arrival of store data for one category: sets the app ids under that category's
    // type, has them downloaded and waits.
    auto arrive = [&](const XJDisplayCategory& category) {
        const auto id = *QVStoreDataProvider::typeIdentifierForXJDisplayCategory(category);
        QVStoreDataProvider::sharedInstance()->setStoreItemIdsByType(QVStoreDataProvider::StoreItemIdsByType{{id, {10, 20, 30}}});
        QVStoreDataProvider::sharedInstance()->downloadStoreDataForXJCategoryIfNecessary(category);
        runUntilIdle();
    };
    // The other category comes first. If the page took in whatever data arrived, the apps section
    // would show up here.
    arrive(*other);
    EXPECT_TRUE(p->rowsForSection(QVCategorySectionApps).empty());
    arrive(*p->category());
    EXPECT_EQ(p->rowsForSection(QVCategorySectionApps), (std::vector<QVCategoryRowKind>{QVCategoryRowTallTitle, QVCategoryRowAppSwoosh}));
    // Table and page must agree on the number of sections after the insertion, or index paths
    // would point to the wrong section.
    EXPECT_EQ(p->tableView()->numberOfSections(), int64_t(p->categoryDetailSectionTypes().size()));
}

TEST_F(QVZeroruZataCategoryViewControllerTest, SelectingOpensTheTypeAtTheSectionsScopeAndTitlesAreInert) {
    auto p = page(2);
    profile->favoriteDisplayTypesController()->setIsFavoritedDisplayType(true, displayType(kSteps));
    runUntilIdle();
    // With no summaries at all, steps stands under favourites through its mark and the other types
    // used here under no recorded data, so both sections exist.
    apply(*p, {}, false);
    auto table = p->tableView();
    const int64_t noData = p->_tableViewSectionForCategoryDetailSection(QVCategorySectionNoRecordedData);
    const int64_t favorites = p->_tableViewSectionForCategoryDetailSection(QVCategorySectionFavorites);
    EXPECT_FALSE(p->tableViewWillSelectRowAtIndexPath(*table, {noData, 0})) << "title rows are inert";
    EXPECT_FALSE(p->tableViewWillSelectRowAtIndexPath(*table, {favorites, 0}));

    auto scopes = profile->selectedTimeScopeController();
    // A scope other than the expected one, so the day found afterwards is known to come from the
    // selection.
    scopes->setSelectedTimeScope(XJTimeScopeYear);
    ASSERT_TRUE(p->tableViewWillSelectRowAtIndexPath(*table, {noData, 1}));
    p->tableViewDidSelectRowAtIndexPath(*table, {noData, 1});
    runUntilIdle();
    EXPECT_EQ(scopes->selectedTimeScope(), XJTimeScopeDay);
    ASSERT_NE(navigation->topViewController(), p);
    // Row 1 is the section's first type, index 0 among its units, because row 0 is the title.
    EXPECT_EQ(navigation->topViewController()->navigationItem()->title(), p->unitsInSection(QVCategorySectionNoRecordedData)[0]->displayName());
    EXPECT_EQ(navigation->topViewController()->navigationItem()->largeTitleDisplayMode(), 2);
    EXPECT_EQ(p->navigationItem()->backBarButtonItem(), nullptr);
    navigation->popViewControllerAnimated(false);
    runUntilIdle();

    scopes->setSelectedTimeScope(XJTimeScopeYear);
    p->tableViewDidSelectRowAtIndexPath(*table, {favorites, 1});
    runUntilIdle();
    const auto& steps = displayType(kSteps);
    // Under favourites the scope follows the type and not the section: a day with charting rules,
    // a week without them.
    EXPECT_EQ(scopes->selectedTimeScope(), steps->chartingRules() ? XJTimeScopeDay : XJTimeScopeWeek) << "the type's own scope";
    navigation->popViewControllerAnimated(false);
    runUntilIdle();

    // A type whose page has the page's own title gets a plain "BACK".
    auto named = page(2, true, nullptr, "Steps");
    // The page and the page it pushes are both called "Steps" here. Above, the titles differed and
    // no back button was set.
    ASSERT_TRUE(named->_pushControllerForDisplayTypeDisplayDateAnimated(displayType(kSteps), std::nullopt, false));
    ASSERT_NE(named->navigationItem()->backBarButtonItem(), nullptr);
    EXPECT_EQ(named->navigationItem()->backBarButtonItem()->title(), QVLocalizedString("BACK"));
    // The layout initialiser would leave the page without category and profile, so it throws.
    EXPECT_THROW(Page::initWithLayoutNameBundle(std::nullopt, nullptr), KQException);
}

TEST_F(QVZeroruZataCategoryViewControllerTest, UnderTheHealthNavigationThePageShowsItsSharedProfileButtonAndElsewhereNone) {
    // Made without being pushed, because the page becomes the root of another navigation
    // controller.
    auto health = XJNavigationController::initWithRootViewController(page(2, false));
    auto p = std::static_pointer_cast<Page>(health->viewControllers().front());
    // The button belongs to the navigation controller: the page has to show the same object that
    // the shared function returns for it.
    EXPECT_EQ(p->navigationItem()->rightBarButtonItem(), XJCommonProfileBarButtonItem(*health));
    auto plain = page(2);
    EXPECT_EQ(plain->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_EQ(plain->tableView()->metrics().estimatedRowHeight, 82);
    EXPECT_TRUE(plain->tableView()->metrics().automaticRowHeight);
    ASSERT_TRUE(plain->tableView()->tableFooterView());
    EXPECT_EQ(plain->tableView()->tableFooterView()->bounds().height(), 40);
}

TEST_F(QVZeroruZataCategoryViewControllerTest, TheRestoreChainOpensAKnownTypeAndLeavesThePageOnTopForAnUnknownOne) {
    // The locators 2 and 15, started at 1, give two activities: an empty one, and one that carries
    // 15, the value of kSteps, under the push key.
    const KQArray chain = Page::activitiesForLevelLocatorsStartAt(KQArray{KQValue(int64_t{2}), KQValue(int64_t{15})}, 1);
    ASSERT_EQ(chain.count(), 2u);
    EXPECT_EQ(chain[0].dictionaryValue(), KQDictionary());
    EXPECT_EQ(chain[1].dictionaryValue(), (KQDictionary{{QVDisplayCategoryPushDataActivityKey, int64_t{15}}}));

    auto p = page(2);
    // 999 is no known type and the second activity lacks the key altogether. Both must give the
    // shared empty responder and push nothing.
    for (const KQDictionary& activity : {KQDictionary{{QVDisplayCategoryPushDataActivityKey, int64_t{999}}}, KQDictionary{}}) {
        auto responder = p->applyTransitionActivity(activity);
        EXPECT_EQ(responder, QVEmptyUserActivityResponder::emptyUserActivityResponder());
        EXPECT_EQ(navigation->topViewController(), p);
    }
    auto opened = p->applyTransitionActivity(KQDictionary{{QVDisplayCategoryPushDataActivityKey, kSteps}});
    runUntilIdle();
    EXPECT_NE(opened, QVEmptyUserActivityResponder::emptyUserActivityResponder());
    EXPECT_EQ(navigation->topViewController()->navigationItem()->title(), "Steps");
}

TEST_F(QVZeroruZataCategoryViewControllerTest, TheActivityDayIsTwelveHoursBeforeAPastDateAndTodayForAFutureOne) {
    const KQDate now = KQDate::now();
    const KQDate pastMidnight = dates().startOfTodayMidnight();
    // Without a date there is no day to ask for.
    EXPECT_EQ(Page::_activitySummaryDayOfInterest(std::nullopt, now), std::nullopt);
    const KQDate yesterday = before(pastMidnight, 24 * 3600);
    // Midnight less 12 hours is noon of the day before. A sample at 15:00 would become 03:00 and
    // stay within its own day.
    EXPECT_EQ(Page::_activitySummaryDayOfInterest(yesterday, now), before(yesterday, 12 * 3600)) << "00:00 of a past day asks for the day before";
    // Today's date is not moved back. The one below lies an hour ahead and is cut to now.
    EXPECT_EQ(Page::_activitySummaryDayOfInterest(now, now), now);
    EXPECT_EQ(Page::_activitySummaryDayOfInterest(KQDate(now.timeIntervalSinceReferenceDate() + 3600), now), now);
}

TEST_F(QVZeroruZataCategoryViewControllerTest, TheRingShowsTheSummaryOfTheDayBeforeAnActivityCacheAtAPastMidnight) {
    const KQDate yesterday = before(dates().startOfTodayMidnight(), 24 * 3600);
    auto activityOn = [](const KQDate& day) {
        // The summaries differ by day alone, so the date components are the one value filled in.
        XJActivitySummary::Values values;
        values.dateComponents = XJDateOfBirthComponentsFromDate(day);
        return XJActivitySummary::activitySummaryWithValues(values);
    };
    const KQDate dayBefore = before(yesterday, 24 * 3600);
    // Both days get a summary, so a wrong choice would show. The energy sample lies at yesterday's
    // midnight, and twelve hours earlier falls in the day before, whose summary has to win.
    profile->healthStore()->saveObjectsWithCompletion(
        {activityOn(dayBefore), activityOn(yesterday), activeEnergyAt(yesterday)},
        nullptr);
    runUntilIdle();
    // Made after the save has settled, so that its queries find the saved objects.
    auto p = page(2);
    ASSERT_TRUE(p->activitySummaryQuery());
    ASSERT_TRUE(p->activitySummary());
    EXPECT_EQ(p->activitySummary()->dateComponents(), XJDateOfBirthComponentsFromDate(dayBefore));
    // The date kept is the start of the summary's day, not the noon that was used to ask for it.
    EXPECT_EQ(p->latestActivitySummaryDate(), dayBefore);
    EXPECT_FALSE(page(4)->activitySummaryQuery()) << "only the activity category asks";
}

TEST_F(QVZeroruZataCategoryViewControllerTest, WithoutASummaryForTheDayTheActivityRowHasNoRecordedData) {
    // 24 hours less one before today's midnight is 01:00 yesterday. Twelve hours earlier is 13:00
    // the day before. No summary is saved for that day or for another.
    const KQDate yesterday = before(dates().startOfTodayMidnight(), 24 * 3600 - 3600);
    profile->healthStore()->saveObjectsWithCompletion(
        {activeEnergyAt(yesterday)},
        nullptr);
    runUntilIdle();
    auto p = page(2);
    ASSERT_TRUE(p->activitySummaryQuery());
    EXPECT_FALSE(p->activitySummary());
    EXPECT_EQ(p->latestActivitySummaryDate(), std::nullopt) << "the day of interest set before the answer is forgotten";
    // Sorts the types again now that the date is forgotten. Active energy exists, but without a
    // summary date the activity type has to stand under no recorded data.
    p->_setupSummariesAnimated(false);
    runUntilIdle();
    EXPECT_EQ(sectionOf(*p, kActivityRings), QVCategorySectionNoRecordedData);
}

// ---- the video

class QVCategoryPageVideoTest : public QVZeroruZataCategoryViewControllerTest {
protected:
    // Puts a scripted server and stream in place before a page is made. The server's address is an
    // internal setting, so the install is marked internal too. The manifest offers one language,
    // en, and the scripted stream's path has to contain the same name.
    void SetUp() override {
        QVZeroruZataCategoryViewControllerTest::SetUp();
        KQTestCertificates::shared().installTrustConfiguration();
        XJHealthStoreTesting::setInstallBehavior(true, false, storeDemo, false);
        KQUserDefaults::standardUserDefaults()->setObjectForKey(server, kXJInternalSettingsKeyVideoPlaybackServerURL);
        KQURLSessionTesting::addHandler("GET", server + "/activity/manifest.json", [](const KQURLTestRequest&) {
            KQURLTestReply reply;
            const std::string body = R"({"languages": ["en"]})";
            reply.body = KQData(body.begin(), body.end());
            // The chain, leaf first, comes from the same test certificates as the trust
            // configuration installed above.
            reply.serverChain = {KQTestCertificates::shared().evLeafDER, KQTestCertificates::shared().caDER};
            return reply;
        });
        MDPlayerMediaScript script;
        // With 100 seconds of video, seconds and percent are the same number, so the 80 percent
        // point lies at 80 s.
        script.duration = 100;
        script.immediate = true;
        MDPlayerTesting::scriptMedia("/videos/activity/en/stream.m3u8", script);
    }
    // Row 1 of the information section, below its title. The result is null when the row there is
    // another kind of cell, as it is without a video.
    std::shared_ptr<QVZeroruZataCategoryVideoTableViewCell> videoCell(Page& p) {
        const int64_t info = p._tableViewSectionForCategoryDetailSection(QVCategorySectionInfo);
        return std::dynamic_pointer_cast<QVZeroruZataCategoryVideoTableViewCell>(p.tableView()->cellForRowAtIndexPath({info, 1}));
    }
    // The state is 1 right after the tap. The page brings it back to 0 once the player is shown or
    // the attempt has failed, which the tests check themselves. A failed assert leaves this helper
    // but not the test that called it.
    void play(Page& p) {
        auto cell = videoCell(p);
        ASSERT_TRUE(cell);
        cell->playButtonTapped();
        EXPECT_EQ(cell->state(), 1);
        runUntilIdle();
    }
    // Reads the same default that the section test sets by hand to get a page whose video was
    // watched.
    bool completed() { return KQUserDefaults::standardUserDefaults()->boolForKey("QVFirstTimeExperiencedKey_ACTIVITY"); }
    std::string server = std::string("https://") + KQTestCertificates::kServerHost + "/videos";
    bool storeDemo = false;
};

TEST_F(QVCategoryPageVideoTest, WatchingEightyPercentStoresTheCategoryAsSeenAtTheBoundaryOfTheStreamsTimescale) {
    auto p = page(2);
    // Starts before the tap, so that it catches the line logged while the player is made.
    KQLogCapture capture;
    play(*p);
    auto shown = std::dynamic_pointer_cast<QVZeroruZataCategoryVideoPlayerViewController>(p->presentedViewController());
    ASSERT_TRUE(shown);
    EXPECT_EQ(videoCell(*p)->state(), 0);
    EXPECT_TRUE(capture.containsLine("Creating player with vdeo URL " + server + "/activity/en/stream.m3u8"));
    ASSERT_TRUE(p->playerObserver());
    EXPECT_EQ(p->_videoCompletionTime(), MDTimeMake(48000, 600)) << "100 s at 600 per second, times the single-precision 0.8";
    EXPECT_EQ(shown->player()->rate(), 1.0f) << "playback starts once shown";
    // 48000 / 600 is 80 s, so 79 s is still too early and 79 + 2 = 81 s is past the point.
    advance(79);
    EXPECT_FALSE(completed());
    advance(2);
    EXPECT_TRUE(completed());
    // The observer is dropped once the point has been reached and the category stored.
    EXPECT_EQ(p->playerObserver(), nullptr);
    EXPECT_TRUE(p->isShowingVideoCell()) << "the row stays until the page is made again";
}

TEST_F(QVCategoryPageVideoTest, LeavingBeforeEightyPercentStoresNothingAndLeavingAfterItStoresCompletion) {
    auto p = page(2);
    play(*p);
    advance(30);
    // The player is closed first and then the page is left, where the position is looked at a last
    // time. 30 of 100 seconds is too little to count.
    p->dismissViewControllerAnimatedCompletion(false, nullptr);
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_FALSE(completed());

    auto again = page(2);
    play(*again);
    // Past the point without the observer having fired: leaving the page takes it in.
    again->player()->seekToTime(MDTimeMake(90, 1));
    // Paused at 90 s, so playback adds nothing more and the result has to come from leaving the
    // page.
    again->player()->pause();
    again->dismissViewControllerAnimatedCompletion(false, nullptr);
    navigation->popViewControllerAnimated(false);
    runUntilIdle();
    EXPECT_TRUE(completed());
}

TEST_F(QVCategoryPageVideoTest, WithoutAStreamAddressTheRowIsReadyAgainAndNothingIsPresented) {
    KQURLSessionTesting::reset();  // the server does not answer
    auto p = page(2);
    play(*p);
    EXPECT_EQ(p->presentedViewController(), nullptr);
    EXPECT_EQ(p->player(), nullptr);
    // play() saw state 1 after the tap, so the failed request must have set it back and the row
    // can be tapped again.
    EXPECT_EQ(videoCell(*p)->state(), 0);
}

// The same set-up with store demo mode switched on. The install stays internal, so the video still
// comes from the scripted server.
class QVCategoryPageStoreDemoTest : public QVCategoryPageVideoTest {
protected:
    void SetUp() override {
        // Has to come first, because the base SetUp() passes this flag to the install behaviour.
        // Set afterwards, it would change nothing.
        storeDemo = true;
        QVCategoryPageVideoTest::SetUp();
    }
};

TEST_F(QVCategoryPageStoreDemoTest, InStoreDemoModeWatchingNeverStoresCompletion) {
    auto p = page(2);
    play(*p);
    // 90 s is past the 80 s point that stores completion in the other tests, so the demo mode is
    // what keeps it from being stored.
    advance(90);
    EXPECT_FALSE(completed());
}

}  // namespace
