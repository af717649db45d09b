// The heart-rate cell: the overlay, one or two pages, scrolling, the page
// mapping in both writing directions, reuse and the info button.

#include <gtest/gtest.h>

#include "fitness/workouts/QYWorkoutDetailHeartRateChartTableViewCell.h"
#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/health/XJObjectType.h"

namespace {

// Keeps the address of each cell that reported a press, for comparing with the expected cell. The
// pointers do not own the cells, so they are good only while the test holds the cell.
class InfoDelegate : public QYWorkoutDetailHeartRateChartCellDelegate {
public:
    void heartRateCellPressedNoDataInfoButton(QYWorkoutDetailHeartRateChartTableViewCell& cell) override { pressed.push_back(&cell); }
    std::vector<QYWorkoutDetailHeartRateChartTableViewCell*> pressed;
};

class HeartRateCellTest : public WorkoutDetailFixture {
protected:
    // 960 s with three readings in every 10-second bucket: adequate.
    static std::vector<XJQuantitySampleRef> dense() {
        // Bucket b gets readings at 10b + 1, + 2 and + 3 seconds, so the last one is at 953 s,
        // inside the workout. That makes 288 readings in 16 minutes, or 18 a minute, with no empty
        // bucket, far above both adequacy limits.
        std::vector<XJQuantitySampleRef> out;
        for (int b = 0; b < 96; ++b)
            for (int k = 0; k < 3; ++k) out.push_back(beat(110 + k, 10.0 * b + 1 + k));
        return out;
    }
    // Two readings in 16 minutes are about 0.1 a minute, so page one has samples but is not
    // adequate.
    static std::vector<XJQuantitySampleRef> sparse() { return {beat(120, 10), beat(121, 500)}; }
    // Offsets count from the workout's start, so these fall 5 and 70 seconds after its end at 960.
    static std::vector<XJQuantitySampleRef> recovery() { return {beat(150, 965), beat(130, 1030)}; }
    XJWorkoutRef workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(kStart), KQDate(kStart + 960));

    // Layout runs before any samples are set, because page width and scroll offset depend on the
    // cell's size.
    std::shared_ptr<QYWorkoutDetailHeartRateChartTableViewCell> laidOutCell() {
        auto cell = QYWorkoutDetailHeartRateChartTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "hr");
        cell->setFrame({0, 0, 375, 190});
        cell->layoutIfNeeded();
        return cell;
    }
};

TEST_F(HeartRateCellTest, OverlayAndPagesFollowPageOnesAdequacy) {
    struct Case {
        const char* name;
        std::vector<XJQuantitySampleRef> heartRate, recovery;
        bool overlay;
        int64_t pages;
        bool scrolls;
    };
    // Page one decides everything: without adequate heart rate there is one page even when
    // recovery samples exist. Recovery adds the second page only when page one is adequate.
    const Case cases[] = {
        {"adequate with recovery", dense(), recovery(), false, 2, true},
        {"adequate without recovery", dense(), {}, false, 1, false},
        {"sparse with recovery", sparse(), recovery(), true, 1, false},
        {"no heart rate", {}, recovery(), true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = laidOutCell();
        // A new cell shows the overlay until adequate samples arrive, so the hidden state checked
        // below is the result of the calls and not the default.
        EXPECT_FALSE(cell->noDataOverlayView()->isHidden());
        cell->setHeartRateSamplesAverageHeartRateWorkout(c.heartRate, 120, workout);
        cell->setHeartRateRecoverySamplesWorkout(c.recovery, workout);
        EXPECT_EQ(cell->noDataOverlayView()->isHidden(), !c.overlay);
        EXPECT_EQ(cell->pageControl()->numberOfPages(), c.pages);
        EXPECT_EQ(cell->pageControl()->isHidden(), c.pages == 1);
        EXPECT_EQ(cell->recoveryRateChartPageView()->isHidden(), c.pages == 1);
        EXPECT_EQ(cell->scrollView()->isScrollEnabled(), c.scrolls);
        EXPECT_EQ(cell->scrollView()->contentOffset(), (GRPoint{0, 0}));
        // In the two cases with the overlay recovery samples were passed in, yet the second chart
        // has to stay empty; this catches a chart filled behind a hidden page.
        bool recoveryCharted = !cell->recoveryRateChartPageView()->chartView()->heartRateChartPoints().empty();
        EXPECT_EQ(recoveryCharted, c.pages == 2);
    }
}

TEST_F(HeartRateCellTest, AnEmptyArrayLeavesTheChartAndItsJudgementAlone) {
    auto cell = laidOutCell();
    cell->setHeartRateSamplesAverageHeartRateWorkout(dense(), 120, workout);
    auto chart = cell->heartRateChartPageView()->chartView();
    // Taken after the first load, so any further reload can only come from the empty array.
    auto reloads = chart->chartView()->reloadCount();
    cell->setHeartRateSamplesAverageHeartRateWorkout({}, std::nullopt, workout);
    EXPECT_FALSE(cell->noDataOverlayView()->isHidden());
    EXPECT_EQ(chart->chartView()->reloadCount(), reloads);
    // The overlay is back, but the chart keeps its points and its earlier verdict. That is why the
    // recovery samples set next still bring the count to two pages.
    EXPECT_TRUE(cell->heartRateChartPageView()->hasAdequateDataForDisplay());
    cell->setHeartRateRecoverySamplesWorkout(recovery(), workout);
    EXPECT_EQ(cell->pageControl()->numberOfPages(), 2);
}

TEST_F(HeartRateCellTest, PagesMapByWritingDirection) {
    for (const char* locale : {"en_US", "ar_EG"}) {
        SCOPED_TRACE(locale);
        // Set before the cell is made, so the cell is built and laid out in the direction under
        // test.
        KQIntlTesting::setCurrentLocaleIdentifier(locale);
        bool rtl = std::string(locale) == "ar_EG";
        auto cell = laidOutCell();
        cell->setHeartRateSamplesAverageHeartRateWorkout(dense(), 120, workout);
        cell->setHeartRateRecoverySamplesWorkout({}, workout);
        double width = cell->scrollView()->contentSize().width;
        // Two pages of 375 - 30 = 345 points give 690, although recovery is empty: the strip is
        // always sized for both pages here.
        ASSERT_EQ(width, 2 * (375 - 30));
        // Right to left, page one is the right half of the strip, so its resting offset is 345
        // instead of 0.
        EXPECT_EQ(cell->scrollView()->contentOffset().x, rtl ? width / 2 : 0);

        cell->setHeartRateRecoverySamplesWorkout(recovery(), workout);
        cell->scrollView()->setContentOffset({width / 2, 0});
        // Setting the offset in code does not end a scroll, so the callback is made by hand; the
        // current page is checked after it. Offset 345 is page 1 left to right but page 0 right to
        // left.
        cell->scrollViewDidEndDecelerating(*cell->scrollView());
        EXPECT_EQ(cell->pageControl()->currentPage(), rtl ? 0 : 1);
        cell->scrollView()->setContentOffset({0, 0});
        cell->scrollViewDidEndDecelerating(*cell->scrollView());
        EXPECT_EQ(cell->pageControl()->currentPage(), rtl ? 1 : 0);

        // A size change returns a right-to-left strip to page one; left to right stays where it is.
        cell->setFrame({0, 0, 414, 190});
        double wider = cell->scrollView()->contentSize().width;
        EXPECT_EQ(cell->scrollView()->contentOffset().x, rtl ? wider / 2 : 0);
        // Moves to page two in either direction, so the next size change has something to undo
        // right to left.
        cell->scrollView()->setContentOffset({rtl ? 0 : wider / 2, 0});
        cell->setBounds({0, 0, 375, 190});
        cell->layoutIfNeeded();
        // Left to right the offset stays at the value set in the wider layout; it is not rescaled
        // to the new page width.
        EXPECT_EQ(cell->scrollView()->contentOffset().x, rtl ? cell->scrollView()->contentSize().width / 2 : wider / 2);

        // Starts again from page two, so the check after reuse proves a return to page one in both
        // directions.
        cell->scrollView()->setContentOffset({rtl ? 0 : width / 2, 0});
        cell->prepareForReuse();
        EXPECT_EQ(cell->scrollView()->contentOffset().x, rtl ? width / 2 : 0);
    }
}

TEST_F(HeartRateCellTest, InfoButtonTellsTheDelegate) {
    auto cell = laidOutCell();
    cell->noDataInfoButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);  // no delegate: nothing
    auto delegate = std::make_shared<InfoDelegate>();
    cell->setDelegate(delegate);
    cell->noDataInfoButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Exactly one press: the tap made before the delegate was set was dropped, not kept for later.
    ASSERT_EQ(delegate->pressed.size(), 1u);
    EXPECT_EQ(delegate->pressed[0], cell.get());
    // The height does not need a workout, and it matches the 190 that laidOutCell uses.
    EXPECT_EQ(QYWorkoutDetailHeartRateChartTableViewCell::preferredHeightForWorkout(nullptr), 190);
}

}  // namespace
