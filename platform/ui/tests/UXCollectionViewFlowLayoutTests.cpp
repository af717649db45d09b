// The flow layout: vertical lines that wrap at the view's width and spread
// full lines over it, the
// layout's own values when the delegate does not answer, the delegate's per
// section when it does (the view's delegate before its data source), and the
// headers and footers it places.

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"

namespace {

// Item sizes only: every other answer is the layout's.
struct Sizes : UXCollectionViewDataSource, UXCollectionViewDelegateFlowLayout {
    std::vector<std::vector<GRSize>> sections;
    int64_t numberOfSectionsInCollectionView(UXCollectionView&) override { return static_cast<int64_t>(sections.size()); }
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t section) override {
        return static_cast<int64_t>(sections[static_cast<size_t>(section)].size());
    }
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView&, UXIndexPath) override { return nullptr; }
    GRSize collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView&, UXCollectionViewFlowLayout&, UXIndexPath path) override {
        return sections[static_cast<size_t>(path.section)][static_cast<size_t>(path.item())];
    }
};

// Answers per section: section 1 has its own inset, a header and a footer.
struct Sections : KQObject, Sizes {
    UXEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UXCollectionView&, UXCollectionViewFlowLayout& layout, int64_t section) override {
        return section == 1 ? UXEdgeInsets{1, 20, 4, 0} : layout.sectionInset;
    }
    GRSize collectionViewLayoutReferenceSizeForHeaderInSection(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        return {0, section == 1 ? 8.0 : 0.0};
    }
    GRSize collectionViewLayoutReferenceSizeForFooterInSection(UXCollectionView&, UXCollectionViewFlowLayout&, int64_t section) override {
        return {0, section == 1 ? 0.5 : 0.0};
    }
};

class FlowLayoutTest : public KQTestEnvironment {
protected:
    std::shared_ptr<UXCollectionView> view = UXCollectionView::initWithFrame({0, 0, 100, 300}, false);
    std::shared_ptr<UXCollectionViewFlowLayout> layout = UXCollectionViewFlowLayout::init();
    void install(const std::shared_ptr<UXCollectionViewDataSource>& source) {
        view->setCollectionViewLayout(layout);
        view->setDataSource(source);
        view->reloadData();
        layout->_prepareIfNeeded();
    }
    GRRect item(int64_t section, int64_t index) {
        auto attributes = layout->layoutAttributesForItemAtIndexPath({section, index});
        return attributes ? attributes->frame : GRRect{-1, -1, -1, -1};
    }
    GRRect supplementary(const char* kind, int64_t section) {
        auto attributes = layout->layoutAttributesForSupplementaryViewOfKindAtIndexPath(kind, {section, 0});
        return attributes ? attributes->frame : GRRect{-1, -1, -1, -1};
    }
};

TEST_F(FlowLayoutTest, LinesFillTheWidthInsideTheInsetsAndWrapWithTheLayoutsOwnValues) {
    layout->minimumInteritemSpacing = 10;
    layout->minimumLineSpacing = 5;
    layout->sectionInset = {2, 5, 3, 5};
    auto source = std::make_shared<Sizes>();
    // 40 + 10 + 40 fills the 90 points inside the insets exactly; the third wraps; the shorter item is centred.
    source->sections = {{{40, 20}, {40, 30}, {40, 20}}, {{100, 10}}, std::vector<GRSize>(5, {20, 10})};
    install(source);
    EXPECT_EQ(item(0, 0), GRRect(5, 7, 40, 20));
    EXPECT_EQ(item(0, 1), GRRect(55, 2, 40, 30));
    EXPECT_EQ(item(0, 2), GRRect(5, 37, 40, 20));
    // Sections follow without spacing; an item wider than the room still takes a line of its own.
    EXPECT_EQ(item(1, 0), GRRect(5, 62, 100, 10));
    // Three fit with room to spare: a full line spreads them to the edge, the last line keeps their spacing.
    EXPECT_EQ(item(2, 0), GRRect(5, 77, 20, 10));
    EXPECT_EQ(item(2, 2).maxX(), 95);
    EXPECT_EQ(item(2, 4), GRRect(40, 92, 20, 10));
    EXPECT_EQ(layout->collectionViewContentSize(), GRSize(110, 105));
    EXPECT_EQ(supplementary(UXCollectionElementKindSectionHeader, 0).width(), -1) << "no header without a height";
    EXPECT_EQ(layout->layoutAttributesForElementsInRect({0, 0, 100, 300}).size(), 9u);

    layout->rowVerticalAlignment = 0;
    layout->invalidateLayout();
    layout->_prepareIfNeeded();
    EXPECT_EQ(item(0, 0).y(), 2) << "top-aligned";
}

TEST_F(FlowLayoutTest, TheDelegatesAnswersPerSectionPlaceInsetsHeadersAndFootersAndTheViewsDelegateComesFirst) {
    layout->minimumInteritemSpacing = 0;
    layout->minimumLineSpacing = 0;
    auto plain = std::make_shared<Sizes>();
    plain->sections = {{{10, 10}}, {{10, 10}}};
    auto sections = std::make_shared<Sections>();
    sections->sections = plain->sections;
    view->setDelegate(sections);
    install(plain);

    EXPECT_EQ(item(0, 0), GRRect(0, 0, 10, 10));
    EXPECT_EQ(supplementary(UXCollectionElementKindSectionHeader, 1), GRRect(0, 10, 100, 8)) << "headers span the view";
    EXPECT_EQ(item(1, 0), GRRect(20, 19, 10, 10));
    EXPECT_EQ(supplementary(UXCollectionElementKindSectionFooter, 1), GRRect(0, 33, 100, 0.5));
    EXPECT_EQ(layout->collectionViewContentSize().height, 33.5);
    auto header = layout->layoutAttributesForSupplementaryViewOfKindAtIndexPath(UXCollectionElementKindSectionHeader, {1, 0});
    EXPECT_EQ(header->representedElementCategory(), UXCollectionElementCategory::SupplementaryView);

    // Without a flow delegate as the view's delegate, the data source answers.
    view->setDelegate(nullptr);
    layout->invalidateLayout();
    layout->_prepareIfNeeded();
    EXPECT_EQ(item(1, 0), GRRect(0, 10, 10, 10));
    EXPECT_EQ(supplementary(UXCollectionElementKindSectionHeader, 1).width(), -1);
}

// A data source that fills each cell with a view of the cell's bounds, as screens whose cells host a ready-made view do.
struct Filling : KQObject, Sizes {
    std::vector<GRSize> filledAt;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath path) override {
        auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath("cell", path);
        filledAt.push_back(cell->bounds().size);
        return cell;
    }
};

TEST_F(FlowLayoutTest, ADequeuedCellHasItsItemsFrameBeforeTheDataSourceFillsIt) {
    auto source = std::make_shared<Filling>();
    source->sections = {{{40, 10}, {30, 20}}};
    view->registerClassForCellWithReuseIdentifier(UXCollectionViewCell::kqClass(), "cell");
    install(source);
    view->layoutIfNeeded();
    ASSERT_EQ(source->filledAt.size(), 2u);
    EXPECT_EQ(source->filledAt[0], (GRSize{40, 10}));
    EXPECT_EQ(source->filledAt[1], (GRSize{30, 20}));

    // Reused after a reload, a cell takes its new item's frame.
    source->sections = {{{60, 25}}};
    source->filledAt.clear();
    view->reloadData();
    view->layoutIfNeeded();
    ASSERT_EQ(source->filledAt.size(), 1u);
    EXPECT_EQ(source->filledAt[0], (GRSize{60, 25}));
    EXPECT_EQ(view->cellForItemAtIndexPath({0, 0})->frame(), item(0, 0));
}

}  // namespace
