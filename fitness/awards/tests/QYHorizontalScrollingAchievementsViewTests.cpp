// The sideways award strip with a recording delegate: data sources kept or
// replaced by the array's identity, visibility, badge sizes against the
// strip's height, thumbnails, highlighting and taps.

#include <gtest/gtest.h>

#include <cstdlib>

#include "fitness/awards/QYHorizontalScrollingAchievementsDataSource.h"
#include "platform/kits/achievements/JEHTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

using Awards = std::shared_ptr<const std::vector<JEHAchievementRef>>;

// Records the sending view and the cell as well as the award's name, so a test can compare both by
// identity.
struct RecordingDelegate : QYHorizontalScrollingAchievementsViewDelegate {
    struct Tap {
        QYHorizontalScrollingAchievementsView* view;
        std::string award;
        std::shared_ptr<QYAchievementCollectionViewCell> cell;
    };
    std::vector<Tap> taps;
    void achievementsViewDidTapAchievementCell(QYHorizontalScrollingAchievementsView& view, const JEHAchievementRef& achievement,
                                               const std::shared_ptr<QYAchievementCollectionViewCell>& cell) override {
        taps.push_back({&view, achievement->achievementTemplate()->uniqueName(), cell});
    }
};

class HorizontalStripTest : public KQTestEnvironment {
protected:
    // Sets the short screen, for which the thumbnail side is 79 points. The test for tall screens
    // replaces it inside its own process.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
    }
    // Only the height varies, since that is what limits the badge size. The strip shares the
    // fixture's factory, so a test can ask that factory afterwards which thumbnails were cached.
    std::shared_ptr<QYHorizontalScrollingAchievementsView> strip(double height) {
        auto view = QYHorizontalScrollingAchievementsView::initWithFrameBadgeImageFactory({0, 0, 375, height}, factory);
        view->layoutIfNeeded();
        return view;
    }
    // Each call allocates a new array. Two calls with the same names therefore count as different
    // lists to the strip, which compares arrays by identity.
    static Awards awards(std::initializer_list<const char*> names) {
        std::vector<JEHAchievementRef> list;
        for (const char* name : names) list.push_back(JEHTesting::makeAchievement({.uniqueName = name}));
        return std::make_shared<const std::vector<JEHAchievementRef>>(std::move(list));
    }
    std::shared_ptr<QAUIBadgeImageFactory> factory = QAUIBadgeImageFactory::init();
};

TEST_F(HorizontalStripTest, TheSameArrayKeepsItsDataSourceAndScrollAnEqualCopyStartsOver) {
    // The initialisers that take no badge image factory give null instead of a half-built object.
    EXPECT_FALSE(QYHorizontalScrollingAchievementsView::initWithFrame({0, 0, 10, 10}));
    EXPECT_FALSE(QYHorizontalScrollingAchievementsView::initWithCoder(nullptr));
    EXPECT_FALSE(QYHorizontalScrollingAchievementsDataSource::init());

    auto view = strip(70);
    EXPECT_FALSE(view->hasVisibleAchievements());
    EXPECT_FALSE(view->collectionView()->showsHorizontalScrollIndicator());
    EXPECT_FALSE(view->collectionView()->showsVerticalScrollIndicator());
    auto layout = view->_createLayout();
    EXPECT_EQ((std::tuple{layout->minimumInteritemSpacing, layout->minimumLineSpacing, layout->horizontal}), (std::tuple{9.0, 9.0, true}));

    // An array that is set but empty counts the same as no array at all.
    view->setAchievements(awards({}));
    EXPECT_FALSE(view->hasVisibleAchievements());

    auto list = awards({"A", "B", "C", "D", "E", "F"});
    // The inset is set before there are any awards, so the view has to remember it and pass it to
    // the data source that it makes later.
    view->setScrollViewContentInset({0, 18, 0, 18});
    view->setAchievements(list);
    EXPECT_TRUE(view->hasVisibleAchievements());
    auto first = view->dataSource();
    EXPECT_EQ(first->edgeInsets(), (UXEdgeInsets{0, 18, 0, 18}));
    EXPECT_EQ(view->collectionView()->dataSource(), first);
    // The offset of 120 is a marker: it survives if the data source and the scroll position are
    // left alone when the same array is set again.
    view->collectionView()->setContentOffsetAnimated({120, 0}, false);
    view->setAchievements(list);
    EXPECT_EQ(view->dataSource(), first);
    EXPECT_EQ(view->collectionView()->contentOffset().x, 120);

    // The copy holds the very same achievement objects in the same order, but lives at another
    // address. That alone is enough to bring a new data source, which must take over the current
    // inset.
    view->setAchievements(std::make_shared<const std::vector<JEHAchievementRef>>(*list));
    EXPECT_NE(view->dataSource(), first);
    EXPECT_EQ(view->collectionView()->dataSource(), view->dataSource());
    EXPECT_EQ(view->dataSource()->edgeInsets(), (UXEdgeInsets{0, 18, 0, 18}));
    // With a data source in place, a new inset has to reach it directly, without waiting for the
    // next list.
    view->setScrollViewContentInset({0, 4, 0, 4});
    EXPECT_EQ(view->dataSource()->edgeInsets(), (UXEdgeInsets{0, 4, 0, 4}));
}

TEST_F(HorizontalStripTest, BadgesFitAShortStripAndTakeTheScreensSideOtherwise) {
    EXPECT_EQ(AchievementThumbnailSide(), 79);  // screens up to 667 points tall
    struct Case {
        double height, side;
    };
    // The side is the smaller of the strip's height and the screen's 79 points: 70 gives 70, 79
    // gives 79 and 120 gives 79.
    for (const auto& c : {Case{70, 70}, Case{79, 79}, Case{120, 79}}) {
        SCOPED_TRACE(c.height);
        auto view = strip(c.height);
        view->setAchievements(awards({"A"}));
        auto& layout = *kq::as<UXCollectionViewFlowLayout>(view->collectionView()->collectionViewLayout());
        EXPECT_EQ(view->dataSource()->collectionViewLayoutSizeForItemAtIndexPath(*view->collectionView(), layout, {0, 0}),
                  (GRSize{c.side, c.side}));
    }

    // Thumbnails render at the screen's side whatever the strip's height, at once on the main thread.
    auto view = strip(70);
    view->setAchievements(awards({"A", "B"}));
    auto cell = view->_cellForItem(1);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->imageView()->image());
    // The image is 79 points although the cell is just 70, so one cached thumbnail can serve
    // strips of any height. The cache is asked with the same 79-point size.
    EXPECT_EQ(cell->imageView()->image()->size(), (GRSize{79, 79}));
    EXPECT_TRUE(factory->hasCachedThumbnailImageForAchievementSize(*cell->achievement(), {79, 79}));
    auto renders = QAUITesting::renders();
    ASSERT_FALSE(renders.empty());
    EXPECT_TRUE(renders.back().second);
    EXPECT_EQ(cell->badgeFrame(), cell->bounds());
    // The 79-point thumbnail in the 70-point strip shrinks whole, never out of its proportions.
    EXPECT_EQ(cell->imageView()->contentMode(), UXViewContentMode::ScaleAspectFit);
    // Reuse has to drop the image, or the cell could show the previous award's badge until its new
    // one is set.
    cell->prepareForReuse();
    EXPECT_FALSE(cell->imageView()->image());

    // Clears earlier animations, so that the single record expected below can only come from the
    // press.
    UXAnimationTesting::clearRecords();
    cell->setHighlighted(true);
    auto pressed = UXAnimationTesting::recordsChanging(*cell->imageView(), "transform");
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_DOUBLE_EQ(pressed[0].duration, 0.15);
    // Pressing shrinks the badge to nine tenths, and letting go restores the plain transform.
    EXPECT_EQ(cell->imageView()->transform(), GRAffineTransform::scale(0.9, 0.9));
    cell->setHighlighted(false);
    EXPECT_TRUE(cell->imageView()->transform().isIdentity());
}

TEST_F(HorizontalStripTest, TallScreensGetTheLargerSide) {
    // The side is kept from its first use in the process, which an earlier test of this binary
    // may have made on the short screen: check the tall screen in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, whose failed expectations do not reach the parent by
    // themselves. It therefore turns them into exit code 1, and the parent accepts only 0. The
    // tall screen must be configured before the first call for the side, which is 274 pixels at
    // scale 3, about 91.33 points. The 124-point strip is taller than that, so the screen's side
    // decides.
    EXPECT_EXIT(
        {
            UXScreenTesting::configureMainScreen({375, 812}, 3);
            EXPECT_DOUBLE_EQ(AchievementThumbnailSide(), 274.0 / 3.0);
            auto view = strip(124);
            view->setAchievements(awards({"A"}));
            auto& layout = *kq::as<UXCollectionViewFlowLayout>(view->collectionView()->collectionViewLayout());
            EXPECT_DOUBLE_EQ(
                view->dataSource()->collectionViewLayoutSizeForItemAtIndexPath(*view->collectionView(), layout, {0, 0}).width,
                274.0 / 3.0);
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HorizontalStripTest, TapsReachTheDelegateWithTheBadgeCell) {
    auto view = strip(70);
    view->setAchievements(awards({"A", "B"}));
    view->_selectItem(1);  // no delegate: nothing happens
    auto delegate = std::make_shared<RecordingDelegate>();
    view->setDelegate(delegate);
    view->_selectItem(1);
    // The strip holds two awards, so index 7 must be ignored. Of the three selections so far, only
    // the middle one may be recorded.
    view->_selectItem(7);  // past the end
    ASSERT_EQ(delegate->taps.size(), 1u);
    EXPECT_EQ(delegate->taps[0].view, view.get());
    EXPECT_EQ(delegate->taps[0].award, "B");
    // The delegate gets the cell that is on display, not a fresh one, so a caller can read its
    // frame or hide its badge.
    EXPECT_EQ(delegate->taps[0].cell, view->_cellForItem(1));

    // A new list brings a new selection block that still reaches the delegate.
    view->setAchievements(awards({"C"}));
    view->_selectItem(0);
    ASSERT_EQ(delegate->taps.size(), 2u);
    EXPECT_EQ(delegate->taps[1].award, "C");
}

}  // namespace
