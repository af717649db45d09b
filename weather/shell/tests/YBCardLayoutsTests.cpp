#include <gtest/gtest.h>

#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFeedbackTesting.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXViewController.h"
#include "weather/shell/YBCardLayouts.h"

namespace {

class Cards : public UXCollectionViewDataSource {
public:
    int64_t count = 0;
    int ended = 0;
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) override { return count; }
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                              UXIndexPath path) override
    {
        return view.dequeueReusableCellWithReuseIdentifierForIndexPath("card", path);
    }
    std::shared_ptr<UXCollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UXCollectionView& view, const std::string& kind, UXIndexPath path) override
    {
        return view.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, "footer", path);
    }
    void collectionViewDidEndDisplayingSupplementaryViewForElementOfKindAtIndexPath(UXCollectionView&,
                                                                                    UXCollectionReusableView&,
                                                                                    const std::string&, UXIndexPath) override
    {
        ++ended;
    }
};

class HiddenStatusBar : public UXViewController {
public:
    static std::shared_ptr<HiddenStatusBar> make()
    {
        auto made = std::shared_ptr<HiddenStatusBar>(new HiddenStatusBar());
        made->_initWithLayoutNameBundle(std::nullopt, nullptr);
        return made;
    }
    bool prefersStatusBarHidden() const override { return true; }
};

class YBCardLayoutsTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);  // a 20-point status bar
        view = UXCollectionView::initWithFrame({0, 0, 375, 667}, false);
        view->registerClassForCellWithReuseIdentifier(UXCollectionViewCell::kqClass(), "card");
        view->registerClassForSupplementaryViewOfKindWithReuseIdentifier(UXCollectionReusableView::kqClass(),
                                                                         UXCollectionElementKindSectionFooter, "footer");
        view->setDataSource(cards);
        layout = YBReorderableCardLayout::init();
        view->setCollectionViewLayout(layout);
    }
    void show(int64_t count, double footer = 0)
    {
        cards->count = count;
        layout->setFooterReferenceSize({375, footer});
        view->reloadData();
        view->layoutIfNeeded();
    }
    static std::vector<int64_t> items(const std::vector<UXLayoutAttributesRef>& attributes)
    {
        std::vector<int64_t> out;
        for (const auto& a : attributes)
            out.push_back(a->representedElementCategory() == UXCollectionElementCategory::Cell ? a->indexPath().item() : -1);
        return out;
    }
    std::shared_ptr<Cards> cards = std::make_shared<Cards>();
    std::shared_ptr<UXCollectionView> view;
    std::shared_ptr<YBReorderableCardLayout> layout;
};

}  // namespace

TEST_F(YBCardLayoutsTests, CardsAre84PointsAndTheFirstReachesUnderTheStatusBar)
{
    show(3, 100);
    EXPECT_EQ(layout->frameForItem(0), (GRRect{0, 0, 375, 104}));
    EXPECT_EQ(layout->frameForItem(2), (GRRect{0, 188, 375, 84}));
    EXPECT_EQ(layout->collectionViewContentSize(), (GRSize{375, 84 * 3 + 20 + 100}));
    // The cells stand where the layout says.
    EXPECT_EQ(view->cellForItemAtIndexPath({0, 1})->frame(), (GRRect{0, 104, 375, 84}));
    EXPECT_EQ(layout->textTopMarginForItemAtIndexPath({0, 0}), 20);
    EXPECT_EQ(layout->textTopMarginForItemAtIndexPath({0, 1}), 0);

    auto window = UXWindow::init();
    window->setRootViewController(HiddenStatusBar::make());
    window->makeKeyAndVisible();
    show(3);
    EXPECT_EQ(layout->frameForItem(0), (GRRect{0, 0, 375, 84}));
}

TEST_F(YBCardLayoutsTests, LargerTextScalesTheCardsAndStackingAddsRoom)
{
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    ASSERT_TRUE(YBCardLayout::shouldScale());
    auto scaled = [](const char* style, double value) {
        return UXFont::preferredFontForTextStyle(style)->_scaledValueForValue(value);
    };
    show(2);
    const double height = scaled(UXFontTextStyleSubheadline, 51) + scaled(UXFontTextStyleTitle1, 33);
    EXPECT_DOUBLE_EQ(layout->itemSize().height, height);
    layout->setShouldStackCityView(true);
    layout->invalidateLayout();
    view->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(layout->itemSize().height, height + scaled(UXFontTextStyleTitle1, 45));
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
    EXPECT_FALSE(YBCardLayout::shouldScale());
}

TEST_F(YBCardLayoutsTests, TheFooterComesOnlyWithTheRunThatReachesTheLastCard)
{
    show(0, 150);
    EXPECT_EQ(layout->collectionViewContentSize().height, 150);
    EXPECT_EQ(items(layout->layoutAttributesForElementsInRect({0, 0, 375, 667})), (std::vector<int64_t>{-1}));

    show(20, 150);
    EXPECT_EQ(items(layout->layoutAttributesForElementsInRect({0, 0, 375, 200})), (std::vector<int64_t>{0, 1, 2}));
    auto tail = items(layout->layoutAttributesForElementsInRect({0, 1600, 375, 300}));
    EXPECT_EQ(tail.back(), -1);
    EXPECT_EQ(tail.front(), 18);  // one card above the first one the rectangle starts under
    auto footer = layout->layoutAttributesForSupplementaryViewOfKindAtIndexPath(UXCollectionElementKindSectionFooter, {0, 0});
    EXPECT_EQ(footer->frame, (GRRect{0, 84 * 20 + 20, 375, 150}));

    // On screen: the footer is asked for once it scrolls in and let go when it leaves.
    EXPECT_TRUE(view->visibleSupplementaryViews().empty());
    const int ended = cards->ended;
    view->setContentOffsetAnimated({0, 84 * 20 + 20 + 150 - 667}, false);
    view->layoutIfNeeded();
    ASSERT_EQ(view->visibleSupplementaryViews().size(), 1u);
    EXPECT_EQ(view->visibleSupplementaryViews().front()->frame(), footer->frame);
    view->setContentOffsetAnimated({0, 0}, false);
    view->layoutIfNeeded();
    EXPECT_TRUE(view->visibleSupplementaryViews().empty());
    EXPECT_EQ(cards->ended, ended + 1);

    show(2, 0);  // a footer of no height never comes
    EXPECT_EQ(items(layout->layoutAttributesForElementsInRect({0, 0, 375, 667})), (std::vector<int64_t>{0, 1}));
}

TEST_F(YBCardLayoutsTests, ThePivotTargetCentresTheCardWithinTheContent)
{
    show(20);
    struct Case {
        int64_t pivot;
        double y;
    };
    const double bottom = 84 * 20 + 20 - 667;
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{10, 84 * 10 + 20 - (667 / 2.0 - 42)}, Case{19, bottom}}) {
        layout->setPivotIndexPath(UXIndexPath{0, c.pivot});
        EXPECT_EQ(layout->targetContentOffsetForProposedContentOffset({0, 500}), (GRPoint{0, c.y})) << c.pivot;
    }
    show(3);  // shorter than the view
    layout->setPivotIndexPath(UXIndexPath{0, 2});
    EXPECT_EQ(layout->targetContentOffsetForProposedContentOffset({0, 500}), (GRPoint{0, 0}));
    layout->setPivotIndexPath(std::nullopt);
    EXPECT_EQ(layout->targetContentOffsetForProposedContentOffset({0, 500}), (GRPoint{0, 500}));
}

TEST_F(YBCardLayoutsTests, ReorderingFindsCardsAndPlaysItsDragFeedback)
{
    show(5);
    KQLogCapture capture;
    EXPECT_EQ(layout->indexForItemAtPoint({10, 150}), 1);
    EXPECT_TRUE(capture.containsLine("Do not call this method when it's not reordering"));
    UXFeedbackTesting::clearImpacts();
    layout->beginReorderingWithInitialDragIndex(2);
    EXPECT_TRUE(layout->isReordering());
    EXPECT_EQ(layout->initialDragIndex(), 2);
    EXPECT_EQ(layout->indexForItemAtPoint({10, 5000}), std::numeric_limits<int64_t>::max());
    layout->beginReorderingWithInitialDragIndex(3);
    EXPECT_TRUE(capture.containsLine("begining reordering while still in reorder mode"));
    layout->endReordering();
    EXPECT_FALSE(layout->dragFeedback()->isActive());
    EXPECT_EQ(UXFeedbackTesting::impacts(),
              (std::vector<std::string>{"reorder drag began", "reorder drag began", "reorder drag ended"}));
}

TEST_F(YBCardLayoutsTests, ADeletedCardSlidesOutLeftByItsWidth)
{
    show(3);
    layout->setDeleteIndexPath(UXIndexPath{0, 1});
    auto gone = layout->finalLayoutAttributesForDisappearingItemAtIndexPath({0, 1});
    EXPECT_EQ(gone->frame, (GRRect{-375, 104, 375, 84}));
    EXPECT_FALSE(layout->deleteIndexPath());
    EXPECT_EQ(layout->finalLayoutAttributesForDisappearingItemAtIndexPath({0, 1})->frame.origin.x, 0);
    EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath({0, 3}), nullptr);  // beyond the cards
}

TEST_F(YBCardLayoutsTests, PanOffsetsHoldTheTextOnlyWhileTheCardPassesTheStatusBar)
{
    show(5);
    auto cell = YBWeatherCollectionViewCell::initWithFrame(layout->frameForItem(2));  // y 188, 84 high
    struct Case {
        double offsetY, pan;
    };
    for (const Case& c : {Case{100, 0}, Case{188, 20}, Case{250, 82}, Case{188 + 85, 0}})
        EXPECT_EQ(layout->cityViewPanOffsetForCellIndexPathContentOffset(*cell, {0, 2}, {0, c.offsetY}), c.pan)
            << c.offsetY;
}

TEST_F(YBCardLayoutsTests, ATransitionMakesThePivotAndItsNeighboursAPointTaller)
{
    show(5);
    auto other = YBCardLayout::init();
    other->setLayoutDelegate(nullptr);
    auto transition = YBCollectionViewTransitionLayout::initWithCurrentLayoutNextLayout(layout, other);
    view->setCollectionViewLayout(transition);
    other->_setCollectionView(view);
    transition->setPivotIndexPath(UXIndexPath{0, 2});
    transition->_prepareIfNeeded();
    std::map<int64_t, double> heights;
    for (const auto& a : transition->layoutAttributesForElementsInRect({0, 0, 375, 667}))
        heights[a->indexPath().item()] = a->frame.size.height;
    EXPECT_EQ(heights[0], 104);
    EXPECT_EQ(heights[1], 85);
    EXPECT_EQ(heights[2], 85);
    EXPECT_EQ(heights[3], 85);
    EXPECT_EQ(heights[4], 84);
    auto cell = YBWeatherCollectionViewCell::initWithFrame(layout->frameForItem(2));
    EXPECT_EQ(transition->cityViewPanOffsetForCellIndexPathContentOffset(*cell, {0, 2}, {0, 188}), 20);
}
