// The chart's current-value header: how columns are joined, when "no data"
// shows, the deferred reload and the last-cycle line.

#include <gtest/gtest.h>

#include "health/ViewControllers/GeneralUIElements/QVInteractiveChartCurrentValueView.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// A column without a prefix is shown as its value alone, with no gap in front.
struct Column {
    std::optional<std::string> prefix;
    std::string value;
};

// Hands the view whatever a test puts in its fields. columnAsks counts how often the column count
// is requested, which the tests read as the number of reloads.
struct Source : QVInteractiveChartCurrentValueViewDataSource {
    std::vector<Column> columns;
    bool pending = false;
    bool lastRecorded = false;
    std::optional<std::string> lastText;
    KQErrorRef lastError;
    int columnAsks = 0;
    UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1);

    bool shouldUseLastRecordedDate() const override { return lastRecorded; }
    bool pendingData() const override { return pending; }
    // The answer arrives off the caller's queue, so the view has to cope with a late reply from
    // elsewhere. lastText and lastError are read when the block runs, not when the load is
    // requested, so a test must drain the queue before changing them. The block holds a bare this;
    // the fixture keeps the source alive.
    void loadLastRecordedDateStringForMenstrualCycleStartWithCompletion(LastRecordedDateCompletion completion) override {
        // Answers from another queue, as the store does.
        KQQueue::global()->async([this, completion] { completion(lastText, lastError); });
    }
    int64_t numberOfColumnsForCurrentValueView(QVInteractiveChartCurrentValueView&) override {
        ++columnAsks;
        return int64_t(columns.size());
    }
    std::string secondaryStringForCurrentValueView(QVInteractiveChartCurrentValueView&) override { return "Jan 1 – 7, 2026"; }
    // The index is used unchecked, so the view may ask just for columns below the count it was
    // given.
    XJSelectedRangeDataRef selectedRangeDataForColumnAtIndex(int64_t index) override {
        auto data = XJSelectedRangeData::init();
        data->setPrefixText(columns[size_t(index)].prefix);
        data->setAttributedString(UXAttributedString::initWithString(
            columns[size_t(index)].value, UXTextAttributes::withFont(QVInteractiveChartCurrentValueView::_fontForType(1))));
        return data;
    }
    UXColorRef textColorForCurrentValueView(QVInteractiveChartCurrentValueView&) override { return color; }
};

class QVInteractiveChartCurrentValueViewTest : public KQTestEnvironment {
protected:
    // Must stay declared before the view: members are initialized in declaration order, and the
    // view's initializer already hands this source over.
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<QVInteractiveChartCurrentValueView> view = [this] {
        auto made = QVInteractiveChartCurrentValueView::init();
        made->setDataSource(source);
        return made;
    }();
    // Gives an empty string while the label has no attributed text, so it can be called before the
    // first reload.
    std::string firstLine() const {
        auto text = view->valueLabel()->attributedText();
        return text ? text->string() : "";
    }
    // Needs a text to be set already; the attributed text is dereferenced without a check.
    double fontSizeAt(size_t index) const { return view->valueLabel()->attributedText()->attributesAtIndex(index).font->pointSize(); }
};

// In "AVG 72  RANGE" the prefix covers positions 0 to 2, its gap is 3, the value 4 and 5, and the
// separator starts at 6. The gap takes the small font of the prefix and the separator the large
// font of the value.
TEST_F(QVInteractiveChartCurrentValueViewTest, ColumnsArePrefixSpaceValueWithTwoSpacesBetween) {
    source->columns = {{"AVG", "72"}, {"RANGE", "60–80"}, {std::nullopt, "5"}};
    view->reloadData();
    EXPECT_EQ(firstLine(), "AVG 72  RANGE 60–80  5");
    EXPECT_EQ(fontSizeAt(0), 13) << "prefix";
    EXPECT_EQ(fontSizeAt(3), 13) << "gap after a prefix";
    EXPECT_EQ(fontSizeAt(4), 25) << "value";
    EXPECT_EQ(fontSizeAt(6), 25) << "separator";
    EXPECT_EQ(view->valueLabel()->textColor(), source->color);
    EXPECT_EQ(view->secondaryLabel()->text(), "Jan 1 – 7, 2026");
    EXPECT_DOUBLE_EQ(view->secondaryLabel()->textColor()->alpha(), 0.6);

    source->columns = {{std::nullopt, "8,000"}};
    view->reloadData();
    EXPECT_EQ(firstLine(), "8,000") << "nothing after the last column";
}

TEST_F(QVInteractiveChartCurrentValueViewTest, NoDataShowsOnlyWhenNothingIsPending) {
    source->columns = {{std::nullopt, "72"}};
    view->reloadData();
    // The columns are emptied but loading is still pending, so the old "72" must survive this
    // reload. The same empty columns give "No Data" once pending is switched off.
    source->columns.clear();
    source->pending = true;
    view->reloadData();
    EXPECT_EQ(firstLine(), "72") << "the previous line stays while data loads";
    source->pending = false;
    view->reloadData();
    EXPECT_EQ(firstLine(), "No Data");
    EXPECT_EQ(fontSizeAt(0), 25);
    EXPECT_EQ(view->secondaryLabel()->text(), "Jan 1 – 7, 2026");
}

TEST_F(QVInteractiveChartCurrentValueViewTest, WhileTheFirstDataLoadsTheHeaderStaysAsItIs) {
    source->pending = true;
    // Even a direct request for the no-data status must leave the label blank while data is
    // pending, and so must the deferred reload that follows.
    view->showNoDataStatus();
    view->scheduleDeferredDataReload();
    advance(0.2);
    runUntilIdle();
    EXPECT_EQ(firstLine(), "") << "no text while data is on its way";
    ASSERT_EQ(view->subviews().size(), 2u) << "only the two lines, nothing standing in for the text";
    EXPECT_EQ(view->subviews()[0], view->valueLabel());
    EXPECT_EQ(view->subviews()[1], view->secondaryLabel());
}

TEST_F(QVInteractiveChartCurrentValueViewTest, DeferredReloadFiresOnceAndANewerReloadCancelsIt) {
    view->scheduleDeferredDataReload();
    // Together the two steps bracket the delay: nothing has fired after 0.05 seconds, and one
    // reload has run by 0.11.
    advance(0.05);
    EXPECT_EQ(source->columnAsks, 0);
    advance(0.06);
    runUntilIdle();
    EXPECT_EQ(source->columnAsks, 1);
    advance(1);
    runUntilIdle();
    EXPECT_EQ(source->columnAsks, 1) << "one-shot";

    view->scheduleDeferredDataReload();
    view->reloadData();
    EXPECT_EQ(source->columnAsks, 2);
    advance(0.2);
    runUntilIdle();
    EXPECT_EQ(source->columnAsks, 2) << "the direct reload cancelled the deferred one";

    // Scheduling twice in a row leaves one live timer, so the count rises from 2 to 3 and not to
    // 4.
    view->scheduleDeferredDataReload();
    view->scheduleDeferredDataReload();
    advance(0.2);
    runUntilIdle();
    EXPECT_EQ(source->columnAsks, 3) << "a replaced timer does nothing when it fires";
}

TEST_F(QVInteractiveChartCurrentValueViewTest, LastCycleLineAndItsFailure) {
    source->columns = {{std::nullopt, "72"}};
    view->reloadData();
    source->lastRecorded = true;
    // The error is set while "72" is on screen, so a failed load can be seen to keep the previous
    // line and write to the log.
    source->lastError = KQError::make("XJErrorDomain", 3);
    view->reloadData();
    runUntilIdle();
    EXPECT_EQ(firstLine(), "72") << "a failed load changes nothing";
    bool logged = false;
    // A position of 0 means the log line starts with this text; whatever follows, such as the
    // error's details, is left open.
    for (const auto& line : log().lines("database"))
        logged = logged || line.fullText.find("Failed to load last recorded start date for menstruation with error") == 0;
    EXPECT_TRUE(logged);

    source->lastError = nullptr;
    source->lastText = "";
    view->reloadData();
    runUntilIdle();
    EXPECT_EQ(firstLine(), "Unknown");
    source->lastText = "Yesterday";
    view->reloadData();
    runUntilIdle();
    EXPECT_EQ(firstLine(), "Yesterday");
    EXPECT_EQ(fontSizeAt(0), 25);
}

}  // namespace
