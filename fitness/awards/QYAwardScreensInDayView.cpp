/*
 * Plugs the award strip and the award detail into the history's day screen by swapping two entries
 * in its set of makers. One maker wraps the strip's table cell in an adapter that passes awards
 * down to the cell and taps up to the day controller. The other turns a detail request into a
 * detail controller and the animator that presents it. Both makers capture nothing, so all they
 * need arrives in their arguments.
 */
#include "fitness/awards/QYAwardScreensInDayView.h"

#include "fitness/awards/QYAchievementDetailViewController.h"
#include "fitness/awards/QYHorizontalScrollingAchievementsTableViewCell.h"
#include "fitness/history/ActivityDayViewController.h"

namespace {

// The strip's table cell as the day screen drives it; the screen owns this,
// this owns the cell, and the cell tells this (weakly held) of taps.
class DayAwardsStripCell : public ActivityDayAwardsCell, public QYHorizontalScrollingAchievementsTableViewCellDelegate {
public:
    explicit DayAwardsStripCell(std::weak_ptr<ActivityDayViewController> day) : day_(std::move(day)) {}

    // Works in two steps because the cell needs a weak pointer to the strip, and that exists only
    // once make_shared has returned. Until cell_ is set the other methods have nothing to forward
    // to, so strips should come from here.
    static std::shared_ptr<DayAwardsStripCell> make(const std::shared_ptr<QAUIBadgeImageFactory>& factory,
                                                    std::weak_ptr<ActivityDayViewController> day) {
        auto strip = std::make_shared<DayAwardsStripCell>(std::move(day));
        strip->cell_ = QYHorizontalScrollingAchievementsTableViewCell::initWithFrameBadgeImageFactory({}, factory);
        strip->cell_->setDelegate(std::weak_ptr<QYHorizontalScrollingAchievementsTableViewCellDelegate>(strip));
        return strip;
    }

    std::shared_ptr<UXTableViewCell> tableViewCell() override { return cell_; }
    void setAchievements(const ActivityDayAchievementList& achievements) override {
        // Copies the list into a new array on each call. The strip view compares arrays by
        // pointer, so each call builds a new data source and reloads, even when the awards are
        // equal.
        cell_->setAchievements(std::make_shared<const std::vector<JEHAchievementRef>>(achievements));
    }
    bool hasVisibleAchievements() const override { return cell_->hasVisibleAchievements(); }

    void achievementsCellDidTapAchievementSubCellFrameInQYHorizontalScrollingAchievementsTableViewCellCoordinates(
        QYHorizontalScrollingAchievementsTableViewCell&, const JEHAchievementRef& achievement,
        const std::shared_ptr<QYAchievementCollectionViewCell>& subCell, GRRect frame) override {
        // The lock keeps the day screen alive for the length of the call; if it is already gone,
        // the tap is dropped.
        if (auto day = day_.lock())
            day->achievementsCellDidTapAchievementSubCellFrameInQYHorizontalScrollingAchievementsTableViewCellCoordinates(
                *this, achievement, QYAchievementCollectionViewCellView(subCell), frame);
    }

private:
    std::weak_ptr<ActivityDayViewController> day_;
    std::shared_ptr<QYHorizontalScrollingAchievementsTableViewCell> cell_;
};

}  // namespace

void QYInstallAwardScreensInActivityDayView() {
    // Starts from a copy of the set in use, so makers not assigned below survive the write back at
    // the end.
    ActivityDayScreenMakers makers = ActivityDayScreenMakersInUse();
    makers.awardsCell = [](const std::shared_ptr<QAUIBadgeImageFactory>& factory, const std::weak_ptr<ActivityDayViewController>& day) {
        return std::static_pointer_cast<ActivityDayAwardsCell>(DayAwardsStripCell::make(factory, day));
    };
    makers.awardDetail = [](const ActivityDayAwardDetailRequest& request) {
        auto detail = QYAchievementDetailViewController::initWithAchievementLocProviderFormatsForFriend(request.achievement,
                                                                                                        request.localizationProvider, false);
        // The animator is bound to the same detail object that is returned beside it. The two
        // empty arguments mean nothing runs alongside presenting or dismissing.
        auto animator = QYAchievementDetailTransitionAnimator::
            initWithPresentingViewControllerDetailViewControllerShouldPlayFlipInAnimationInitialBadgeFrameConversionViewPresentAlongsideBlockDismissAlongsideBlockCompletionBlock(
                request.presentingViewController, detail, request.flip, request.badgeFrame, request.conversionView, {}, {}, request.completion);
        return ActivityDayAwardDetail{detail, animator};
    };
    ActivityDaySetScreenMakers(std::move(makers));
}
