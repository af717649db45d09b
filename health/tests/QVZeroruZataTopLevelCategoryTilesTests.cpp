// One tile of the data tab's grid: the name's font floor, its baseline and
// the highlight (apart from the row's tests: the collection's index paths
// cannot meet the table's in one file).

#include <gtest/gtest.h>

#include "health/Views/TableView Cells/QVZeroruZataTopLevelCategoryCollectionViewCell.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFont.h"

namespace {

using Tile = QVZeroruZataTopLevelCategoryCollectionViewCell;

class QVZeroruZataTopLevelCategoryTileTest : public KQTestEnvironment {};

TEST_F(QVZeroruZataTopLevelCategoryTileTest, TheNameNeverGoesBelowSeventeenPointsNorItsBaselineBelowThirtyOne) {
    auto tile = Tile::initWithFrame({0, 0, 167.5, 157.5});
    tile->setDisplayCategory(XJDisplayCategoryController::sharedInstance()->categoryWithID(2));
    EXPECT_EQ(tile->fontSize(), 0);
    struct Case {
        double requested, shown;
    };
    for (const Case& c : {Case{12, 17}, Case{17, 17}, Case{25, 25}, Case{40, 40}}) {
        tile->setFontSize(c.requested);
        EXPECT_EQ(tile->fontSize(), c.requested) << c.requested;
        EXPECT_EQ(tile->categoryLabel()->font()->pointSize(), c.shown) << c.requested;
        EXPECT_EQ(tile->categoryLabelBaselineAnchor()->constant(), std::max(31.0, tile->categoryLabel()->font()->lineHeight())) << c.requested;
    }
    EXPECT_EQ(tile->categoryLabel()->attributedText()->string(), "Activity");
    // The same size again changes nothing, not even a font set meanwhile.
    tile->categoryLabel()->setFont(UXFont::systemFontOfSize(9));
    tile->setFontSize(40);
    EXPECT_EQ(tile->categoryLabel()->font()->pointSize(), 9);
}

TEST_F(QVZeroruZataTopLevelCategoryTileTest, HighlightedOrSelectedTilesShowTheirArtworkAtHalfAlpha) {
    auto tile = Tile::initWithFrame({});
    EXPECT_EQ(tile->categoryImageView()->alpha(), 1);
    tile->setHighlighted(true);
    EXPECT_EQ(tile->categoryImageView()->alpha(), 0.5);
    tile->setHighlighted(false);
    tile->setSelected(true);
    EXPECT_EQ(tile->categoryImageView()->alpha(), 0.5);
    tile->setSelected(false);
    EXPECT_EQ(tile->categoryImageView()->alpha(), 1);
}

}  // namespace
