// Heart-rate sessions, their list and the fixed chart page a session opens.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/QVFixedChartViewController.h"
#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Rooms/QVHeartRateSession.h"
#include "health/Views/TableView Cells/QVSubtitleDateTableViewCell.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJManualEntrySupport.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJHeartRateContextTypes.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableViewHighlighting.h"

namespace {

// Saves workouts, breathing sessions and heart rates in a store, opens the session list over them
// and checks the rows, the header and the chart page behind a session. The list loads in two
// steps: a sample query brings the sessions, then a statistics query fills in the heart-rate
// range, and until then a session shows the no-value text. Tests that need to look between these
// steps make the store hold its query answers and release them later. The last tests build the
// fixed chart page, both by pushing it from a list and directly.
XJQuantityRef bpm(double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), value); }

// Builds the expected text from the same localised unit string as the app, so the checks do not
// depend on the wording.
std::string rangeText(const std::string& value) {
    return XJValueAndUnitString(value, XJHealthInterfaceLocalizedString("BEATS_PER_MINUTE_NUMBERLESS_UNIT"));
}

class QVHeartRateSessionTest : public QVInteractiveChartTest {
protected:
    const double ten = kNow - 14 * 3600;  // 10:00 the day before
    // Lasts from 10:00 to 11:00, so heart rates count for it up to 3600 seconds after ten. It has
    // to stay below ten, which its initialiser reads.
    XJSampleRef workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(ten), KQDate(ten + 3600));

    // Runs until idle, so the objects are in the store before a list starts its query.
    void save(std::vector<XJObjectRef> objects) {
        store->saveObjectsWithCompletion(std::move(objects), nullptr);
        runUntilIdle();
    }
    // Start and end are the same moment, so a heart rate lies either wholly inside a session or
    // wholly outside it.
    XJObjectRef heartRate(double t, double value, XJSourceRef source = nullptr) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate), bpm(value), KQDate(t), KQDate(t),
            {.source = std::move(source)});
    }
    // The interval reaches from a day before ten to kNow, 38 hours, and so covers the sessions
    // used here. The list comes back with its first query still running and no sessions yet.
    std::shared_ptr<QVHeartRateSessionListViewController> list(int64_t type) {
        auto made = QVHeartRateSessionListViewController::initWithSessionTypeDateIntervalProfile(type, KQDate(ten - 86400), KQDate(kNow), profile);
        layOut(*made, {375, 600});
        return made;
    }
};

TEST_F(QVHeartRateSessionTest, TheRangeTextShowsBothEndsOneValueOrKeepsNoValue) {
    const std::string none = QVLocalizedString("HEART_RATE_NO_VALUE");
    const struct {
        XJQuantityRef minimum, maximum;
        std::string expected;
    } cases[] = {
        {bpm(92), bpm(151), rangeText(KQFormat(QVLocalizedString("SHOW_ALL_DATA_MIN_MAX"), "92", "151"))},
        {bpm(70), bpm(70), rangeText("70")},
        {nullptr, bpm(80), rangeText("80")},
        {bpm(65), nullptr, rangeText("65")},
        {nullptr, nullptr, none},
    };
    for (const auto& c : cases) {
        auto session = QVHeartRateSession::initWithSampleSessionType(workout, QVHeartRateSessionTypeWorkout);
        // A new session for each case, so the text before any range is set can be checked every
        // time.
        EXPECT_EQ(session->heartRateRange(), none);
        session->setHeartRateRangeMinMax(c.minimum, c.maximum);
        EXPECT_EQ(session->heartRateRange(), c.expected);
    }
}

TEST_F(QVHeartRateSessionTest, WorkoutRowsFillInTwoStepsAndCountEverySource) {
    auto other = XJSource::initWithNameBundleIdentifierIsApplication("Strap", "com.example.strap", true);
    // 92 and 151 lie 10 and 40 minutes into the workout and come from different sources, yet both
    // count. 200 comes two hours after the start, an hour past the end, so the range is 92 to 151.
    save({workout, heartRate(ten + 600, 92, other), heartRate(ten + 2400, 151), heartRate(ten + 7200, 200)});
    auto page = list(QVHeartRateSessionTypeWorkout);
    // Between creation and the idle run there are queries but no sessions; afterwards it is the
    // other way round.
    EXPECT_TRUE(page->sessions().empty());
    EXPECT_FALSE(page->activeDataQueries().empty());
    runUntilIdle();
    ASSERT_EQ(page->sessions().size(), 1u);
    EXPECT_TRUE(page->activeDataQueries().empty());
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(page->tableView()->indexPathsForVisibleRows().size(), 1u);
    EXPECT_EQ(page->sessions()[0]->heartRateRange(), rangeText(KQFormat(QVLocalizedString("SHOW_ALL_DATA_MIN_MAX"), "92", "151")));
    // The cell is requested from the data source directly, so it is given the row's size below
    // before its layout is measured.
    auto cell = std::dynamic_pointer_cast<QVSubtitleDateTableViewCell>(page->tableViewCellForRowAtIndexPath(*page->tableView(), {0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->mainTextLabel()->text(), page->sessions()[0]->heartRateRange());
    EXPECT_EQ(cell->accessoryType(), UXTableViewCellAccessoryType::DisclosureIndicator);
    // The row holds both its lines, which start where the standard rows' titles do.
    const GRRect row = page->tableView()->rectForRowAtIndexPath({0, 0});
    EXPECT_GT(row.height(), 44);
    cell->setFrame({0, 0, row.width(), row.height()});
    cell->layoutIfNeeded();
    // Label positions are converted to the cell's coordinates, which works however deep the labels
    // are nested inside it.
    const GRRect main = cell->mainTextLabel()->convertRectToView(cell->mainTextLabel()->bounds(), cell.get());
    const GRRect subtitle = cell->subtitleTextLabel()->convertRectToView(cell->subtitleTextLabel()->bounds(), cell.get());
    EXPECT_EQ(main.x(), QVRowTextInset);
    EXPECT_EQ(subtitle.x(), QVRowTextInset);
    // The subtitle is the upper line and the range the lower, so the top of one and the bottom of
    // the other are enough to show that both fit.
    EXPECT_GE(subtitle.y(), 0);
    EXPECT_LE(main.maxY(), row.height()) << "the second line inside its row";
}

TEST_F(QVHeartRateSessionTest, BreatheRangesCountOnlyTheMakersWatches) {
    auto watch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.example.watch", false);
    // The flag is set on the source itself; its name and bundle identifier would not make it count
    // as such a watch.
    watch->_setOrvaneWatch(true);
    auto breathe = XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
        std::dynamic_pointer_cast<const XJCategoryType>(XJBreathingSessionType()), 0, KQDate(ten), KQDate(ten + 60), {.source = watch});
    // Both heart rates fall within the one-minute session, but 100 has no watch as its source.
    // Only 60 counts, and as both ends of the range are then equal, a single value is shown.
    save({breathe, heartRate(ten + 10, 60, watch), heartRate(ten + 20, 100)});
    auto page = list(QVHeartRateSessionTypeBreathe);
    runUntilIdle();
    ASSERT_EQ(page->sessions().size(), 1u);
    EXPECT_EQ(page->sessions()[0]->heartRateRange(), rangeText("60"));
    EXPECT_EQ(page->tableViewTitleForHeaderInSection(*page->tableView(), 0), XJHealthInterfaceLocalizedString("BREATHE"));
    auto cell = std::dynamic_pointer_cast<QVSubtitleDateTableViewCell>(page->tableViewCellForRowAtIndexPath(*page->tableView(), {0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subtitleTextLabel()->text(), "1 min") << "the duration in words, as the time-period formatter writes it";
}

TEST_F(QVHeartRateSessionTest, AnEmptyIntervalHasTheHeaderAndNoRows) {
    auto page = list(QVHeartRateSessionTypeWorkout);
    runUntilIdle();
    EXPECT_EQ(page->tableViewNumberOfRowsInSection(*page->tableView(), 0), 0);
    EXPECT_EQ(page->tableViewTitleForHeaderInSection(*page->tableView(), 0), QVLocalizedString("WORKOUTS"));
}

// A locked store is only worth an info line; any other failure is an error. The list or the row stays as it was.
TEST_F(QVHeartRateSessionTest, QueryErrorsAreLoggedAtInfoWhenTheStoreIsLockedAndLeaveTheListAsItWas) {
    save({workout, heartRate(ten + 600, 92)});
    // Gives the level of the last line containing the text, or nothing when there is none, which
    // equals neither expected level and so fails the check.
    const auto levelOf = [&](const std::string& text) {
        std::optional<KQLogLevel> level;
        for (const auto& line : log().lines())
            if (line.fullText.find(text) != std::string::npos) level = line.level;
        return level;
    };
    const struct { KQErrorRef error; KQLogLevel level; } cases[] = {
        {XJHealthStoreTesting::databaseInaccessibleError(), KQLogLevel::Info},
        {KQError::errorWithDomain("test", 7), KQLogLevel::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error->description());
        // Both passes log lines with the same beginning, so the first pass's lines are dropped.
        log().clear();
        // Hits the first query that the list makes, the one for sessions, so the list stays empty
        // and the range query is not reached.
        XJHealthStoreTesting::failNext(XJStoreCall::Query, c.error);
        auto failed = list(QVHeartRateSessionTypeWorkout);
        runUntilIdle();
        EXPECT_TRUE(failed->sessions().empty());
        EXPECT_TRUE(failed->activeDataQueries().empty());
        EXPECT_EQ(levelOf("QVHeartRateSessionListViewController sample query returned error: " + c.error->description()), c.level);

        // To fail the second query instead, the session query is held and the failure is armed
        // only after it has started. Answers are then set to come at once and the held one is
        // released. The session arrives normally, and the range query that follows is the next
        // call and takes the failure.
        XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
        auto page = list(QVHeartRateSessionTypeWorkout);
        XJHealthStoreTesting::failNext(XJStoreCall::Query, c.error);
        XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
        XJHealthStoreTesting::releaseHeld(XJStoreCall::Query);
        runUntilIdle();
        ASSERT_EQ(page->sessions().size(), 1u);
        // The session keeps its row and goes on showing the no-value text when only its range
        // query fails.
        EXPECT_EQ(page->sessions()[0]->heartRateRange(), QVLocalizedString("HEART_RATE_NO_VALUE"));
        EXPECT_TRUE(page->activeDataQueries().empty());
        EXPECT_EQ(levelOf("QVHeartRateSessionListViewController statistics query returned error: " + c.error->description()), c.level);
    }
}

TEST_F(QVHeartRateSessionTest, ClosingTheListStopsItsQueriesAndNothingArrivesAfterwards) {
    save({workout, heartRate(ten + 600, 92)});
    // Closed while the session query runs, and while the range query runs.
    for (const bool sessionsArrived : {false, true}) {
        SCOPED_TRACE(sessionsArrived ? "while the range query runs" : "while the session query runs");
        XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
        auto page = list(QVHeartRateSessionTypeWorkout);
        if (sessionsArrived) {
            // Releases the session query while holding is still switched on, so the range query
            // that it leads to is held in its turn.
            XJHealthStoreTesting::releaseHeld(XJStoreCall::Query);
            runUntilIdle();
            ASSERT_EQ(page->sessions().size(), 1u);
        }
        // Copies of the sessions and the running query outlive the page, so both can be examined
        // after it is gone.
        const auto sessions = page->sessions();
        const auto queries = page->activeDataQueries();
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0]->className(), sessionsArrived ? "XJStatisticsQuery" : "XJSampleQuery");
        EXPECT_FALSE(queries[0]->isStopped());
        std::weak_ptr<QVHeartRateSessionListViewController> gone = page;
        // This has to be the last strong reference. If a query's handler kept the page alive, the
        // weak pointer would not expire and closing would stop nothing.
        page.reset();
        EXPECT_TRUE(gone.expired());
        EXPECT_TRUE(queries[0]->isStopped()) << "closing stopped it";
        EXPECT_EQ(XJHealthStoreTesting::queriesStopped().back(), queries[0]->className());
        XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
        // Lets the late answer go after the page is closed, which is when a wrong update would
        // show.
        XJHealthStoreTesting::releaseHeld(XJStoreCall::Query);
        runUntilIdle();
        // In the first pass no session had arrived, so this loop has entries only in the second.
        for (const auto& session : sessions) EXPECT_EQ(session->heartRateRange(), QVLocalizedString("HEART_RATE_NO_VALUE")) << "no update afterwards";
    }
}

TEST_F(QVHeartRateSessionTest, ABreatheSessionChartIsTitledAndFixedToTheSessionWithoutAnnotationColours) {
    auto breathe = XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
        std::dynamic_pointer_cast<const XJCategoryType>(XJBreathingSessionType()), 0, KQDate(ten), KQDate(ten + 60));
    auto session = QVHeartRateSession::initWithSampleSessionType(breathe, QVHeartRateSessionTypeBreathe);
    EXPECT_EQ(session->fixedChartTitle(), XJHealthInterfaceLocalizedString("BREATHE") + " " + XJHealthFrameworkLocalizedString("HEART_RATE"));
    EXPECT_EQ(session->contextType(), 4);
    auto page = list(QVHeartRateSessionTypeBreathe);
    // The page is put into a navigation controller so that the push below has a stack to go to.
    auto navigation = UXNavigationController::initWithRootViewController(page);
    auto fixed = page->_pushControllerForSession(session);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(navigation->topViewController(), fixed);
    EXPECT_EQ(fixed->navigationItem()->title(), session->fixedChartTitle());
    auto chart = kq::as<QVInteractiveChartHeartRateViewController>(fixed->chartController());
    ASSERT_TRUE(chart);
    // The options are bit flags, so only this one is tested and others may be set too.
    EXPECT_TRUE(chart->options() & QVInteractiveChartOptionNoTimeScopeControl);
    EXPECT_FALSE(chart->annotationDataSourceMetricColors());
    EXPECT_EQ(chart->currentOverlayColor(), session->overlayColor());
    // A second page built directly from the same chart and sample serves as the measure. Only the
    // metadata rows are compared, so its title does not matter.
    const auto alone = QVFixedChartViewController::initWithInteractiveChartViewControllerSessionSampleProfileTitle(chart, breathe, profile, "T");
    EXPECT_EQ(fixed->metadataSection()->rows(), alone->metadataSection()->rows()) << "the sample's own rows and nothing added";
    // The counterpart: a workout session does have annotation colours, so their absence above
    // comes from the kind of session.
    EXPECT_TRUE(QVHeartRateSession::initWithSampleSessionType(workout, QVHeartRateSessionTypeWorkout)->annotationColors());
}

TEST_F(QVHeartRateSessionTest, TheFixedPageHostsTheChartAboveTheMetadataRowsAndSelectsNothing) {
    // The workout's activity, start, end and duration, then the metadata.
    const struct { KQDictionary metadata; int64_t rows; } cases[] = {{{}, 4}, {{{"b", KQValue("2")}, {"a", KQValue("1")}}, 6}};
    for (const auto& c : cases) {
        auto sample = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(ten), KQDate(ten + 60), {}, {}, {.metadata = c.metadata});
        auto chart = QVInteractiveChartHeartRateViewController::initWithProfileInitialXValue(profile, {});
        auto page = QVFixedChartViewController::initWithInteractiveChartViewControllerSessionSampleProfileTitle(chart, sample, profile, "T");
        layOut(*page, {375, 600});
        auto& table = *page->tableView();
        EXPECT_EQ(page->numberOfSectionsInTableView(table), 2);
        EXPECT_EQ(page->tableViewNumberOfRowsInSection(table, 0), 1);
        EXPECT_EQ(page->tableViewNumberOfRowsInSection(table, 1), c.rows);
        EXPECT_EQ(page->tableViewHeightForHeaderInSectionOfTable(table, 1), 0.5);
        EXPECT_FALSE(page->tableViewHeightForRowAtIndexPath(table, {0, 0})) << "the chart row sizes itself";
        EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(table, {1, 0}), std::optional<double>(44)) << "a standard row";
        // Returning no index path is how the delegate refuses a selection.
        EXPECT_FALSE(page->tableViewWillSelectRowAtIndexPath(table, {0, 0}));
        for (const UXIndexPath path : {UXIndexPath{0, 0}, UXIndexPath{1, 0}}) {
            // The press is tried on the chart row and on a metadata row. Since it is refused,
            // there is nothing to lift, and neither a highlight nor a selection remains.
            EXPECT_FALSE(UXTableViewPressRow(table, path)) << "a finger on row " << path.section << " is refused";
            EXPECT_FALSE(UXTableViewLiftRow(table));
        }
        EXPECT_TRUE(table._indexPathsForHighlightedRows().empty());
        EXPECT_FALSE(table.indexPathForSelectedRow());
        auto cell = kq::as<XJViewTableViewCell>(page->cellForChart());
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), "FixedChartReuseIdentifier");
        EXPECT_EQ(cell->hostedView(), chart->view());
        // The cell shows only the chart's view, so the chart controller has no parent and the page
        // must not reach it through its children.
        EXPECT_FALSE(chart->parentViewController()) << "the view is hosted, the controller is no child";
        const auto& rows = page->metadataSection()->rows();
        ASSERT_EQ(int64_t(rows.size()), c.rows);
        // Activity type 37 appears by name, and the 60 seconds between start and end appear as 1
        // min in the fourth row.
        EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Workout", "Running"}));
        EXPECT_EQ(rows[1].first, "Start");
        EXPECT_EQ(rows[1].second, XJFormattedStringForDate(KQDate(ten)));
        EXPECT_EQ(rows[2].first, "End");
        EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"Duration", "1 min"}));
        // Only the case with metadata has rows past the fourth, so reading them in the other would
        // run past the end.
        if (c.rows == 6) {
            EXPECT_EQ(rows[4].first, "a");
            EXPECT_EQ(rows[5].first, "b");
        }
    }
}

}  // namespace
