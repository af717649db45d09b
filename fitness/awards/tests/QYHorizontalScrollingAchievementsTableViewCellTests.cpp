// The day view's awards row and the makers that put the award screens into
// the day screen: the row's fixed height and layout (also right to left),
// taps reported with the badge stretched to the badge's aspect ratio, and
// what the installed makers build.

#include <gtest/gtest.h>

#include "fitness/awards/QYAchievementDetailViewController.h"
#include "fitness/awards/QYAwardScreensInDayView.h"
#include "fitness/awards/QYHorizontalScrollingAchievementsTableViewCell.h"
#include "fitness/history/ActivityDayViewController.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/achievements/JEHTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

using Awards = std::shared_ptr<const std::vector<JEHAchievementRef>>;

// Keeps the award's unique name and the frame for each tap, so a test can count the taps as well
// as check them. The sub-cell is kept for the latest tap alone.
struct RecordingCellDelegate : QYHorizontalScrollingAchievementsTableViewCellDelegate {
    std::vector<std::pair<std::string, GRRect>> taps;
    std::shared_ptr<QYAchievementCollectionViewCell> lastSubCell;
    void achievementsCellDidTapAchievementSubCellFrameInQYHorizontalScrollingAchievementsTableViewCellCoordinates(
        QYHorizontalScrollingAchievementsTableViewCell&, const JEHAchievementRef& achievement,
        const std::shared_ptr<QYAchievementCollectionViewCell>& subCell, GRRect frame) override {
        taps.emplace_back(achievement->achievementTemplate()->uniqueName(), frame);
        lastSubCell = subCell;
    }
};

class AwardsRowTest : public KQTestEnvironment {
protected:
    // The base set-up runs first. At scale 2 a half-point length is exactly one pixel, which the
    // divider height checked below depends on.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
    }
    // Lays the row out before handing it over, so its frames can be read at once. The frame is
    // made 124 points tall here, which is why the fixed height is checked through sizeThatFits
    // instead of through this frame.
    std::shared_ptr<QYHorizontalScrollingAchievementsTableViewCell> row(double width) {
        auto cell = QYHorizontalScrollingAchievementsTableViewCell::initWithFrameBadgeImageFactory({0, 0, width, 124}, QAUIBadgeImageFactory::init());
        cell->layoutIfNeeded();
        return cell;
    }
    static Awards awards(std::initializer_list<const char*> names) {
        std::vector<JEHAchievementRef> list;
        for (const char* name : names) list.push_back(JEHTesting::makeAchievement({.uniqueName = name}));
        return std::make_shared<const std::vector<JEHAchievementRef>>(std::move(list));
    }
};

TEST_F(AwardsRowTest, TheRowIs124TallWithTheTitleAboveTheStripMirroredRightToLeft) {
    struct Case {
        const char* locale;
        double width;
        bool mirrored;
    };
    // The 1024-point case shows that margins and heights do not grow with the width. The locale
    // has to be set before the row is built, because the Arabic one is what turns the layout
    // round.
    for (const auto& c : {Case{"en_US", 375, false}, Case{"en_US", 1024, false}, Case{"ar_EG", 375, true}}) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.width));
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        auto cell = row(c.width);
        // The offered height of 9999 must be ignored, while the offered width comes back
        // unchanged.
        EXPECT_EQ(cell->sizeThatFits({c.width, 9999}), (GRSize{c.width, 124}));
        EXPECT_EQ(cell->selectionStyle(), UXTableViewCellSelectionStyle::None);
        EXPECT_EQ(cell->titleLabel()->text(), "Awards");
        EXPECT_EQ(cell->titleLabel()->font()->pointSize(), 22);
        const GRRect title = cell->titleLabel()->frame();
        const double w = cell->contentView()->bounds().size.width;
        // An empty title frame would make the position checks below meaningless, so the test stops
        // here if the title has no width.
        ASSERT_GT(title.size.width, 0);
        EXPECT_EQ(title.origin.y, 5);
        // The title keeps 16 points from its leading edge. With a content width of 375 and a title
        // 80 wide, x is 16 left to right and 375 - 16 - 80 = 279 when mirrored.
        EXPECT_DOUBLE_EQ(title.origin.x, c.mirrored ? w - 16 - title.size.width : 16);
        // The strip follows the title's real bottom edge, 6 points below it, and spans the whole
        // content width. It therefore has the same frame in both directions.
        EXPECT_EQ(cell->achievementsView()->frame(), (GRRect{0, title.maxY() + 6, w, 70}));
        EXPECT_EQ(cell->achievementsView()->scrollViewContentInset(), (UXEdgeInsets{0, 18, 0, 18}));
        EXPECT_EQ(cell->topDivider()->superview().get(), cell.get());
        // The divider is as wide as the content but shifted by 16, so it runs past the trailing
        // edge: from 16 to w + 16, or from -16 to w - 16 when mirrored.
        EXPECT_EQ(cell->topDivider()->frame(), (GRRect{c.mirrored ? -16.0 : 16.0, 0, w, 0.5}));
    }
    // The loop ends on the Arabic locale, so the row for the visibility check is built under
    // English again.
    KQIntlTesting::setCurrentLocaleIdentifier("en_US");
    auto cell = row(375);
    EXPECT_FALSE(cell->hasVisibleAchievements());
    cell->setAchievements(awards({"A"}));
    EXPECT_TRUE(cell->hasVisibleAchievements());
}

TEST_F(AwardsRowTest, ATapReportsTheBadgeStretchedToTheBadgesAspectInTheRowsCoordinates) {
    auto cell = row(375);
    auto delegate = std::make_shared<RecordingCellDelegate>();
    cell->setAchievements(awards({"A", "B"}));
    // A selection without a delegate must do nothing. It is also not replayed later, since just
    // one tap is counted at the end.
    cell->achievementsView()->_selectItem(0);  // no delegate yet
    cell->setDelegate(delegate);
    cell->layoutIfNeeded();
    auto badge = cell->achievementsView()->_cellForItem(1);
    ASSERT_TRUE(badge);
    // The expected position is worked out before the tap, by converting the badge's own frame from
    // its cell to the row. This keeps the check independent of where the strip places its second
    // item.
    const GRRect r = QYAchievementCollectionViewCellView(badge)->convertRectToView(QYAchievementCollectionViewCellBadgeFrame(*badge), cell.get());
    ASSERT_EQ(r.size, (GRSize{70, 70}));
    cell->achievementsView()->_selectItem(1);
    ASSERT_EQ(delegate->taps.size(), 1u);
    EXPECT_EQ(delegate->taps[0].first, "B");
    EXPECT_DOUBLE_EQ(QAUIBadgeView::badgeAspectRatio(), 0.8);
    // The width stays 70 and the height becomes 70 / 0.8 = 87.5. The extra 17.5 points are split
    // evenly, so the top moves up by 8.75 and the badge keeps its centre.
    EXPECT_EQ(delegate->taps[0].second, (GRRect{r.origin.x, r.origin.y - 8.75, 70, 87.5}));
    EXPECT_EQ(delegate->lastSubCell, badge);
}

TEST_F(AwardsRowTest, TheInstalledMakersBuildTheRowAndTheDetailAndKeepTheWorkoutMaker) {
    int workoutMakes = 0;
    ActivityDayScreenMakers mine;
    mine.workoutDetail = [&](const XJWorkoutRef&, const std::shared_ptr<XJHealthStore>&, const std::shared_ptr<KVUIModel>&,
                             const std::shared_ptr<QYWorkoutFormattingManager>&) {
        ++workoutMakes;
        return UXViewController::init();
    };
    // The test's own makers go in before the installer runs. In the other order the check that the
    // installer leaves workoutDetail alone would prove nothing.
    ActivityDaySetScreenMakers(mine);
    QYInstallAwardScreensInActivityDayView();
    const auto& makers = ActivityDayScreenMakersInUse();
    ASSERT_TRUE(makers.workoutDetail);
    // Null arguments are fine here because the lambda ignores them and just counts the call.
    makers.workoutDetail(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(workoutMakes, 1);

    ASSERT_TRUE(makers.awardsCell);
    // The second argument is left empty, so the row has no day screen to report to. The selection
    // further down relies on that.
    auto strip = makers.awardsCell(QAUIBadgeImageFactory::init(), {});
    ASSERT_TRUE(strip);
    // The maker hands out a general strip interface. The cast shows that the cell behind it is the
    // awards row and gives access to its inner view.
    auto row = kq::as<QYHorizontalScrollingAchievementsTableViewCell>(strip->tableViewCell());
    ASSERT_TRUE(row);
    EXPECT_FALSE(strip->hasVisibleAchievements());
    strip->setAchievements({JEHTesting::makeAchievement({.uniqueName = "A"})});
    EXPECT_TRUE(strip->hasVisibleAchievements());
    row->achievementsView()->_selectItem(0);  // the day screen is gone: nothing to tell

    ASSERT_TRUE(makers.awardDetail);
    ActivityDayAwardDetailRequest request;
    request.achievement = JEHTesting::makeAchievement({.uniqueName = "A"});
    request.localizationProvider = QAUIAchievementLocalizationProvider::init();
    request.presentingViewController = UXViewController::init();
    // The frame has the 0.8 aspect ratio that the row reports for a tap (70 / 87.5), and the row
    // itself serves as the view whose coordinates it is in.
    request.badgeFrame = {18, 30, 70, 87.5};
    request.conversionView = row;
    request.flip = true;
    std::vector<bool> told;
    request.completion = [&](bool hidden) { told.push_back(hidden); };
    auto made = makers.awardDetail(request);
    auto detail = kq::as<QYAchievementDetailViewController>(made.detail);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->achievement(), request.achievement);
    EXPECT_FALSE(detail->formatter()->formatsForFriend());
    // The request's presenter, conversion view, badge frame and flip flag must all arrive in the
    // animator unchanged, and the animator must refer to the same detail controller that is
    // returned beside it.
    auto animator = std::dynamic_pointer_cast<QYAchievementDetailTransitionAnimator>(made.transitionAnimator);
    ASSERT_TRUE(animator);
    EXPECT_EQ(animator->detailViewController(), detail);
    EXPECT_EQ(animator->presentingViewController(), request.presentingViewController);
    EXPECT_EQ(animator->conversionView(), row);
    EXPECT_EQ(animator->initialBadgeFrame(), request.badgeFrame);
    EXPECT_TRUE(animator->shouldPlayFlipInAnimation());
}

}  // namespace
