// The records rows' pill: placement in a group, padding, separator and
// highlight, and the simple members that only restyle it.

#include <gtest/gtest.h>

#include "health/Views/Clinical/QVMedicalRecordSimpleCells.h"
#include "platform/stores/health/XJInspectableValue.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXLayer.h"

namespace {

class QVMedicalRecordCellsTest : public KQTestEnvironment {};

TEST_F(QVMedicalRecordCellsTest, PlacementsInsetThePillAndRoundTheirCorners) {
    // The two group ends use disjoint halves of the mask: 3 for the first row and 12 for the last,
    // which together make the 15 of a single row. A middle row also has mask 15, but its radius of
    // 0 keeps it square.
    struct Case {
        QVMedicalRecordCellPlacement placement;
        double inset, radius;
        uint64_t mask;
    };
    const Case cases[] = {
        {QVMedicalRecordCellPlacementSingle, 16, 12, 15},
        {QVMedicalRecordCellPlacementFirst, 16, 12, 3},
        {QVMedicalRecordCellPlacementLast, 16, 12, 12},
        {QVMedicalRecordCellPlacementMiddle, 16, 0, 15},
    };
    for (const auto& c : cases) {
        // Each case gets a new cell, so no result can rest on what an earlier placement left
        // behind.
        auto cell = QVMedicalRecordGroupableCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "Cell");
        cell->setIntendedPlacement(c.placement);
        EXPECT_EQ(cell->leadingConstraint()->constant(), c.inset) << c.placement;
        // The trailing inset is stored negated: a pill 16 points in from the trailing edge has a
        // constant of -16.
        EXPECT_EQ(cell->trailingConstraint()->constant(), -c.inset) << c.placement;
        EXPECT_EQ(cell->pillBackgroundView()->cornerRadius(), c.radius) << c.placement;
        EXPECT_EQ(cell->pillBackgroundView()->layer()->maskedCorners(), c.mask) << c.placement;
        // The cell itself has to be clear, or its own background would fill the margins and the
        // rounded-off corners around the white pill.
        EXPECT_TRUE(UXColorEqual(cell->backgroundColor(), UXColor::clearColor())) << c.placement;
        EXPECT_TRUE(UXColorEqual(cell->pillBackgroundView()->backgroundColor(), UXColor::whiteColor())) << "pill colour kept";
    }
    // This header replaces the common radius of 12 with 16. Its gradient view has to follow the
    // placement too, with the same mask of 3 but a radius of its own, 8.
    auto minimized = QVMedicalRecordCategoryMinimizedSectionHeaderCell::init();
    minimized->setIntendedPlacement(QVMedicalRecordCellPlacementFirst);
    EXPECT_EQ(minimized->pillBackgroundView()->cornerRadius(), 16);
    EXPECT_EQ(minimized->gradientView()->layer()->maskedCorners(), 3u);
    EXPECT_EQ(minimized->gradientView()->cornerRadius(), 8);
}

TEST_F(QVMedicalRecordCellsTest, ARepeatedPlacementIsANoOpAndPlainAfterFirstResetsTheGroupLook) {
    auto cell = QVMedicalRecordStandaloneCell::init();
    EXPECT_EQ(cell->intendedPlacement(), QVMedicalRecordCellPlacementPlain);
    EXPECT_EQ(cell->leadingConstraint()->constant(), 0) << "a new cell keeps the state of its set-up";
    cell->setIntendedPlacement(QVMedicalRecordCellPlacementFirst);
    // No placement in these tests gives a radius of 5, so it serves as a marker. It survives the
    // next call only if the setter returns early for an unchanged placement; a second pass would
    // put back 12.
    cell->pillBackgroundView()->setCornerRadius(5);
    cell->setIntendedPlacement(QVMedicalRecordCellPlacementFirst);
    EXPECT_EQ(cell->pillBackgroundView()->cornerRadius(), 5) << "the same placement again changes nothing";

    // Leaving a group has to undo both insets and swap the colours: white moves from the pill to
    // the cell and its content view. A cell reused from a grouped row would otherwise keep the
    // group look.
    cell->setIntendedPlacement(QVMedicalRecordCellPlacementPlain);
    EXPECT_EQ(cell->leadingConstraint()->constant(), 0);
    EXPECT_EQ(cell->trailingConstraint()->constant(), 0);
    EXPECT_TRUE(UXColorEqual(cell->backgroundColor(), UXColor::whiteColor()));
    EXPECT_TRUE(UXColorEqual(cell->contentView()->backgroundColor(), UXColor::whiteColor()));
    EXPECT_TRUE(UXColorEqual(cell->pillBackgroundView()->backgroundColor(), UXColor::clearColor()));
}

TEST_F(QVMedicalRecordCellsTest, ExtraTopPaddingAdds16AndFloatingKeepsTheVerticalConstants) {
    auto cell = QVMedicalRecordSectionHeaderCell::init();
    cell->setExtraTopPadding(true);
    EXPECT_EQ(cell->sectionTopPadding(), 16);
    EXPECT_EQ(cell->topConstraint()->constant(), 16);
    // Changing the placement rewrites the horizontal insets, but the 16 points set before it have
    // to survive in the top constraint.
    cell->setIntendedPlacement(QVMedicalRecordCellPlacementSingle);
    EXPECT_EQ(cell->topConstraint()->constant(), 16);
    // The 3 is a marker again: if the floating placement reset the vertical constants, it would be
    // lost.
    cell->bottomConstraint()->setConstant(3);
    cell->setIntendedPlacement(QVMedicalRecordCellPlacementFloating);
    EXPECT_EQ(cell->bottomConstraint()->constant(), 3);
    EXPECT_TRUE(UXColorEqual(cell->pillBackgroundView()->backgroundColor(), UXColor::clearColor()));
    cell->setExtraTopPadding(false);
    EXPECT_EQ(cell->topConstraint()->constant(), 0);
}

TEST_F(QVMedicalRecordCellsTest, TheSeparatorStartsHiddenAndRunsFromTheInsetToThePillsEdge) {
    auto cell = QVMedicalRecordStandaloneCell::init();
    EXPECT_TRUE(cell->separatorView()->isHidden());
    EXPECT_EQ(cell->separatorView()->dashStyle(), 1);
    auto item = QVMedicalRecordDisplayItem::standaloneItem();
    cell->setSeparatorInsets(item->separatorInsets);
    // The arguments are the dash style, then the hidden flag. The style starts at 1, so reading 0
    // afterwards proves that this call applied it.
    cell->setSeparatorDashStyleHidden(0, false);
    EXPECT_FALSE(cell->separatorView()->isHidden());
    EXPECT_EQ(cell->separatorView()->dashStyle(), 0);
    EXPECT_EQ(cell->separatorLeadingConstant()->constant(), 16);
    EXPECT_EQ(cell->separatorTrailingConstraint()->constant(), 0);
    // The leading edge is tied to the pill and not to the cell, so the separator moves in with the
    // pill when a placement insets it.
    EXPECT_EQ(cell->separatorLeadingConstant()->secondAnchor()->item(), cell->pillBackgroundView());
    // The insets run top, left, bottom, right, so the 8 is the right one and reaches the trailing
    // constraint negated, as -8.
    cell->setSeparatorInsets({0, 20, 0, 8});
    EXPECT_EQ(cell->separatorTrailingConstraint()->constant(), -8);
    EXPECT_FALSE(QVMedicalRecordSectionHeaderCell::init()->separatorView()->isHidden()) << "section headers show theirs";
}

TEST_F(QVMedicalRecordCellsTest, HighlightTintsThePillUnlessTheDefaultStyleDoes) {
    auto cell = QVMedicalRecordStandaloneCell::init();
    cell->setIntendedPlacement(QVMedicalRecordCellPlacementSingle);
    // Records made while the cell was set up are dropped here, so the count below covers the
    // highlight alone.
    UXAnimationTesting::clearRecords();
    cell->setHighlightedAnimated(true, true);
    EXPECT_TRUE(UXColorEqual(cell->pillBackgroundView()->backgroundColor(), UXColor::colorWithWhiteAlpha(1, 0.6)));
    auto records = UXAnimationTesting::recordsChanging(*cell->pillBackgroundView(), "backgroundColor");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].duration, 0.5);
    // The second argument turns animation off. The colour returns at once and the number of
    // records stays at the 1 left by the animated call.
    cell->setHighlightedAnimated(false, false);
    EXPECT_TRUE(UXColorEqual(cell->pillBackgroundView()->backgroundColor(), cell->pillBackgroundColor()));
    EXPECT_EQ(UXAnimationTesting::recordsChanging(*cell->pillBackgroundView(), "backgroundColor").size(), 1u);

    // With the default selection style the pill keeps its white during a highlight, where the
    // cell's initial style gave white at 0.6 alpha.
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
    cell->setHighlightedAnimated(true, false);
    EXPECT_TRUE(UXColorEqual(cell->pillBackgroundView()->backgroundColor(), UXColor::whiteColor()));
}

TEST_F(QVMedicalRecordCellsTest, ThePanelTitleIsUpperCasedOnceAndTakesTheCategoryColour) {
    auto cell = QVMedicalRecordTimelinePanelTitleCell::init();
    cell->setTitle("blood pressure");
    EXPECT_EQ(cell->titleLabel()->text(), "BLOOD PRESSURE");
    EXPECT_EQ(cell->title(), "blood pressure");
    // The label is changed behind the cell's back. Only a setter that compares the new title with
    // the stored one, in its original case, leaves this text alone.
    cell->titleLabel()->setText("marker");
    cell->setTitle("blood pressure");
    EXPECT_EQ(cell->titleLabel()->text(), "marker") << "the same title again does nothing";
    auto red = UXColor::redColor();
    // The colour has to reach both the stored pill colour and the visible view: the end of a
    // highlight restores the stored one, so a cell that set just the view would lose its tint.
    cell->setCategoryColor(red);
    EXPECT_TRUE(UXColorEqual(cell->pillBackgroundColor(), red));
    EXPECT_TRUE(UXColorEqual(cell->pillBackgroundView()->backgroundColor(), red));
}

TEST_F(QVMedicalRecordCellsTest, MembersHideTheirChevronOnlyOnChangeAndKeepTheirFixedLooks) {
    auto standalone = QVMedicalRecordStandaloneCell::init();
    EXPECT_TRUE(standalone->showDisclosureIndicator());
    EXPECT_FALSE(standalone->disclosureChevronView()->isHidden());
    standalone->setShowDisclosureIndicator(false);
    EXPECT_TRUE(standalone->disclosureChevronView()->isHidden());

    auto appendix = QVMedicalRecordTimelineAppendixCell::init();
    EXPECT_TRUE(UXColorEqual(appendix->pillBackgroundColor(), xj_clinicalRecordShowMoreBackgroundColor()));
    auto range = QVMedicalRecordReferenceRangeViewCell::init();
    EXPECT_EQ(range->referenceRangeView()->configuration()->currentValueTextStyle, UXFontTextStyleTitle1);
    EXPECT_EQ(range->referenceRangeView()->multiValueSeparator(), "/");
    EXPECT_EQ(QVMedicalRecordTimelineProviderTitleCell::defaultReuseIdentifier(), "QVMedicalRecordTimelineProviderTitleCell");
}

}  // namespace

#include "platform/ui/UXLayoutFitting.h"

namespace {

// A day's second records header has room above it: the row grows by it and the header keeps a row's height.
TEST_F(QVMedicalRecordCellsTest, AHeaderWithRoomAboveItGrowsByItAndKeepsItsHeight) {
    for (bool padded : {false, true}) {
        auto cell = QVMedicalRecordCategorySectionHeaderCell::init();
        cell->setExtraTopPadding(padded);
        // The first frame is 44 high for both runs and gives the content a width of 375 to be
        // measured at. With padding the measured height has to be 16 + 44 = 60, without it 44.
        cell->setFrame({0, 0, 375, 44});
        cell->layoutIfNeeded();
        const auto fitted = kq::detail::fittingHeight(*cell->contentView(), 375);
        ASSERT_TRUE(fitted);
        EXPECT_EQ(*fitted, padded ? 60 : 44) << padded;
        // At the fitted height the pill gets what the padding leaves, 60 - 16 = 44. If the padding
        // were taken out of the header instead, the pill would shrink to 28 in a 44-point row.
        cell->setFrame({0, 0, 375, *fitted});
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->pillBackgroundView()->frame().height(), 44) << padded;
    }
}

// A self-sizing row holds its whole range bar: the range view's own height is the row's.
TEST_F(QVMedicalRecordCellsTest, AReferenceRangeRowIsAsTallAsItsRangeView) {
    auto cell = QVMedicalRecordReferenceRangeViewCell::init();
    cell->setValueInRange(XJInspectableValueInRange::valueInRange(15, 10, 20, "mg"));
    const auto& range = *cell->referenceRangeView();
    // This guards the test itself: were the range view no taller than the 44 points used below, a
    // row that ignored its content could pass the comparison.
    ASSERT_GT(range.intrinsicHeight(), 44);
    cell->setFrame({0, 0, 375, 44});
    cell->layoutIfNeeded();
    const auto fitted = kq::detail::fittingHeight(*cell->contentView(), 375);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(*fitted, range.intrinsicHeight());
    cell->setFrame({0, 0, 375, *fitted});
    cell->layoutIfNeeded();
    EXPECT_EQ(range.frame().height(), range.intrinsicHeight());
    // The bar's frame is in the coordinates of the range view around it, so its lower edge is
    // compared with that view's bounds and not with its frame.
    EXPECT_LE(range.referenceRangeView()->frame().maxY(), range.bounds().height()) << "the bar lies inside the row";
}

}  // namespace
