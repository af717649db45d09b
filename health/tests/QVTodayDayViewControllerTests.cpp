// The Today day page: its two long-running queries, the items they make,
// the sections and rows, the page's states and a chosen row.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Today/QVActivityTodayWidgetTableViewCell.h"
#include "health/ViewControllers/Today/QVTodayDayViewController.h"
#include "platform/core/KQException.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

namespace {

using Page = QVTodayDayViewController;
using Testing = std::string;

// Stands in for the page's owner and notes the identifier of each chosen type, in order, so that
// both a wrong type and a repeated call show up.
struct Chooser : QVTodayDayViewControllerDelegate {
    std::vector<int64_t> chosen;
    void dayViewControllerDidSelectDisplayType(QVTodayDayViewController&, const XJDisplayTypeRef& type) override {
        chosen.push_back(type->displayTypeIdentifier());
    }
};

// Summaries carry a type's numeric code, while the tests name types by identifier; this turns one
// into the other.
int64_t codeOf(const char* identifier) { return XJObjectType::typeForIdentifier(identifier)->code(); }

class QVTodayDayViewControllerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // From here on the summaries query gets its answers from answer() alone, so a test
        // controls when they come. A test that wants the store's own results switches this off
        // again.
        _XJLatestSummariesQueryTesting::setScriptedOnly(true);
        advance(12 * 3600);  // midday, so an hour either way is the same day
    }
    void makeProfile() {
        // Makes the profile once. A test may call this early to save data, and show() then uses
        // the same store.
        if (!profile) profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    }
    // Gives the page and its table a fixed size, loads it and runs until idle. By then the
    // activity query has answered, while the summaries query still waits unless scripting is off.
    // The default date is taken at the call, after the clock was moved to midday.
    std::shared_ptr<Page> show(KQDate date = KQDate::now()) {
        makeProfile();
        auto page = Page::initWithProfileDate(profile, date);
        page->view()->setFrame({{0, 0}, {375, 600}});
        page->tableView()->setFrame({{0, 0}, {375, 600}});
        page->viewDidLoad();
        runUntilIdle();
        return page;
    }
    // The last running query is taken as the page's current one. It is null when none is running.
    static std::shared_ptr<_XJLatestSummariesQuery> latest() {
        auto running = _XJLatestSummariesQueryTesting::runningQueries();
        return running.empty() ? nullptr : running.back();
    }
    // Delivers to the newest running query, either as a first result or, with update set, as a
    // later change. It then runs until idle, so the page can be checked straight after.
    void answer(std::vector<XJSummaryRef> summaries, bool update = false, KQErrorRef error = nullptr) {
        _XJLatestSummariesQueryTesting::deliver(latest(), std::move(summaries), std::move(error), update);
        runUntilIdle();
    }
    // The unit is "count" for every type, so that values can be read back the same way whatever
    // the type.
    static XJSummaryRef summary(const char* identifier, double value, KQDate date = KQDate::now()) {
        return _XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(
            codeOf(identifier), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count"), value), date, nullptr);
    }
    // Uses the page's own mapping, so keys match those in its items. The profile must exist
    // already, as it must for bloodPressure().
    XJDisplayTypeRef typeOf(const char* identifier) const {
        return Page::_displayTypeForTypeCodeProfile(codeOf(identifier), *profile);
    }
    XJDisplayTypeRef bloodPressure() const { return profile->displayTypeController()->displayTypeWithIdentifier(13); }
    void save(std::vector<XJObjectRef> objects) {
        // Running queries hear of a save later, so the idle run after this lets their updates
        // reach the page before a test goes on.
        profile->healthStore()->saveObjectsWithCompletion(std::move(objects), nullptr);
        runUntilIdle();
    }
    // Start and end are the same moment, so the sample belongs to one day only.
    static XJObjectRef sample(const char* identifier, double value, KQDate at) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(identifier), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count/min"), value),
            at, at);
    }
    static XJObjectRef activityOn(const KQDate& day) {
        // Only the date is filled in: the tests need a summary to exist for a day, not its
        // figures.
        XJActivitySummary::Values values;
        values.dateComponents = XJDateOfBirthComponentsFromDate(day);
        return XJActivitySummary::activitySummaryWithValues(values);
    }
    // The rows as (section identifier, display type identifier), in order.
    static std::vector<std::pair<uint64_t, int64_t>> rows(const Page& page) {
        std::vector<std::pair<uint64_t, int64_t>> out;
        // Follows the sections in their shown order. The lookup by at() throws if a listed section
        // has no types, so the two structures are also checked against each other.
        for (uint64_t id : page.orderedSectionIDs())
            for (const auto& type : page.sectionIDsToOrderedDisplayTypes().at(id)) out.emplace_back(id, type->displayTypeIdentifier());
        return out;
    }
    std::shared_ptr<QVProfile> profile;
};

TEST_F(QVTodayDayViewControllerTest, BothQueriesRunActivityFirstAndStopOnANewDateAndAtTeardown) {
    // This test needs real queries against the store, not scripted answers.
    _XJLatestSummariesQueryTesting::setScriptedOnly(false);
    makeProfile();
    const KQDate now = KQDate::now();
    save({sample(XJQuantityTypeIdentifierHeartRate, 60, now.dateByAddingTimeInterval(-3600))});
    // Queries may have run before the page exists, so the page's own are counted from here.
    const size_t before = XJHealthStoreTesting::queriesRun().size();
    auto page = show(now);
    auto first = page->currentLongRunningQuery();
    auto firstActivity = page->currentActivitySummaryQuery();
    auto run = XJHealthStoreTesting::queriesRun();
    // At least two new entries are needed before they are read by index.
    ASSERT_GT(run.size(), before + 1);
    EXPECT_EQ(run[before], "XJActivitySummaryQuery") << "the activity query is executed before the day's look-ups";
    EXPECT_EQ(run[before + 1], "XJSampleQuery");
    EXPECT_TRUE(first->isRunning());
    EXPECT_TRUE(page->haveQueriesReturned());
    EXPECT_FALSE(page->isNoContentViewLoaded()) << "a day with data never makes its no-content view";
    EXPECT_EQ(rows(*page).size(), 1u);
    EXPECT_TRUE(log().contains("Returning from XJLatestSummariesQuery resultsHandler (initial call) with 1 result(s)"));
    EXPECT_TRUE(log().contains("Returning from XJActivitySummaryQuery resultsHandler with 0 result(s)"));

    // A new sample that day reaches the page as an update of its type only.
    save({sample(XJQuantityTypeIdentifierHeartRate, 70, now.dateByAddingTimeInterval(-60))});
    EXPECT_TRUE(log().contains("Returning from XJLatestSummariesQuery updateHandler with 1 result(s)"));
    auto item = page->displayTypesToSummaryItems().at(typeOf(XJQuantityTypeIdentifierHeartRate));
    // The item now carries the date of the newer sample, a minute ago, and not that of the first,
    // an hour ago.
    EXPECT_EQ(item->lastUpdated(), now.dateByAddingTimeInterval(-60));
    // One on another day leaves this day's summary as it was, and nothing is told.
    const size_t updates = log().count("updateHandler with");
    // Three days back lies outside the shown day, so the count of logged updates must stay the
    // same.
    save({sample(XJQuantityTypeIdentifierHeartRate, 80, now.dateByAddingTimeInterval(-3 * 86400))});
    EXPECT_EQ(log().count("updateHandler with"), updates);

    page->setCurrentDate(now.dateByAddingTimeInterval(-86400));
    // Checked before anything else runs: changing the date stops the old queries and puts a new
    // one in place within the call itself.
    EXPECT_TRUE(first->isStopped());
    EXPECT_TRUE(firstActivity->isStopped());
    EXPECT_NE(page->currentLongRunningQuery(), first);
    EXPECT_TRUE(log().contains("Setting Today tab view controller date: "));
    runUntilIdle();
    EXPECT_TRUE(page->isNoContentViewLoaded()) << "the day before has nothing";
    EXPECT_FALSE(page->isNoContentViewHidden());

    // Both queries are held here so that they can still be asked once the page is gone.
    auto last = page->currentLongRunningQuery();
    auto lastActivity = page->currentActivitySummaryQuery();
    // Drops the test's reference to the page. The queries must be stopped as soon as it is
    // destroyed, with no idle run in between.
    page.reset();
    EXPECT_TRUE(last->isStopped());
    EXPECT_TRUE(lastActivity->isStopped());
}

TEST_F(QVTodayDayViewControllerTest, ThePageWaitsForBothFirstAnswersThenShowsRowsOrNoContent) {
    auto page = show();
    EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(page), UXInterfaceOrientationMask::Portrait) << "asked on its own, outside the tab";
    // Every step checks all five together, so a change that sets one right and upsets another is
    // noticed.
    struct State {
        bool returned, spinning, scrolls, noContentLoaded, noContentHidden;
    };
    auto state = [&] {
        return State{page->haveQueriesReturned(), page->activityIndicator()->isAnimating(), page->tableView()->isScrollEnabled(),
                     page->isNoContentViewLoaded(), page->isNoContentViewHidden()};
    };
    auto expect = [&](const char* when, State want) {
        SCOPED_TRACE(when);
        State got = state();
        EXPECT_EQ(got.returned, want.returned);
        EXPECT_EQ(got.spinning, want.spinning);
        EXPECT_EQ(got.scrolls, want.scrolls);
        EXPECT_EQ(got.noContentLoaded, want.noContentLoaded);
        EXPECT_EQ(got.noContentHidden, want.noContentHidden);
    };
    // Nothing was saved, so the activity query has already answered with no result. The last two
    // values go together: a no-content view that was never made counts as hidden.
    expect("only the activity answered", {false, true, false, false, true});

    page->tableView()->setContentInset({64, 0, 49, 0});
    // An error with no summaries still counts as the first answer, so the page stops waiting and
    // shows that it has no content.
    answer({}, false, KQError::errorWithDomain("test", 1));
    expect("both answered, the summaries with an error and nothing", {true, false, false, true, false});
    // (600 - 64 - 49) / 2 = 243.5, rounded away from zero.
    EXPECT_EQ(page->noContentView()->titleBaselineOffset(), 244);
    // Half of the table's height of 600 is 300, so the spinner's offset is (300 - 244) / 2 = 28.
    EXPECT_EQ(page->_activityIndicatorCenterYOffset(), (300 - 244) / 2.0);

    answer({summary(XJQuantityTypeIdentifierHeartRate, 60)}, true);
    // The no-content view is hidden again but stays loaded, and so it does through the reload that
    // follows.
    expect("an update brought a value", {true, false, true, true, true});
    EXPECT_TRUE(log().contains("New computed summary item count: 1"));

    // The same date again starts over.
    auto before = page->currentLongRunningQuery();
    // Setting the same date is not skipped: the old query stops, the items are emptied and the
    // spinner returns, all before the next idle run.
    page->setCurrentDate(page->currentDate());
    expect("reloading", {false, true, false, true, true});
    EXPECT_TRUE(page->displayTypesToSummaryItems().empty());
    EXPECT_TRUE(before->isStopped());
    // Lets the new activity query answer; the page needs that as well as the summaries below.
    runUntilIdle();
    answer({summary(XJQuantityTypeIdentifierHeartRate, 61)});
    expect("loaded again", {true, false, true, true, true});
}

TEST_F(QVTodayDayViewControllerTest, SummariesBecomeOneItemPerDisplayTypeWithTheBloodPressurePair) {
    makeProfile();
    using Items = Page::Items;
    const KQDate now = KQDate::now();
    auto sys = [&](double v) { return summary(XJQuantityTypeIdentifierBloodPressureSystolic, v, now); };
    auto dia = [&](double v) { return summary(XJQuantityTypeIdentifierBloodPressureDiastolic, v, now); };
    // A null dictionary builds from the batch alone. Otherwise the batch is laid over the items
    // already there.
    auto build = [&](std::vector<XJSummaryRef> s, const Items* existing) {
        return Page::_displayTypesToSummaryItemsDictionaryForSummariesExistingDictionaryProfile(s, existing, profile);
    };
    // Gives the values in the order the item holds them, systolic before diastolic, or an empty
    // list when the type has no item.
    auto values = [&](const Items& items, const XJDisplayTypeRef& type) {
        std::vector<double> out;
        auto found = items.find(type);
        if (found == items.end()) return out;
        for (const auto& s : found->second->summaries())
            out.push_back(std::dynamic_pointer_cast<const XJQuantity>(s->value())->doubleValueForUnit(*XJUnit::unitFromString("count")));
        return out;
    };

    EXPECT_TRUE(build({sys(120)}, nullptr).empty()) << "a lone systolic makes no row";
    const Items pair = build({sys(120), dia(80)}, nullptr);
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(values(pair, bloodPressure()), (std::vector<double>{120, 80}));
    // Only the systolic value is new. The old pair supplies the 80, so one changed half does not
    // remove the row.
    const Items updated = build({sys(130)}, &pair);
    EXPECT_EQ(values(updated, bloodPressure()), (std::vector<double>{130, 80})) << "completed from the old diastolic";

    // Both heart rates have the same date, so their place in the batch decides and 70 wins. The
    // code 99999 has no display type.
    const Items merged = build({summary(XJQuantityTypeIdentifierHeartRate, 60), summary(XJQuantityTypeIdentifierHeartRate, 70),
                                _XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(99999, nullptr, now, nullptr)},
                               &updated);
    EXPECT_EQ(values(merged, typeOf(XJQuantityTypeIdentifierHeartRate)), (std::vector<double>{70})) << "the later of a batch";
    EXPECT_EQ(merged.size(), 2u) << "the pair stays, the unknown code is dropped";
    EXPECT_EQ(build({summary(XJQuantityTypeIdentifierHeartRate, 60)}, nullptr).size(), 1u) << "a fresh build holds only the batch";
}

TEST_F(QVTodayDayViewControllerTest, TheActivityRowLeadsItsSectionAndAnEmptyActivityUpdateChangesNothing) {
    makeProfile();
    const KQDate now = KQDate::now();
    // Saved before the page is made, so its first activity answer already holds this summary.
    save({activityOn(now)});
    auto page = show(now);
    // The summaries must answer too, even with nothing, before the page shows its rows.
    answer({});
    ASSERT_EQ(rows(*page).size(), 1u) << "a day with only activity shows the activity row";
    EXPECT_TRUE(page->_isActivitySummaryIndexPath({0, 0}));
    EXPECT_TRUE(page->activitySummary());

    // A newer value of the activity row's section still comes after it.
    auto activityType = Page::_displayTypeForTypeCodeProfile(QVActivitySummaryTypeCode, *profile);
    auto steps = typeOf(XJQuantityTypeIdentifierStepCount);
    // The check on order below means something only if both types share a section, so this is
    // settled first.
    ASSERT_EQ(Page::_sectionIDForDisplayTypeProfile(*steps, *profile), Page::_sectionIDForDisplayTypeProfile(*activityType, *profile));
    // The steps are dated an hour ahead, which is still the same day because the clock stands at
    // midday. Heart rate is there as a second type in the batch.
    answer({summary(XJQuantityTypeIdentifierStepCount, 10, now.dateByAddingTimeInterval(3600)),
            summary(XJQuantityTypeIdentifierHeartRate, 60, now.dateByAddingTimeInterval(-60))},
           true);
    const auto& fitness = page->sectionIDsToOrderedDisplayTypes().at(Page::_sectionIDForDisplayTypeProfile(*steps, *profile));
    EXPECT_EQ(fitness.front(), activityType);
    EXPECT_EQ(fitness.back(), steps);
    auto cell = page->tableView()->cellForRowAtIndexPath({0, 0});
    EXPECT_TRUE(std::dynamic_pointer_cast<QVActivityTodayWidgetTableViewCell>(cell));

    // On a day without activity, a change of another day's summary answers none: nothing moves.
    page->setCurrentDate(now.dateByAddingTimeInterval(-86400));
    runUntilIdle();
    // Gives the day one item, so there is something that the empty activity answer could wrongly
    // remove or rebuild.
    answer({summary(XJQuantityTypeIdentifierHeartRate, 60, now.dateByAddingTimeInterval(-86400))});
    // A copy, not a reference; a reference would always equal the page's own items and prove
    // nothing.
    const auto kept = page->displayTypesToSummaryItems();
    const size_t computed = log().count("New computed summary item count");
    // Two days before the day now shown, so the activity query is woken but finds nothing for its
    // own day.
    save({activityOn(now.dateByAddingTimeInterval(-86400 * 3))});
    EXPECT_EQ(page->displayTypesToSummaryItems(), kept);
    EXPECT_EQ(log().count("New computed summary item count"), computed);
    EXPECT_FALSE(page->activitySummary());
}

TEST_F(QVTodayDayViewControllerTest, SectionsFollowTheCategoryTableWithFavouritesFirst) {
    makeProfile();
    // Makes a type that differs from the others only in category and identifier; category 8, for
    // example, gets identifier 908. The section can then come only from the category.
    auto typeIn = [](int64_t category) {
        return XJDisplayType::initFromDictionary(KQDictionary{{XJDisplayTypeLookupKeyIdentifier, 900 + category},
                                                              {XJDisplayTypeLookupKeyDisplayName, "T"},
                                                              {XJDisplayTypeLookupKeyCategory, category},
                                                              {XJDisplayTypeLookupKeyObjectType, XJQuantityTypeIdentifierHeartRate},
                                                              {XJDisplayTypeLookupKeyKind, "quantity"}});
    };
    // Category 7 is left out because it also writes a log message, which is checked by itself
    // below. Category 40 lands in section 5, as 0, 11 and 13 do.
    const std::pair<int64_t, uint64_t> table[] = {{0, 5}, {1, 10}, {2, 1}, {3, 9}, {4, 4}, {5, 3}, {6, 6}, {8, 8},
                                                  {9, 7}, {10, 2}, {11, 5}, {12, 11}, {13, 5}, {40, 5}};
    for (const auto& [category, section] : table) {
        SCOPED_TRACE(category);
        EXPECT_EQ(Page::_sectionIDForDisplayTypeProfile(*typeIn(category), *profile), section);
    }
    // Shows that the whole table left the message out, so the single count after category 7
    // belongs to that call.
    EXPECT_EQ(log().count("Me types should not be appearing in the Today tab."), 0u);
    EXPECT_EQ(Page::_sectionIDForDisplayTypeProfile(*typeIn(7), *profile), 11u) << "reported and placed in Other";
    EXPECT_EQ(log().count("Me types should not be appearing in the Today tab."), 1u);
    EXPECT_EQ(Page::_sectionTitleForSectionID(11), "Other");
    // Asking for this section's title is enough to write the message.
    EXPECT_EQ(log().count("Display types should not be showing up in Other on the Today tab."), 1u);
    // The input is out of order on purpose. Sections sort by rising number, which puts the
    // favourites, section 0, first.
    EXPECT_EQ(Page::_orderedSectionIDs({5, 0, 11, 1}), (std::vector<uint64_t>{0, 1, 5, 11}));

    // A favourite blood pressure is the only row, in its own section; unfavouring moves it without a new query.
    auto page = show();
    profile->favoriteDisplayTypesController()->setIsFavoritedDisplayType(true, bloodPressure());
    runUntilIdle();
    answer({summary(XJQuantityTypeIdentifierBloodPressureSystolic, 120), summary(XJQuantityTypeIdentifierBloodPressureDiastolic, 80)});
    // A favourite appears in section 0 only and is not repeated in the section of its own
    // category.
    EXPECT_EQ(rows(*page), (std::vector<std::pair<uint64_t, int64_t>>{{0, 13}}));
    auto header = std::dynamic_pointer_cast<QVTodayDaySectionHeaderView>(page->tableView()->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title(), Page::_sectionTitleForSectionID(0));
    EXPECT_EQ(page->tableView()->rectForHeaderInSection(0).height(), QVTodayDaySectionHeaderView::preferredHeight())
        << "the header takes its room above the rows";
    // Kept for comparison: the row has to move using the items at hand, so this same query must
    // still be running afterwards.
    auto query = page->currentLongRunningQuery();
    profile->favoriteDisplayTypesController()->setIsFavoritedDisplayType(false, bloodPressure());
    runUntilIdle();
    EXPECT_EQ(rows(*page),
              (std::vector<std::pair<uint64_t, int64_t>>{{Page::_sectionIDForDisplayTypeProfile(*bloodPressure(), *profile), 13}}));
    EXPECT_EQ(page->currentLongRunningQuery(), query);
    EXPECT_FALSE(query->isStopped());
}

TEST_F(QVTodayDayViewControllerTest, ARowSetsTheDayScopeThenTellsTheDelegate) {
    auto page = show();
    auto chooser = std::make_shared<Chooser>();
    page->setDelegate(chooser);
    answer({summary(XJQuantityTypeIdentifierHeartRate, 60)});
    // Another scope is set first, so that the day scope found afterwards can only come from
    // choosing the row.
    profile->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScopeYear);
    // Calls the table's delegate method directly, as a tap on the first row would.
    page->tableViewDidSelectRowAtIndexPath(*page->tableView(), {0, 0});
    EXPECT_EQ(profile->selectedTimeScopeController()->selectedTimeScope(), XJTimeScopeDay);
    EXPECT_EQ(chooser->chosen, (std::vector<int64_t>{typeOf(XJQuantityTypeIdentifierHeartRate)->displayTypeIdentifier()}));

    // Names and units change in place: the rows are made again from the same items.
    for (const char* name : {XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification,
                             XJUnitPreferenceControllerUnitPreferencesDidChangeNotification}) {
        SCOPED_TRACE(name);
        // Holding the old cell keeps its memory in use, so a new cell cannot have the same address
        // and pass for the old one.
        auto cell = page->tableView()->cellForRowAtIndexPath({0, 0});
        const auto items = page->displayTypesToSummaryItems();
        KQNotificationCenter::defaultCenter().postNotificationName(name);
        runUntilIdle();
        EXPECT_NE(page->tableView()->cellForRowAtIndexPath({0, 0}), cell);
        EXPECT_EQ(page->displayTypesToSummaryItems(), items);
    }
}

TEST_F(QVTodayDayViewControllerTest, UnloadedFavouritesKeepTheSpinnerUntilTheyArrive) {
    // Set before show() makes the profile, so that the request for the favourites is held from the
    // start.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::Hold);
    auto page = show();
    answer({summary(XJQuantityTypeIdentifierHeartRate, 60)});
    EXPECT_TRUE(page->haveQueriesReturned());
    // Both queries have answered, yet rows need the favourites too, since these decide the
    // sections. The spinner therefore goes on although the page no longer waits for its queries.
    EXPECT_TRUE(page->orderedSectionIDs().empty()) << "no rows while the favourites are unknown";
    EXPECT_TRUE(page->activityIndicator()->isAnimating());
    // New requests are answered at once from here on; only then is the held one released, so that
    // nothing asked for in reply is held again.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Defaults, XJCallAnswer::AtOnce);
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Defaults);
    runUntilIdle();
    // The summary delivered earlier was kept, so the row appears without a second answer.
    EXPECT_EQ(rows(*page).size(), 1u);
    EXPECT_FALSE(page->activityIndicator()->isAnimating());
}

TEST_F(QVTodayDayViewControllerTest, TheInheritedInitialisersRaise) {
    // The page needs a profile and a date, which these two initialisers cannot supply, so both
    // raise instead of returning a page.
    EXPECT_THROW(Page::initWithStyle(UXTableViewStyle::Plain), KQException);
    EXPECT_THROW(Page::initWithLayoutNameBundle(), KQException);
}

}  // namespace
