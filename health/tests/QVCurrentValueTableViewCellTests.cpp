// The current-value card: shrinking long names and values in steps, the
// icon-less title, right-to-left mirroring, the stacked layout at
// accessibility sizes, foreign updates and margin modes.

#include <gtest/gtest.h>

#include <cmath>

#include "health/ViewControllers/Today/QVCurrentValueTableViewCell.h"
#include "platform/kits/healthinterface/XJDataProviderCurrentValue.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXTableAppearance.h"

namespace {

// Builds a card cell from a stand-alone value source and a recording height delegate, then reads
// back the frames, scale and texts that layout left. The fixture's laidOut gives the cell a frame,
// a source and an explicit layout pass, so the tests begin from a finished layout. The source
// counts how often its value is requested, which tells a refresh from an ignored update, while the
// delegate keeps the reported heights in order. Layout direction and text size belong to the
// application rather than the cell, so a test that changes them needs them put back afterwards.
struct Source : KQObject, QVDashboardCellPrimaryValueSource {
    std::string value = "72", unit = "BPM";
    std::optional<std::string> context = std::string("9:41 AM");
    // Outside every category and naming no icon of its own: no icon.
    XJDisplayTypeRef type = XJDisplayType::initFromDictionary(KQDictionary{{XJDisplayTypeLookupKeyIdentifier, 900},
                                                                           {XJDisplayTypeLookupKeyDisplayName, "Heart Rate"},
                                                                           {XJDisplayTypeLookupKeyObjectType, XJQuantityTypeIdentifierHeartRate},
                                                                           {XJDisplayTypeLookupKeyKind, "quantity"}});
    // Weak, so the source does not keep the cell that registers here alive; lock() gives null once
    // that cell is gone.
    std::weak_ptr<QVDashboardCellPrimaryValueSourceDelegate> delegate;
    // Mutable because the value is requested through a const method.
    mutable int asked = 0;
    UXAttributedStringRef mostRecentValueWithValueFontUnitFont(const UXFontRef& valueFont, const UXFontRef& unitFont) const override {
        ++asked;
        return XJAttributedValueAndUnit(value, unit, valueFont, unitFont);
    }
    std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate> primaryValueSourceDelegate() const override { return delegate.lock(); }
    void setPrimaryValueSourceDelegate(const std::shared_ptr<QVDashboardCellPrimaryValueSourceDelegate>& d) override { delegate = d; }
    XJDisplayTypeRef displayType() const override { return type; }
    XJDisplayCategoryRef displayCategory() const override { return nullptr; }
    std::optional<std::string> primaryValueContextualText() const override { return context; }
    std::optional<KQDate> lastUpdated() const override { return std::nullopt; }
};

struct Heights : QVCurrentValueTableViewCellDelegate {
    std::vector<double> heights;
    // Appends instead of overwriting, so a test can check how many reports came as well as their
    // heights.
    void updateHeightForCell(double height, QVCurrentValueTableViewCell&) override { heights.push_back(height); }
};

class QVCurrentValueTableViewCellTest : public KQTestEnvironment {
protected:
    void TearDown() override {
        // Without this reset the right-to-left test would mirror the frames that later tests in
        // the same process expect.
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        KQTestEnvironment::TearDown();
    }
    // Sets the frame before the source, so anything measured when the source arrives already has
    // the real width. Cells built within one test share the fixture's height recorder.
    std::shared_ptr<QVCurrentValueTableViewCell> laidOut(const std::shared_ptr<Source>& source, double width = 375) {
        auto cell = QVCurrentValueTableViewCell::initWithReuseIdentifierDateCacheDelegate("c", dateCache, heights);
        cell->setFrame({{0, 0}, {width, 82}});
        cell->setPrimaryValueSource(source);
        cell->layoutSubviews();
        return cell;
    }
    std::shared_ptr<XJDateCache> dateCache = XJDateCache::init();
    std::shared_ptr<Heights> heights = std::make_shared<Heights>();
};

TEST_F(QVCurrentValueTableViewCellTest, AShortValueFitsAtFullSizeWithTheTitleAtTheLeadingEdgeWithoutAnIcon) {
    auto source = std::make_shared<Source>();
    auto cell = laidOut(source);
    EXPECT_EQ(cell->lastFittingScale(), 1.0);
    EXPECT_FALSE(cell->categoryIcon()->image());
    EXPECT_TRUE(cell->categoryIcon()->isHidden()) << "no empty image view in the card's corner";
    EXPECT_EQ(cell->categoryIcon()->contentMode(), UXViewContentMode::ScaleAspectFit) << "an icon keeps its shape in its square";
    EXPECT_NEAR(cell->titleLabel()->frame().origin.x, 12, 1e-9);
    // Width of the card, not of the cell: the label frames below are relative to the card, so
    // their right edge is this width less 12.
    const double wc = cell->backgroundGradientView()->bounds().size.width;
    EXPECT_EQ(cell->backgroundGradientView()->frame(), (GRRect{{XJDefaultLeadingLayoutMargin, 0}, {375 - 2 * XJDefaultLeadingLayoutMargin, 78}}));
    EXPECT_NEAR(cell->currentValueLabel()->frame().maxX(), wc - 12, 1e-9);
    // Measures the text's baseline, 44 below the card's top, and not the label's bottom edge,
    // which would move with the font's descent.
    EXPECT_NEAR(cell->currentValueLabel()->frame().origin.y + cell->currentValueLabel()->lastLineBaseline(), 44, 1e-6);
    EXPECT_NEAR(cell->contextLabel()->frame().maxX(), wc - 12, 1e-9);
    // The 500 points offered are not taken up: the fitted height stays 82, the card's 78 plus a
    // gap of 4.
    EXPECT_EQ(cell->sizeThatFits({375, 500}), (GRSize{375, 82}));
    EXPECT_EQ(UXLabelHyphenationFactor(*cell->titleLabel()), 0.5);
    EXPECT_EQ(UXLabelHyphenationFactor(*cell->currentValueLabel()), 0.55);
}

TEST_F(QVCurrentValueTableViewCellTest, LongTextsShrinkInStepsAndStopAtTheFloorWithTheTitleCutAfterTwoLines) {
    auto source = std::make_shared<Source>();
    source->value = "123456789012345678901234567890";
    auto cell = laidOut(source);
    // Nine steps of 0.05 below 1.0 give 0.55. The comparison has a tolerance because 0.05 has no
    // exact binary form.
    EXPECT_NEAR(cell->lastFittingScale(), 0.55, 1e-9);
    EXPECT_EQ(cell->titleLabel()->numberOfLines(), 2);
    // Of the card width less 36 points, the value may take at most three quarters, even at the
    // smallest scale.
    const double a = cell->backgroundGradientView()->bounds().size.width - 36;
    EXPECT_LE(cell->currentValueLabel()->bounds().size.width, 0.75 * a + 1e-9);

    // A value that fits only once shrunk settles on a step of 0.05.
    source->value = "1234567890";
    cell = laidOut(source);
    // Turns the scale back into a number of steps: 0.85, for example, gives 3. A result away from
    // a whole number would mean the scale was not reached in steps of 0.05.
    const double steps = (1.0 - cell->lastFittingScale()) / 0.05;
    EXPECT_LT(cell->lastFittingScale(), 1.0);
    EXPECT_NEAR(steps, std::round(steps), 1e-6);
}

TEST_F(QVCurrentValueTableViewCellTest, RightToLeftMirrorsValueAndContextToTheLeftEdge) {
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    auto cell = laidOut(std::make_shared<Source>());
    const double wc = cell->backgroundGradientView()->bounds().size.width;
    EXPECT_EQ(cell->currentValueLabel()->frame().origin.x, 12);
    EXPECT_EQ(cell->contextLabel()->frame().origin.x, 12);
    EXPECT_NEAR(cell->titleLabel()->frame().maxX(), wc - 12, 1e-9);
    // The empty icon starts exactly where the title ends, so it takes no width from the title.
    EXPECT_EQ(cell->categoryIcon()->frame().origin.x, wc - 12);
}

TEST_F(QVCurrentValueTableViewCellTest, AtAccessibilitySizesTheCardStacksAndReportsItsHeightOncePerRefresh) {
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    auto source = std::make_shared<Source>();
    auto cell = laidOut(source);
    // Setting the source and laying out together give one report, not two. This is an ASSERT
    // because the first element is read next.
    ASSERT_EQ(heights->heights.size(), 1u);
    const double height = heights->heights[0];
    EXPECT_GT(height, 82);
    EXPECT_EQ(cell->sizeThatFits({375, 0}).height, height);
    EXPECT_EQ(cell->calculatedContentHeightForLargeTextWithSize({375, 0}), height);
    EXPECT_NEAR(cell->contextLabel()->frame().origin.y, cell->currentValueLabel()->frame().maxY(), 1e-9);
    EXPECT_NEAR(cell->currentValueLabel()->frame().origin.y, cell->titleLabel()->frame().maxY(), 1e-9);
    // Goes through the delegate the cell registered on the source. The cell is still 82 high,
    // which differs from the height it needs, so a second report follows.
    source->delegate.lock()->primaryValueSourceDidUpdate(*source);
    EXPECT_EQ(heights->heights.size(), 2u);
    // Once the table has given the cell that height, a refresh reports nothing.
    cell->setFrame({{0, 0}, {375, height}});
    source->delegate.lock()->primaryValueSourceDidUpdate(*source);
    EXPECT_EQ(heights->heights.size(), 2u);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
}

TEST_F(QVCurrentValueTableViewCellTest, AnUpdateFromAFormerSourceIsIgnoredAndMarginModeOneGapsAbove) {
    auto old = std::make_shared<Source>();
    auto cell = laidOut(old);
    auto current = std::make_shared<Source>();
    current->value = "80";
    cell->setPrimaryValueSource(current);
    // Taken after the source was set, since setting it may already have requested the value; only
    // requests from here on count.
    const int asked = current->asked;
    cell->primaryValueSourceDidUpdate(*old);
    // Checks the current source, because a wrongly accepted update would make the cell read that
    // one again.
    EXPECT_EQ(current->asked, asked);
    EXPECT_EQ(cell->currentValueLabel()->attributedText()->string(), "80 BPM");
    cell->primaryValueSourceDidUpdate(*current);
    EXPECT_GT(current->asked, asked);

    // Mode 1 moves the 4-point gap from below the card to above it: 4 + 78 is still 82.
    cell->setMarginMode(1);
    cell->layoutSubviews();
    EXPECT_EQ(cell->backgroundGradientView()->frame().origin.y, 4);
    EXPECT_EQ(cell->backgroundGradientView()->frame().size.height, 78);
    cell->setMarginMode(7);
    // An unlikely frame is planted first, so that any write by layout in mode 7 would show.
    cell->backgroundGradientView()->setFrame({{1, 2}, {3, 4}});
    cell->layoutSubviews();
    EXPECT_EQ(cell->backgroundGradientView()->frame(), (GRRect{{1, 2}, {3, 4}}));
}

}  // namespace
