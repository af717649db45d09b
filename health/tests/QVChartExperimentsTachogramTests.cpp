// The tachogram experiment: its extent, the two beat styles, its header's unit and the loaded graph's ranges and axes.

#include <gtest/gtest.h>

#include <limits>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/Internal/QVChartExperimentsTachogram.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/kits/healthinterface/charts/XJChartStyles.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"
#include "platform/stores/health/XJQuantity.h"

namespace {

using QVTachogramTest = QVInteractiveChartTest;

TEST_F(QVTachogramTest, TheExtentComesFromBothSetsAndStaysAtTheSmallestNormalDoubleWithoutPoints) {
    // For a double, min() is the smallest positive normal value, not the most negative one. The
    // search for the maximum starts from it, so zero or negative data leaves it unchanged.
    const double tiny = std::numeric_limits<double>::min();
    struct Case {
        std::vector<GRPoint> irregular, normal;
        double x, y;
    };
    // The two maxima are found separately and may come from different points. In the first case x
    // is 7 from the second beat and y is 60 from the first.
    const Case cases[] = {
        {{}, {{2, 60}, {7, 58}}, 7, 60},              // irregular empty: the normal set alone
        {{{9, 110}}, {{2, 60}}, 9, 110},
        {{}, {}, tiny, tiny},
        {{{-3, -40}}, {}, tiny, tiny},                  // negatives never raise either end
    };
    for (const auto& c : cases) {
        const auto [x, y] = QVChartExperimentsTachogram::extentOfData(c.irregular, c.normal);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    auto empty = QVChartExperimentsTachogram::initWithIrregularBeatDataNormalDataVisibleRangeProfile({}, {}, nullptr, profile);
    EXPECT_EQ(empty->computedAxisRange()->maxValue().doubleValue(), tiny);
    // With the minimum at 0 and the maximum just above it, the axis range keeps a positive width
    // even without beats.
    EXPECT_EQ(empty->computedAxisRange()->minValue().doubleValue(), 0);
}

TEST_F(QVTachogramTest, TwoSameNamedTypesDifferOnlyInTheirBeatStylesAndTheLoadedGraphShowsTheRanges) {
    // Narrower than the data, which reaches x = 8, so the visible range and the axis range can be
    // told apart below.
    const auto visible = XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0.0), KQValue(4.0));
    auto chart = QVChartExperimentsTachogram::initWithIrregularBeatDataNormalDataVisibleRangeProfile({{3, 120}}, {{1, 60}, {8, 64}}, visible,
                                                                                                  profile);
    ASSERT_EQ(chart->displayTypeStack().size(), 1u);
    const auto& types = chart->displayTypeStack()[0];
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0]->displayName(), "Abnormal Pulse Rhythm");
    EXPECT_EQ(types[1]->displayName(), "Abnormal Pulse Rhythm");

    // The two calls differ only in the last argument, so any difference between the styles comes
    // from that flag.
    auto irregular = QVChartExperimentsTachogram::tachogramSeriesWithDataUnitMaximumYAxisIrregularBeatStyle({}, nullptr, 120, nullptr, true);
    auto normal = QVChartExperimentsTachogram::tachogramSeriesWithDataUnitMaximumYAxisIrregularBeatStyle({}, nullptr, 120, nullptr, false);
    EXPECT_NE(irregular->presentationStyles().front()->pointMarker(), nullptr) << "irregular beats are marked";
    EXPECT_EQ(normal->presentationStyles().front()->pointMarker(), nullptr);
    EXPECT_EQ(normal->presentationStyles().front()->strokeStyle()->dashStyle(), 3);
    EXPECT_EQ(irregular->presentationStyles().front()->strokeStyle()->dashStyle(), 0);
    EXPECT_GT(irregular->presentationStyles().front()->strokeStyle()->lineWidth(), normal->presentationStyles().front()->strokeStyle()->lineWidth());

    // The unit, ranges and axes below are those of the loaded graph, so the chart is laid out
    // before they are read.
    layOut(*chart, {375, 600});
    for (const auto& type : types)
        EXPECT_EQ(kq::as<QVInteractiveChartDisplayType>(type)->specifiedUnitName(), XJUnit::unitFromString("count/min")->unitString());
    const auto view = chart->primaryGraphViewController()->graphView();
    // The 8 comes from the normal beats; the irregular set ends at 3. Taking the extent from one
    // set alone would cut off beats of the other.
    EXPECT_EQ(view->effectiveAxisRange()->maxValue().doubleValue(), 8) << "from 0 to the largest x";
    EXPECT_EQ(view->effectiveVisibleRangeActive(), visible);
    const auto axes = view->axesToShowSimultaneouslyForStackOffset(0);
    ASSERT_FALSE(axes.empty());
    // Each axis must equal the first one. Separate axes could give the two series different
    // scales, and their beats could then no longer be compared by height.
    for (const auto& axis : axes) EXPECT_EQ(axis, axes[0]) << "one axis for both series";
}

}  // namespace
