// The sleep room and the heart event overviews, driven as pages.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVChartHosts.h"
#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/Rooms/QVHeartEventOverviewViewController.h"
#include "health/ViewControllers/Rooms/QVSleepRoomViewController.h"
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDetailViewController.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/core/KQAbstractMethod.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include <set>
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXTableViewHighlighting.h"

namespace {

constexpr double kHour = 3600;

// Display types are looked up by number in the shared controller. These tests use 58 for sleep and
// 101 for the high heart rate events.
XJDisplayTypeRef type(int64_t id) { return XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(id); }

// Notes whether activities were being recorded at each appearance.
class RecordingForm : public UXViewController, public QVUserActivityResponder {
public:
    // Has to be set before the form is shown, since viewDidAppear reads through it without a
    // check.
    std::shared_ptr<QVUserActivityManager> activities;
    // One entry per appearance, in order, so a test can see both how often the form appeared and
    // what held each time.
    std::vector<bool> recordingAtAppearance;
    void viewDidAppear(bool) override { recordingAtAppearance.push_back(activities->recordActivities()); }
    // The form takes no part in restoring activities: it ignores changes and offers no further
    // responder.
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override { return nullptr; }
};

// Opens the room as the app would, through the dispatch for display types, and works on a profile
// of its own. The heart event tests further down build on the same fixture.
class QVSleepRoomTest : public QVPageTest {
protected:
    void SetUp() override {
        QVPageTest::SetUp();
        // A profile made after the environment's reset, so its favourites finish loading.
        profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
        profile->userActivityManager()->setRootViewController(std::make_shared<QVTestActivityRoot>());
        // Lets the work started by the new profile finish, so that no test begins with a
        // half-loaded one.
        runUntilIdle();
    }
    // Makes a room, puts it on the navigation stack and brings it to a settled state. Data a test
    // wants to see at the first load has to be saved before this call.
    std::shared_ptr<QVSleepRoomViewController> room() {
        auto made = std::dynamic_pointer_cast<QVSleepRoomViewController>(
            qv_detailViewControllerWithProfileDisplayDate(type(58), profile, KQDate(KQTestEnvironment::kStartWallTime)));
        EXPECT_TRUE(made) << "the dispatch opens the room";
        // Being on the stack is what lets the tests see the pages the room pushes, through the
        // navigation controller's top view controller.
        navigation->pushViewControllerAnimated(made, false);
        // The order matters: the size decides the layout, the layout decides which rows are
        // visible, and only then can the cells be made. Draining the queue last lets the queries
        // they started deliver.
        made->view()->setFrame({0, 0, 375, 800});
        made->view()->layoutIfNeeded();
        made->tableView()->_layoutVisibleRows();
        runUntilIdle();
        return made;
    }
    // Relies on room() having laid out the visible rows, which is when their cells are made.
    static std::shared_ptr<UXTableViewCell> cellAt(QVSleepRoomViewController& r, int64_t section, int64_t row) {
        return r.tableView()->cellForRowAtIndexPath({section, row});
    }
    // Saving finishes through a completion, so the queue is drained before returning. The
    // completion ignores the outcome; a failed save would show up as missing data in the test.
    void save(std::vector<XJObjectRef> objects) {
        profile->healthStore()->saveObjectsWithCompletion(std::move(objects), [](bool, KQErrorRef) {});
        runUntilIdle();
    }
};

TEST_F(QVSleepRoomTest, ANewRoomShowsTheChartTheActionsInOrderAndTheDescriptionAndOnlyTwoRowsHighlight) {
    // The inherited way of making a table page is closed, because a room needs more than a table
    // style.
    EXPECT_THROW(QVSleepRoomViewController::initWithStyle(UXTableViewStyle::Grouped), KQException);
    auto r = room();
    auto table = r->tableView();
    // The sections are the chart, the actions and the description, in that order; the index paths
    // below depend on it.
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table->numberOfRowsInSection(2), 1);
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), XJUIOnePixel()) << "the chart's header is a hairline";
    EXPECT_EQ(r->tableViewNumberOfRowsInSection(*table, 7), 0) << "a section past the list has no rows";
    // Three is the first index past the last section, so the mapping has to answer kNotFound and
    // not read beyond its list.
    EXPECT_EQ(r->_sectionForTableViewSection(3), QVSleepRoomViewController::kNotFound);
    EXPECT_TRUE(kq::as<QVInteractiveChartTableViewCell>(cellAt(*r, 0, 0).get()));
    // A tag names the action and does not follow the row order: 3 is the favourite switch, 2 opens
    // the list of data and 4 is the row for sources and access. Code that handles a row should go
    // by the tag, not by its position.
    const std::vector<int64_t> tags{cellAt(*r, 1, 0)->tag(), cellAt(*r, 1, 1)->tag(), cellAt(*r, 1, 2)->tag()};
    EXPECT_EQ(tags, (std::vector<int64_t>{3, 2, 4}));
    EXPECT_EQ(kq::as<XJSwitchTableViewCell>(cellAt(*r, 1, 0).get())->displayText(), "Add to Favorites");
    EXPECT_EQ(cellAt(*r, 1, 2)->textLabel()->text().value_or(""), "Data Sources & Access");
    auto description = kq::as<QVSleepRoomDescriptionCell>(cellAt(*r, 2, 0).get());
    ASSERT_TRUE(description);
    EXPECT_NE(description->label()->text().value_or("").find("Set a bedtime schedule and track your time in bed to keep a regular sleep pattern."), std::string::npos);
    // The cell gets a size of its own and a layout pass, so the margins can be measured without
    // the table.
    description->setFrame({0, 0, 375, 100});
    description->layoutIfNeeded();
    const GRRect text = description->label()->frame();
    EXPECT_GT(text.minX(), 0) << "inside the content's margins";
    // The right margin has to equal the left one, whatever its size.
    EXPECT_EQ(text.maxX(), 375 - text.minX());
    // Each entry is a section, a row and whether a press highlights it. The switch row is refused
    // although it belongs to the actions, because it is worked by its switch and not by selection.
    for (auto [section, row, highlights] : {std::tuple{0, 0, false}, {1, 0, false}, {1, 1, true}, {1, 2, true}, {2, 0, false}})
        EXPECT_EQ(UXTableViewPressRow(*table, {section, row}), highlights) << "a finger on " << section << "," << row;
    EXPECT_EQ(r->state()->contextType(), 1u);
    EXPECT_EQ(r->state()->timeScope(), XJTimeScopeWeek);
    // Masking with 0x300 and comparing with 0x300 demands both bits; testing for a non-zero result
    // would accept either one. The other options are left open.
    EXPECT_EQ(r->interactiveChartViewController()->options() & 0x300, 0x300u);

    // Tried before the row that opens a page, while the room is still on top. After the push
    // below, this check could no longer hold.
    r->tableViewDidSelectRowAtIndexPath(*table, {2, 0});
    EXPECT_EQ(navigation->topViewController(), r) << "the description only deselects";
    r->tableViewDidSelectRowAtIndexPath(*table, {1, 1});
    auto list = kq::as<QVDataListViewController>(navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->navigationItem()->largeTitleDisplayMode(), 2);
}

TEST_F(QVSleepRoomTest, ZoomingToDayShowsTheNightsDetailAndLeavingDayClearsItWhileARangeChangeTogglesNothing) {
    // 18:00 on 31 December, so the sample below runs from 23:00 to 06:00, across midnight.
    const double night = KQTestEnvironment::kStartWallTime - 6 * kHour;
    save({XJCategorySample::categorySampleWithTypeValueStartDateEndDate(XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis),
                                                                         1, KQDate(night + 5 * kHour), KQDate(night + 12 * kHour))});
    auto r = room();
    auto chart = r->interactiveChartViewController();
    // A span of 24 hours from one evening to the next, so the whole night falls into one visible
    // range.
    const auto range = XJValueRange::valueRangeWithMinValueMaxValue(KQValue(KQDate(night)), KQValue(KQDate(night + 24 * kHour)));
    // Calls the room's handler directly, as the chart would on a change of scope. The chart itself
    // has not moved yet; that happens further down with selectTimeScope.
    r->didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScopeWeek, XJTimeScopeDay, range);
    EXPECT_TRUE(chart->disableXAxisAndInteraction());
    EXPECT_TRUE(kq::as<QVSleepDetailView>(chart->primaryGraphViewController()->detailView().get()));
    EXPECT_EQ(r->state()->timeScope(), XJTimeScopeDay);

    // Switching the flag back by hand makes it a probe: if one of the next two calls applied the
    // day mode again, the flag would be true afterwards.
    chart->setDisableXAxisAndInteraction(false);  // as if something else switched it back
    r->didUpdateVisibleValueRangeChangeContext(range, 0);
    EXPECT_FALSE(chart->disableXAxisAndInteraction()) << "a range change within the scope switches nothing";
    r->didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScopeDay, XJTimeScopeDay, range);
    EXPECT_FALSE(chart->disableXAxisAndInteraction()) << "the same scope switches nothing";
    // Puts back what the change to the day scope had set, so that the final check on leaving the
    // day sees a real change from true to false.
    chart->setDisableXAxisAndInteraction(true);

    // The chart itself at the day of that night: its detail view sums the night up.
    chart->selectTimeScope(XJTimeScopeDay);
    // Drained twice: once for what the new scope starts, and again after the rows are laid out,
    // since that may start more work.
    runUntilIdle();
    r->tableView()->_layoutVisibleRows();
    runUntilIdle();
    // Fetched anew, because the detail view may have been replaced since the first check.
    auto detail = kq::as<QVSleepDetailView>(chart->primaryGraphViewController()->detailView().get());
    ASSERT_TRUE(detail);
    std::string shown;
    // A std::function and not a plain lambda, because it calls itself for each subview. The bar
    // after each text keeps neighbouring labels from running together into a false match.
    std::function<void(const UXView&)> collect = [&](const UXView& v) {
        if (auto* label = kq::as<UXLabel>(&v)) shown += label->text().value_or("") + "|";
        for (const auto& sub : v.subviews()) collect(*sub);
    };
    collect(*detail);
    EXPECT_NE(shown.find("Time Asleep"), std::string::npos) << shown;
    // Leaving the day undoes both of its effects: the axis works again and the detail view is
    // gone.
    r->didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScopeDay, XJTimeScopeMonth, range);
    EXPECT_FALSE(chart->disableXAxisAndInteraction());
    EXPECT_FALSE(chart->primaryGraphViewController()->detailView());
}

TEST_F(QVSleepRoomTest, ASeededRoomDrawsItsNightsInTheSleepFillsInsideTheGraphAndAnEmptyOneDrawsNone) {
    // The fill colours the room's drawing record holds, inside the graph's bounds.
    std::vector<GRRect> bars;
    // Draws the graph into a recording context and returns the fill colours it used. As a side
    // effect it appends the box of each filled path to bars, which the checks on position at the
    // end of the test read.
    auto sleepFills = [this, &bars](QVSleepRoomViewController& r) {
        // The chart at the height its row gives it.
        auto chartView = r.interactiveChartViewController()->view();
        // The graph's height decides where the bars end, so the chart gets its real minimum height
        // and is laid out before anything is drawn.
        chartView->setFrame({0, 0, 375, r.interactiveChartViewController()->minimumHeightForChart()});
        chartView->setNeedsLayout();
        chartView->layoutIfNeeded();
        runUntilIdle();
        auto graph = r.interactiveChartViewController()->primaryGraphViewController()->graphView();
        graph->layoutIfNeeded();
        // Scales the y axis at once. With an animation the drawing could catch a scale between the
        // old one and the new.
        graph->forceYAxisAutoScaleAnimated(false);
        UXGraphicsContext context(graph->bounds().size, false, 1);
        // The context keeps a list of its drawing operations, so the fills can be checked as
        // shapes and colours, without reading pixels.
        graph->drawSeriesInContext(context);
        std::set<std::string> colors;
        for (const auto& op : context.operations()) {
            // Only filled paths with a colour count as bars; strokes, texts and other operations
            // are passed over.
            if (op.kind != UXDrawOperation::Kind::FillPath || !op.path || !op.color) continue;
            const GRRect box = op.path->bounds();
            // The small tolerance absorbs rounding in the transforms, so a bar exactly on the edge
            // still passes.
            EXPECT_GE(box.origin.x, -1e-6);
            EXPECT_LE(box.origin.y + box.size.height, graph->bounds().size.height + 1e-6);
            // A set makes the comparison independent of the number of bars and of the order in
            // which they are drawn.
            colors.insert(op.color->description());
            bars.push_back(box);
        }
        return colors;
    };
    auto empty = room();
    EXPECT_TRUE(sleepFills(*empty).empty());
    // The empty room leaves the stack before the seeded one is opened, so only one room is on it
    // at a time.
    navigation->popViewControllerAnimated(false);

    // 18:00 on 30 December. In bed until 02:00 the next morning, asleep from 19:00 to 01:00, so
    // the night begins on one day and ends on the next.
    const double night = KQTestEnvironment::kStartWallTime - 30 * kHour;
    const auto type = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis);
    save({XJCategorySample::categorySampleWithTypeValueStartDateEndDate(type, 0, KQDate(night), KQDate(night + 8 * kHour)),
          XJCategorySample::categorySampleWithTypeValueStartDateEndDate(type, 1, KQDate(night + kHour), KQDate(night + 7 * kHour))});
    auto seeded = room();
    const auto colors = sleepFills(*seeded);
    // The bedtime chart lists in bed first: its bar in the in-bed fill, the time awake within it in the asleep fill.
    EXPECT_EQ(colors, (std::set<std::string>{QVSleepRoomDataSource::_inbedGradientColors()[0]->description(),
                                              QVSleepRoomDataSource::_asleepGradientColors()[0]->description()}));

    // The bedtime chart scales to the night's bedtime and wake-up (0 and 8 hours after its 18:00), not to
    // its duration, and stands the night's bar in the middle of the day it ends in, clear of the view's edge.
    auto graph = seeded->interactiveChartViewController()->primaryGraphViewController()->graphView();
    const auto& range = graph->primarySeries()->yAxisRange();
    ASSERT_TRUE(range);
    // Times on this axis are seconds after 18:00, so this night goes from 0 to 28800. The range
    // may be wider than that but must not cut it off.
    EXPECT_LE(range->minValue().doubleValue(), 0);
    EXPECT_GE(range->maxValue().doubleValue(), 8 * kHour);
    const auto transform = graph->xAxisTransform();
    ASSERT_TRUE(transform);
    // The first bar is read below, and front() of an empty vector is undefined.
    ASSERT_FALSE(bars.empty());
    // Twelve hours before the start of 1 January is noon on 31 December, the middle of the day in
    // which the night ends. Placing the bar by its start instead would put it in the slot of 30
    // December.
    const double dayMiddle = transform->screenXForX(KQTestEnvironment::kStartWallTime - 12 * kHour);
    EXPECT_NEAR(bars.front().origin.x + bars.front().size.width / 2, dayMiddle, 1) << "the night ending on 31 December";
    EXPECT_GT(bars.front().origin.x, transform->screenXForX(KQTestEnvironment::kStartWallTime - 24 * kHour)) << "inside its day's slot";
}

TEST_F(QVSleepRoomTest, ChoosingAContextSwapsTheChartsTypesAndTheSameIndexDoesNothing) {
    auto r = room();
    auto chart = r->interactiveChartViewController();
    const auto before = chart->currentDisplayTypesForStackOffset(0);
    // The cell is null because the handler needs only the index. An index is not a context type: a
    // new room has index 0 selected while its context type is 1.
    r->contextCellDidSelectItemAtIndex(nullptr, 0);
    EXPECT_EQ(chart->currentDisplayTypesForStackOffset(0), before) << "index 0 is already selected";
    r->contextCellDidSelectItemAtIndex(nullptr, 2);
    EXPECT_EQ(r->selectedContextIndex(), 2u);
    EXPECT_EQ(r->state()->contextType(), 2u);
    auto now = chart->currentDisplayTypesForStackOffset(0);
    // Exactly one display type in the stack, so now[0] below is the one the new context put there.
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now, before);
    // The series is reached in two steps, since only the interactive chart's own display type
    // carries one, and only a sleep series knows its chart type.
    auto series = std::dynamic_pointer_cast<XJSleepSeries>(std::dynamic_pointer_cast<const QVInteractiveChartDisplayType>(now[0])->graphSeries());
    EXPECT_EQ(series->chartType(), 2);
}

TEST_F(QVSleepRoomTest, TheFavouriteSwitchWritesAndFollowsTheFavourites) {
    auto r = room();
    auto favorites = profile->favoriteDisplayTypesController();
    auto cell = kq::as<XJSwitchTableViewCell>(cellAt(*r, 1, 0).get());
    ASSERT_TRUE(cell);
    // The starting state is read and not assumed, so both directions are checked relative to it.
    const bool initially = favorites->displayTypeIsFavorited(type(58));
    EXPECT_EQ(cell->isOn(), initially);
    // Acts as a user's tap, which has to write through to the favourites. Setting the favourite
    // directly, as further down, tests the opposite direction and puts the first state back.
    cell->_userSetOn(!initially);
    runUntilIdle();
    EXPECT_EQ(favorites->displayTypeIsFavorited(type(58)), !initially);
    favorites->setIsFavoritedDisplayType(initially, type(58));
    runUntilIdle();
    EXPECT_EQ(cell->isOn(), initially) << "a change made elsewhere flips the visible switch";
}

TEST_F(QVSleepRoomTest, ActionOneReopensAddDataWithRecordingOffWhilePresentingAndOtherActionsKeepTheRoom) {
    auto r = room();
    auto form = std::make_shared<RecordingForm>();
    form->activities = profile->userActivityManager();
    QVDisplayTypeFactories::beginTestingOverrides();
    // Registered under the name the dispatch looks up for sleep, so the room finds this form in
    // place of the real one. The factory ignores its arguments and returns the same form each
    // time, which is how the test can inspect it later.
    QVDisplayTypeFactories::registerAddData(_qv_addDataViewControllerClassName(type(58)),
                                            [form](const XJDisplayTypeRef&, const QVProfileRef&,
                                                   const std::shared_ptr<XJUnitPreferenceController>&, const QVOptionalDate&) { return form; });
    // Action 2 is answered by the room itself and presents nothing, so restoring goes on from the
    // same page.
    EXPECT_EQ(std::dynamic_pointer_cast<QVSleepRoomViewController>(r->applyTransitionActivity({{QVDisplayActionActivityKey, 2}})), r);
    EXPECT_FALSE(r->presentedViewController());
    r->applyTransitionActivity({{QVDisplayActionActivityKey, 1}});
    runUntilIdle();
    // The form appears twice here: at the first appearance recording is off, at the second it is
    // on again. A list with a single entry, or with two equal ones, would fail.
    EXPECT_EQ(form->recordingAtAppearance, (std::vector<bool>{false, true}));
    EXPECT_TRUE(r->presentedViewController());
    // Closes the form so that nothing is still presented when the test ends.
    r->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();
}

TEST_F(QVSleepRoomTest, StatesAreEqualBySubclassContextScopeAndARangeThatAnswersEqual) {
    using State = QVSleepRoomViewControllerState;
    // Builds a new range object at each call, so two equal states can only agree by comparing the
    // values and not the pointers.
    auto range = [](double a, double b) { return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(a), KQValue(b)); };
    auto a = State::initWithContextTypeTimeScopeVisibleRange(1, 2, range(0, 10));
    // The first case matches in full; each of the others differs in exactly one part, so a part
    // left out of the comparison is caught by its own case.
    struct Case {
        std::shared_ptr<const State> other;
        bool equal;
    } cases[] = {
        {State::initWithContextTypeTimeScopeVisibleRange(1, 2, range(0, 10)), true},
        {State::initWithContextTypeTimeScopeVisibleRange(0, 2, range(0, 10)), false},
        {State::initWithContextTypeTimeScopeVisibleRange(1, 3, range(0, 10)), false},
        {State::initWithContextTypeTimeScopeVisibleRange(1, 2, range(0, 11)), false},
    };
    for (const auto& c : cases) EXPECT_EQ(a->isEqual(*c.other), c.equal);
    // Equal objects must have equal hashes, or a hashed collection would fail to find one by the
    // other. Nothing is asked of unequal states, whose hashes may collide.
    EXPECT_EQ(a->hash(), cases[0].other->hash()) << "equal states hash alike";
    // Two states that agree in everything but have no range are still unequal. Code that compares
    // states to detect a change will therefore see one whenever the range is missing.
    auto nilRange = State::initWithContextTypeTimeScopeVisibleRange(1, 2, nullptr);
    EXPECT_FALSE(nilRange->isEqual(*State::initWithContextTypeTimeScopeVisibleRange(1, 2, nullptr))) << "a nil range equals nothing";
    // An object of another class is unequal, even if it is the very kind of range the state holds.
    EXPECT_FALSE(a->isEqual(*range(0, 10)));
}

// ---- heart event overviews

class QVHeartEventOverviewTest : public QVSleepRoomTest {
protected:
    // Opens the overview through the same dispatch as the room, with no date to show. Like room(),
    // it loads what is already stored, so events() has to come first.
    std::shared_ptr<QVTachycardiaOverviewViewController> overview() {
        auto made = std::dynamic_pointer_cast<QVTachycardiaOverviewViewController>(
            qv_detailViewControllerWithProfileDisplayDate(type(101), profile, std::nullopt));
        EXPECT_TRUE(made);
        navigation->pushViewControllerAnimated(made, false);
        made->view()->layoutIfNeeded();
        made->tableView()->_layoutVisibleRows();
        runUntilIdle();
        return made;
    }
    // Stores events of half an hour each, going back from the start time in steps of an hour: the
    // first runs from 23:00 to 23:30, the second from 22:00 to 22:30. None overlap, so each stays
    // an event of its own.
    void events(int count) {
        std::vector<XJObjectRef> made;
        for (int i = 0; i < count; ++i)
            made.push_back(XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
                XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierHighHeartRateEvent), 0,
                KQDate(KQTestEnvironment::kStartWallTime - (i + 1) * kHour), KQDate(KQTestEnvironment::kStartWallTime - (i + 0.5) * kHour)));
        save(std::move(made));
    }
    static std::string showAllDetail(QVHeartEventOverviewViewController& page) {
        auto cell = page.tableView()->cellForRowAtIndexPath({0, page.visibleSampleCount()});
        return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text().value_or("") : "<none>";
    }
};

TEST_F(QVHeartEventOverviewTest, NoEventsShowOnlyTheShowAllRowWithoutANumberAndAnEmptyHeader) {
    auto page = overview();
    // No events are shown, so the single row is the one that shows all, at index 0.
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(showAllDetail(*page), "");
    EXPECT_EQ(page->tableViewTitleForHeaderInSection(*page->tableView(), 0).value_or("<none>"), "");
    EXPECT_EQ(page->_heartEventType()->identifier(), XJCategoryTypeIdentifierHighHeartRateEvent);
}

TEST_F(QVHeartEventOverviewTest, TwentyFiveEventsShowTenRowsAndTheTotal) {
    events(25);
    auto page = overview();
    // The page shows at most ten of the 25 events, and the row that shows all makes eleven. The
    // total comes from a count of its own and is not limited by the rows shown.
    EXPECT_EQ(page->visibleSampleCount(), 10);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 11);
    EXPECT_EQ(page->totalSampleCount(), 25);
    EXPECT_EQ(showAllDetail(*page), "25");
    // Section 1 holds the switch and section 2 the description.
    for (UXIndexPath other : {UXIndexPath{1, 0}, UXIndexPath{2, 0}}) {
        EXPECT_FALSE(page->tableView()->_selectRow(other)) << "only event rows answer a touch";
        EXPECT_FALSE(page->tableView()->indexPathForSelectedRow());
        EXPECT_FALSE(UXTableViewPressRow(*page->tableView(), other)) << "a finger on the switch or description is refused";
        // A refused press leaves nothing to lift, so lifting reports false as well.
        EXPECT_FALSE(UXTableViewLiftRow(*page->tableView()));
        EXPECT_TRUE(page->tableView()->_indexPathsForHighlightedRows().empty());
    }
    // Row 10 comes straight after events 0 to 9, so it is the one that opens the full list.
    EXPECT_TRUE(page->tableView()->_selectRow({0, 10}));
    EXPECT_TRUE(kq::as<QVDataListViewController>(navigation->topViewController()));
    EXPECT_TRUE(UXTableViewPressRow(*page->tableView(), {0, 0})) << "an event row highlights";
    EXPECT_FALSE(page->tableView()->_indexPathsForHighlightedRows().empty());
    // The press has to be ended, otherwise the row would stay highlighted.
    EXPECT_TRUE(UXTableViewLiftRow(*page->tableView()));
}

TEST_F(QVHeartEventOverviewTest, AFailedCountIsLoggedAndKeepsTheLastCount) {
    events(3);
    auto page = overview();
    ASSERT_EQ(page->totalSampleCount(), 3);
    const auto error = KQError::errorWithDomain("test", 7);
    // Armed only after the page has finished loading, so the next query, the one to fail, is the
    // recount below and not one of the page's first queries.
    XJHealthStoreTesting::failNext(XJStoreCall::Query, error);
    page->_recomputeTotalSampleCount();
    runUntilIdle();
    EXPECT_EQ(page->totalSampleCount(), 3);
    bool logged = false;
    for (const auto& line : log().lines()) {
        // Other lines may be in the log too, so anything without the message is passed over. The
        // prefix names the concrete page class, although the check runs through the shared
        // overview fixture.
        if (line.fullText.find("QVTachycardiaOverviewViewController: Error counting heart event samples:") == std::string::npos) continue;
        logged = true;
        EXPECT_EQ(line.level, KQLogLevel::Error);
        // The public text is compared in full: if the error were marked private, it would still be
        // in the full text but not here.
        EXPECT_EQ(line.publicText, "QVTachycardiaOverviewViewController: Error counting heart event samples: " + error->description())
            << "the error is written public";
    }
    // Without this flag the loop would pass silently when no line matched.
    EXPECT_TRUE(logged);
}

TEST_F(QVHeartEventOverviewTest, TheSwitchAndTheRestoredShowAllActionAndTheBaseTypeRaises) {
    auto page = overview();
    auto cell = kq::as<XJSwitchTableViewCell>(page->tableView()->cellForRowAtIndexPath({1, 0}).get());
    ASSERT_TRUE(cell);
    // The switch is flipped and then flipped back, so both writes are checked and the stored state
    // ends where it began.
    const bool initially = cell->isOn();
    cell->_userSetOn(!initially);
    runUntilIdle();
    EXPECT_EQ(profile->favoriteDisplayTypesController()->displayTypeIsFavorited(type(101)), !initially);
    cell->_userSetOn(initially);
    runUntilIdle();
    EXPECT_EQ(profile->favoriteDisplayTypesController()->displayTypeIsFavorited(type(101)), initially);
    // A second page over the same profile reads its switch from the stored favourites, not from
    // the first page.
    auto reopened = overview();
    EXPECT_EQ(kq::as<XJSwitchTableViewCell>(reopened->tableView()->cellForRowAtIndexPath({1, 0}).get())->isOn(), initially)
        << "a reopened page shows the stored state";
    // Takes the reopened page off again, so the first one is on top when the action below pushes
    // its list.
    navigation->popViewControllerAnimated(false);

    // On this page action 1 is the one that shows all. The list is pushed, and the responder
    // returned is not the overview, so further restoring does not go on from here.
    auto responder = page->applyTransitionActivity({{QVDisplayActionActivityKey, 1}});
    EXPECT_TRUE(kq::as<QVDataListViewController>(navigation->topViewController()));
    EXPECT_NE(std::dynamic_pointer_cast<QVHeartEventOverviewViewController>(responder), page);

    // Adds nothing to the shared overview class, so the call below reaches that class's own
    // _heartEventType.
    struct Base : QVHeartEventOverviewViewController {};
    auto base = std::make_shared<Base>();
    try {
        base->_heartEventType();
        // Reached only if the call returned normally. It records a failure, since the catch block
        // below would otherwise just be skipped.
        ADD_FAILURE() << "the base type raises";
    } catch (const KQException& raised) {
        // Checks the name as well as the type, because many unrelated errors are raised as the
        // same exception class.
        EXPECT_EQ(raised.name(), KQAbstractMethodException);
    }
}

}  // namespace
