// The reference range bar: where the band, the dot and the texts go for a
// value inside, above and below its range, the ranges it refuses or
// reduces, and the chart annotation built on it.

#include <gtest/gtest.h>

#include <cmath>

#include "health/Views/Clinical/QVReferenceRangeView.h"
#include "health/Views/QVHISpecContainerView.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Checks the geometry and the texts a reference range view derives from one value and its limits.
// The static helper builds a view 360 points wide and lays it out at once, and the tests then read
// positions, hidden flags and label frames from it. Later changes go in through setReferenceRange.
// The last test hands a dated range to the annotation source, which splits it between its date
// labels and its own range view. Expected positions are in the view's coordinates, except where a
// frame belongs to something inside the bar.
class QVReferenceRangeViewTest : public KQTestEnvironment {
protected:
    static std::shared_ptr<QVReferenceRangeView> view(XJInspectableValueInRangeRef range) {
        auto made = QVReferenceRangeView::initWithFrameReferenceRange({0, 0, 360, 80}, std::move(range));
        // Laid out by hand, because no window does it here; the label and band frames read later
        // come from this pass.
        made->layoutSubviews();
        return made;
    }
};

TEST_F(QVReferenceRangeViewTest, PositionsFollowTheValueInsideAboveOrBelowItsRange) {
    struct Case {
        const char* name;
        std::optional<double> value, low, high;
        double lowX, highX, currentX;
        // 0 is below the range, 1 inside and 2 above it; a value equal to the limit counts as
        // inside.
        int64_t direction;
    };
    // With both limits the band is 160 wide, and 15 lies halfway from 10 to 20, so the dot is at
    // 100 + 0.5 × 160 = 180. Below mirrors above across the 360 points: 360 - 300 = 60, 360 - 190
    // = 170 and 360 - 30 = 330. With only a high limit, 15 and 20 share 180, since there is no low
    // end to measure from.
    const Case cases[] = {
        {"inside", 15, 10, 20, 100, 260, 180, 1},
        {"above", 25, 10, 20, 30, 190, 300, 2},
        {"below", 5, 10, 20, 170, 330, 60, 0},
        {"only a high limit", 15, std::nullopt, 20, 20, 260, 180, 1},
        {"at the only high limit", 20, std::nullopt, 20, 20, 260, 180, 1},
        {"above the only high limit", 30, std::nullopt, 20, 20, 180, 300, 2},
        {"below the only low limit", 5, 10, std::nullopt, 180, 340, 60, 0},
    };
    for (const auto& c : cases) {
        auto v = view(XJInspectableValueInRange::valueInRange(c.value, c.low, c.high, "mg"));
        EXPECT_DOUBLE_EQ(v->lowValueXPosition(), c.lowX) << c.name;
        EXPECT_DOUBLE_EQ(v->highValueXPosition(), c.highX) << c.name;
        EXPECT_DOUBLE_EQ(v->currentValueXPosition(), c.currentX) << c.name;
        EXPECT_EQ(v->valueDirection(), c.direction) << c.name;
        bool out = c.direction != 1;
        EXPECT_EQ(v->showOutOfRangeIndicator(), out) << c.name;
        EXPECT_EQ(v->currentValueView()->isHidden(), out) << c.name;
        EXPECT_EQ(v->outOfRangeLabel()->isHidden(), !out) << c.name;
        // The label is centred on the dot until half its width would cross the right edge: one 140
        // wide at 300 has its middle at 360 - 70 = 290.
        EXPECT_NEAR(v->currentValueLabel()->frame().midX(), std::min(c.currentX, 360 - v->currentValueLabel()->frame().width() / 2), 0.5)
            << c.name;
    }
}

TEST_F(QVReferenceRangeViewTest, TheOutOfRangeTextSitsInsideTheBarOnTheValuesSide) {
    auto above = view(XJInspectableValueInRange::valueInRange(25, 10, 20));
    auto below = view(XJInspectableValueInRange::valueInRange(5, 10, 20));
    GRRect bar = above->referenceRangeContainerView()->frame();
    EXPECT_DOUBLE_EQ(above->outOfRangeLabel()->frame().maxX(), bar.maxX() - 7.5);
    EXPECT_DOUBLE_EQ(below->outOfRangeLabel()->frame().x(), below->referenceRangeContainerView()->frame().x() + 7.5);
    // The band's ends sit on the limits, in the bar's coordinates.
    GRRect band = above->referenceRangeView()->frame();
    // The band reaches half the bar's height past each limit, so r is added on the left and taken
    // off on the right. With limits at 30 and 190 it runs from 30 - r to 190 + r.
    double r = bar.height() / 2;
    EXPECT_DOUBLE_EQ(band.x() + bar.x() + r, above->lowValueXPosition());
    EXPECT_DOUBLE_EQ(band.maxX() + bar.x() - r, above->highValueXPosition());
}

TEST_F(QVReferenceRangeViewTest, EqualLimitsShowOnlyTheValueAndAMissingValueIsNoRange) {
    auto equal = view(XJInspectableValueInRange::valueInRange(7, 4, 4, "mg"));
    ASSERT_TRUE(equal->referenceRange());
    // The range kept differs from the one passed in: 4 and 4 leave both limits empty, while the
    // value and the unit stay.
    EXPECT_FALSE(equal->referenceRange()->lowValue());
    EXPECT_FALSE(equal->referenceRange()->highValue());
    EXPECT_EQ(equal->referenceRange()->unit(), "mg");
    EXPECT_TRUE(equal->referenceRangeContainerView()->isHidden());
    EXPECT_TRUE(equal->lowValueLabel()->isHidden());
    EXPECT_EQ(equal->currentValueLabel()->frame(), (GRRect{0, 0, 360, 80}));
    EXPECT_EQ(equal->currentValueLabel()->text(), "7mg");

    // Limits without a value are refused whole, unlike equal limits, which still leave a value to
    // show.
    auto none = view(XJInspectableValueInRange::valueInRange(std::nullopt, 4, 8));
    EXPECT_FALSE(none->referenceRange());
    EXPECT_EQ(none->currentValueLabel()->frame(), (GRRect{})) << "layout leaves the subviews untouched";
}

TEST_F(QVReferenceRangeViewTest, AnEqualRangeChangesNothingAndANewOneRecomputes) {
    auto v = view(XJInspectableValueInRange::valueInRange(15, 10, 20));
    auto stored = v->referenceRange();
    v->setReferenceRange(XJInspectableValueInRange::valueInRange(15, 10, 20));
    EXPECT_EQ(v->referenceRange(), stored);
    v->setReferenceRange(XJInspectableValueInRange::valueInRange(25, 10, 20));
    // The direction goes from 1 to 2 without a layout call in between.
    EXPECT_EQ(v->valueDirection(), 2);
}

TEST_F(QVReferenceRangeViewTest, LabelsNearAnEdgeArePushedBackInside) {
    // Built without the helper, because its fixed 360 points would leave these long texts more
    // room.
    auto v = QVReferenceRangeView::initWithFrameReferenceRange({0, 0, 100, 80},
                                                               XJInspectableValueInRange::valueInRange(123456, 100000, 200000, "mmol/L"));
    v->layoutSubviews();
    for (const auto& label : {v->lowValueLabel(), v->highValueLabel(), v->currentValueLabel()}) {
        EXPECT_GE(label->frame().x(), 0);
        EXPECT_LE(label->frame().maxX(), 100.0 + 1e-9);
    }
}

TEST_F(QVReferenceRangeViewTest, TheValueTextCarriesItsUnitAfterAKernedHairSpace) {
    auto v = view(XJInspectableValueInRange::valueInRange(15, 10, 20, "mg"));
    auto text = v->currentValueLabel()->attributedText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), std::string("15") + UXHairSpace + "mg");
    // "15" fills indexes 0 and 1, so index 2 is the hair space; it has the unit's font, and the
    // kerning is not on the digits.
    auto hair = text->attributesAtIndex(2);
    EXPECT_EQ(hair.kern, 4.0);
    EXPECT_TRUE(hair.font->isEqual(*v->unitLabelFont()));
    EXPECT_FALSE(text->attributesAtIndex(0).kern);
    EXPECT_EQ(text->attributesAtIndex(0).font->fontDescriptor().textStyle, UXFontTextStyleSubheadline);
    EXPECT_TRUE(UXColorEqual(text->attributesAtIndex(0).foregroundColor, UXColor::systemGrayColor()));
    EXPECT_EQ(v->intrinsicContentSize().width, 160);
    // The height follows the laid-out value label, rounded up: a label 21 high gives 3.1 × 21 =
    // 65.1, so 66.
    EXPECT_EQ(v->intrinsicContentSize().height, std::ceil(3.1 * v->currentValueLabel()->frame().height()));

    auto bare = view(XJInspectableValueInRange::valueInRange(15, 10, 20));
    EXPECT_EQ(bare->currentValueLabel()->attributedText()->string(), "15") << "no hair space without a unit";
}

TEST_F(QVReferenceRangeViewTest, TheAnnotationHasADateColumnAndTheRangeViewInWhite) {
    auto source = QVMedicalRecordAnnotationViewDataSource::init();
    EXPECT_EQ(source->numberOfColumns(), 2);
    EXPECT_EQ(source->viewForColumnAtIndex(0), source->dateColumn());
    // Only 0 picks the date column; an index outside the two columns still gets the range view
    // instead of nothing.
    for (int64_t index : {1, 2, -1}) EXPECT_EQ(source->viewForColumnAtIndex(index), source->referenceRangeView()) << index;
    EXPECT_EQ(source->dateColumn()->arrangedSubviews(),
              (std::vector<std::shared_ptr<UXView>>{source->upperDateLabel(), source->lowerDateLabel()}));
    EXPECT_TRUE(UXColorEqual(source->referenceRangeView()->configuration()->currentValueTextColor, UXColor::whiteColor()));

    KQDate date = KQDate::dateWithTimeIntervalSinceReferenceDate(800000000);
    auto value = XJInspectableValueInRange::valueInRange(15, 10, 20, "mg", date);
    source->setValueInRange(value);
    EXPECT_EQ(source->upperDateLabel()->text(), XJLocalizedStringForDateAndTemplate(date, 9));
    EXPECT_EQ(source->lowerDateLabel()->text(), XJLocalizedStringForDateAndTemplate(date, 0));
    // Equal texts would hide a swap of the two labels from the checks above.
    EXPECT_NE(source->upperDateLabel()->text(), source->lowerDateLabel()->text());
    EXPECT_EQ(source->referenceRangeView()->referenceRange(), value);
}

}  // namespace
