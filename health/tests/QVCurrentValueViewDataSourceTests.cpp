// The header's data source: the interval line by scope and formatter, the
// columns asked of the selected-range formatter, pending data one block
// around what is visible, and the last cycle start.

#include <gtest/gtest.h>

#include "health/InteractiveCharts/AnnotationDataSource/QVCurrentValueViewDataSource.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/charts/XJGraphSeriesDataSource.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObject.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Runs the data source over a hand-built graph and reads back the interval line, the columns and
// the pending flag that an update leaves behind. SetUp connects a block source to a series and the
// series to the graph, then sets the zoom and the visible ranges; the update() helper passes that
// graph to the data source. Tests that alter the graph, the blocks or a formatter call update()
// again before looking at the result. The cycle test takes another path: it stores samples and
// waits for an asynchronous answer.
struct Columns : XJSelectedRangeFormatter {
    // Starts at -1, so a later value of 1 also proves that the formatter was asked.
    mutable int64_t context = -1;
    // Two separate objects, so a lookup by column index can be checked by identity.
    std::vector<XJSelectedRangeDataRef> answer{XJSelectedRangeData::init(), XJSelectedRangeData::init()};
    std::vector<XJSelectedRangeDataRef> selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(
        const XJGraphView&, const UXFontRef& major, const UXFontRef& minor, const std::shared_ptr<const XJDisplayType>&, int64_t,
        int64_t used) const override {
        context = used;
        // The font sizes are checked inside the call, so each update that asks for columns tests
        // them as well.
        EXPECT_EQ(major->pointSize(), 25);
        EXPECT_EQ(minor->pointSize(), 13);
        return answer;
    }
};

struct Interval : QVCurrentValueViewDataSourceValueRangeFormatter {
    std::optional<std::string> answer;
    // An empty answer means the formatter has no text for the range.
    std::optional<std::string> stringForValueRangeTimeScope(const XJValueRangeRef&, XJTimeScope) override { return answer; }
};

// The record counter keeps its profile for the life of the process, as the app's does.
std::shared_ptr<QVProfile> keptProfile() {
    // The vector is allocated once and never deleted, so no destructor releases the profiles at
    // exit. Each call adds a new profile, so tests do not share one.
    static auto* forLife = new std::vector<std::shared_ptr<QVProfile>>();
    forLife->push_back(QVProfile::_initWithHealthStore(XJHealthStore::init()));
    return forLife->back();
}

class QVCurrentValueViewDataSourceTest : public KQTestEnvironment {
protected:
    std::shared_ptr<QVProfile> profile = keptProfile();
    std::shared_ptr<Columns> columns = std::make_shared<Columns>();
    // Members are initialised in the order they are declared, so profile and columns have to stay
    // above this line.
    std::shared_ptr<QVCurrentValueViewDataSource> source =
        QVCurrentValueViewDataSource::initWithProfileSelectedRangeFormatter(profile, columns);
    XJGraphViewRef graph = XJGraphView::initWithFrame({0, 0, 375, 200});
    XJGraphSeriesDataSourceRef blocks = XJGraphSeriesDataSource::init();
    XJDisplayTypeRef steps = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(5);
    const double day = 86400;
    // Day 1000 since the reference date, at the day scope: one-day blocks.
    const double first = 1000 * day;

    void SetUp() override {
        KQTestEnvironment::SetUp();
        auto series = XJGraphSeries::init();
        series->setDataSource(blocks);
        graph->setPrimarySeries(series);
        graph->setXAxisDateZoom(XJTimeScopeDay);
        // Starts one hour into day 1000 and ends one second before day 1002, so the range touches
        // exactly blocks 1000 and 1001.
        const auto visible = XJValueRange::valueRangeWithMinValueMaxValue(KQValue(KQDate(first + 3600)), KQValue(KQDate(first + 2 * day - 1)));
        // The active range supplies the dates of the interval line, the actual range decides which
        // blocks are checked for pending data. They start out equal and a test may change one
        // alone.
        graph->setActiveVisibleRange(visible);
        graph->setActualVisibleRange(visible);
    }
    void update(XJTimeScope scope = XJTimeScopeDay) { source->updateDataSourceWithGraphViewDisplayTypeTimeScope(*graph, steps, scope); }
    // The index counts from day 1000, so -1 marks block 999.
    void pendingAtDay(int64_t index) { blocks->_setQueryPendingForBlockPathZoom({1000 + index, 0}, XJTimeScopeDay, true); }
};

TEST_F(QVCurrentValueViewDataSourceTest, DayScopeIsHourPrecisionEveryOtherDayPrecision) {
    const auto range = graph->activeVisibleRange();
    const KQDate start = range->minValue().dateValue(), end = range->maxValue().dateValue();
    for (XJTimeScope scope : {0, 1, 2, 3, 4}) {
        const std::string expected = scope == XJTimeScopeDay ? XJHourPrecisionDateIntervalString(start, end)
                                                             : XJDayPrecisionDateIntervalString(start, end);
        EXPECT_EQ(QVCurrentValueViewDataSource::defaultStringForValueRangeTimeScope(range, scope), expected) << scope;
    }
    // If the two formats gave the same text for this range, the loop above would pass whatever the
    // scope did.
    EXPECT_NE(XJHourPrecisionDateIntervalString(start, end), XJDayPrecisionDateIntervalString(start, end));
    EXPECT_FALSE(QVCurrentValueViewDataSource::defaultStringForValueRangeTimeScope(nullptr, 2));
    // No value range formatter has been set here, so the line comes from the default text.
    update(XJTimeScopeWeek);
    EXPECT_EQ(source->dateIntervalString(), XJDayPrecisionDateIntervalString(start, end));
}

TEST_F(QVCurrentValueViewDataSourceTest, NilFormatterAnswerKeepsThePreviousLine) {
    auto interval = std::make_shared<Interval>();
    source->setValueRangeFormatter(interval);
    interval->answer = "This week";
    update();
    EXPECT_EQ(source->dateIntervalString(), "This week");
    // With no answer from the formatter, the update neither clears the line nor falls back to the
    // default dates.
    interval->answer.reset();
    update();
    EXPECT_EQ(source->dateIntervalString(), "This week");
    auto view = QVInteractiveChartCurrentValueView::init();
    EXPECT_EQ(source->secondaryStringForCurrentValueView(*view), "This week");
    // Takes effect on the next read, without another update.
    source->setShouldUseLastRecordedDate(true);
    EXPECT_EQ(source->secondaryStringForCurrentValueView(*view), "Most Recent Start of Cycle");
}

TEST_F(QVCurrentValueViewDataSourceTest, ColumnsAndColourComeFromTheFormatterAndTheType) {
    update();
    EXPECT_EQ(columns->context, 1);
    auto view = QVInteractiveChartCurrentValueView::init();
    EXPECT_EQ(source->numberOfColumnsForCurrentValueView(*view), 2);
    EXPECT_EQ(source->selectedRangeDataForColumnAtIndex(1), columns->answer[1]);
    auto colour = steps->colorWithDisplayCategoryController(*profile->displayCategoryController());
    // Compares descriptions and writes a missing colour as "nil", so a type without a colour can
    // be compared without dereferencing null.
    EXPECT_EQ(source->textColorForCurrentValueView(*view) ? source->textColorForCurrentValueView(*view)->description() : "nil",
              colour ? colour->description() : "nil");
}

TEST_F(QVCurrentValueViewDataSourceTest, PendingDataCountsOneBlockEachSide) {
    // Visible: blocks 0 and 1 of the day scope.
    const std::vector<std::pair<int64_t, bool>> table{{-2, false}, {-1, true}, {0, true}, {1, true}, {2, true}, {3, false}};
    // Blocks 0 and 1 widened by one on each side give -1 to 2, which leaves -2 and 3 outside.
    for (auto [index, pending] : table) {
        // A new block source each round drops the pending mark of the round before. It has to be
        // set on the series too, because the mark is written through blocks while the update reads
        // through the graph.
        blocks = XJGraphSeriesDataSource::init();
        graph->primarySeries()->setDataSource(blocks);
        pendingAtDay(index);
        update();
        EXPECT_EQ(source->pendingData(), pending) << "block " << index;
    }
    // The range runs backwards, from block 1003 to block 1000.
    graph->setActualVisibleRange(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(KQDate(first + 3 * day)), KQValue(KQDate(first))));
    EXPECT_THROW(update(), KQAssertionFailure) << "a start block after the end block is a programming error";
    blocks->_setQueryPendingForBlockPathZoom({1000, 0}, XJTimeScopeWeek, true);
    // Blocks are still pending at this point, day block 1003 from the last round and the week
    // block just marked, yet without a range none of them counts.
    graph->setActualVisibleRange(nullptr);
    update();
    EXPECT_FALSE(source->pendingData()) << "no actual visible range, no pending data";
}

TEST_F(QVCurrentValueViewDataSourceTest, BlocksNeverShareABoundary) {
    const XJGraphSeriesBlockPath block{1000, 0};
    // The largest x of block 1000 lies just below the start of block 1001, so it maps back to its
    // own block, while the boundary value itself belongs to the later one.
    const double last = XJGraphSeriesDataSource::maximumXForBlockPathZoom(block, XJTimeScopeDay);
    EXPECT_EQ(blocks->blockPathForXValueZoom(KQValue(KQDate(last)), XJTimeScopeDay).index, 1000);
    EXPECT_EQ(XJGraphSeriesDataSource::minimumXForBlockPathZoom({1001, 0}, XJTimeScopeDay), first + day);
    EXPECT_LT(last, first + day);
    EXPECT_EQ(blocks->blockPathForXValueZoom(KQValue(KQDate(first + day)), XJTimeScopeDay).index, 1001);
}

TEST_F(QVCurrentValueViewDataSourceTest, LastCycleStartIsTheNewestFlowSampleThatStartsACycle) {
    auto flow = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierMenstrualFlow);
    const KQDate now = KQDate::now();
    XJObject::Common starts;
    // Only the samples from 40 and 3 days ago carry this mark. The newest sample, from one day
    // ago, does not and must be passed over.
    starts.metadata.set(XJMetadataKeyMenstrualCycleStart, KQValue(true));
    const int64_t value = flow->allowedValues().front();
    XJHealthStoreTesting::addObjects({
        XJCategorySample::categorySampleWithTypeValueStartDateEndDate(flow, value, now.dateByAddingTimeInterval(-40 * day),
                                                                      now.dateByAddingTimeInterval(-39 * day), starts),
        XJCategorySample::categorySampleWithTypeValueStartDateEndDate(flow, value, now.dateByAddingTimeInterval(-3 * day),
                                                                      now.dateByAddingTimeInterval(-2 * day), starts),
        XJCategorySample::categorySampleWithTypeValueStartDateEndDate(flow, value, now.dateByAddingTimeInterval(-1 * day),
                                                                      now.dateByAddingTimeInterval(-0.5 * day)),
    });
    std::optional<std::string> text;
    bool answered = false;
    // The completion writes to locals by reference, so it has to run before the test returns. The
    // answered flag tells a completion that never ran from one that gave no text.
    source->loadLastRecordedDateStringForMenstrualCycleStartWithCompletion([&](std::optional<std::string> answer, KQErrorRef error) {
        answered = true;
        EXPECT_FALSE(error);
        text = answer;
    });
    runUntilIdle();
    ASSERT_TRUE(answered);
    // The text is dated by the end of the chosen sample, two days ago, not by its start three days
    // ago.
    EXPECT_EQ(text, XJLastUpdatedTextWithOptions(now.dateByAddingTimeInterval(-2 * day), 0, *profile->dateCache()));
}

}  // namespace
