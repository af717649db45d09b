#pragma once

// The screen of one day in the activity history: a one-section table of the
// day's rings, move, exercise and stand charts, awards, workouts and steps.
// It loads the day's summary from the summary cache, its charts through the
// fitness model's chart query (kept per day in the chart data cache, retried
// every 0.15 s, at most ten runs in a row), its active minutes and basal
// energy through store queries, its workouts and awards from the providers.
// Main thread; query answers are moved to the main queue before they touch
// a cell or the cache.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fitness/history/ActivityDayViewCells.h"
#include "fitness/history/ChartDetailCells.h"
#include "fitness/history/QYActivityChartDataCache.h"
#include "platform/core/KQDate.h"
#include "platform/kits/achievements/JEHAchievement.h"
#include "platform/kits/fitnessinterface/KVUIActivityQueries.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXViewControllerTransitioning.h"

class ActivityDayViewController;
class KVUIModel;
class PaletteViewController;
class QAUIAchievementLocalizationProvider;
class QAUIBadgeImageFactory;
class QYWorkoutFormattingManager;
class QYWorkoutsListDataProvider;
class QYAchievementsDataProvider;

using ActivityDayAchievementList = std::vector<JEHAchievementRef>;

enum class ActivityRowType : uint64_t {
    ThreeRing = 0,
    Move = 1,
    Exercise = 2,
    Stand = 3,
    Achievements = 4,
    WorkoutTitle = 5,
    Workout = 6,
    StepsDistance = 7,
};

// ---- what the day screen needs of screens built in other folders

// The awards strip cell, as the day screen drives it; it calls the screen's
// achievementsCellDidTapAchievementSubCellFrame… when a badge is tapped.
class ActivityDayAwardsCell {
public:
    virtual ~ActivityDayAwardsCell() = default;
    virtual std::shared_ptr<UXTableViewCell> tableViewCell() = 0;
    virtual void setAchievements(const ActivityDayAchievementList& achievements) = 0;
    // Whether at least one badge shows.
    virtual bool hasVisibleAchievements() const = 0;
};

// What an award detail is made from.
struct ActivityDayAwardDetailRequest {
    JEHAchievementRef achievement;  // narrowed to the instance earned on the day
    std::shared_ptr<QAUIAchievementLocalizationProvider> localizationProvider;
    std::shared_ptr<UXViewController> presentingViewController;  // the day pager
    GRRect badgeFrame;                                            // in the awards cell's coordinates
    std::shared_ptr<UXView> conversionView;                      // the awards cell
    bool flip = true;
    // Told true when the detail shows, false after it is dismissed.
    std::function<void(bool hidden)> completion;
};

struct ActivityDayAwardDetail {
    std::shared_ptr<UXViewController> detail;
    std::shared_ptr<UXViewControllerAnimatedTransitioning> transitionAnimator;
};

struct ActivityDayScreenMakers {
    std::function<std::shared_ptr<ActivityDayAwardsCell>(const std::shared_ptr<QAUIBadgeImageFactory>& badgeImageFactory,
                                                         const std::weak_ptr<ActivityDayViewController>& delegate)>
        awardsCell;
    std::function<ActivityDayAwardDetail(const ActivityDayAwardDetailRequest& request)> awardDetail;
    std::function<std::shared_ptr<UXViewController>(const XJWorkoutRef& workout, const std::shared_ptr<XJHealthStore>& store,
                                                    const std::shared_ptr<KVUIModel>& model,
                                                    const std::shared_ptr<QYWorkoutFormattingManager>& formattingManager)>
        workoutDetail;
};

// Set once by the app at launch (tests set their own). Without an awards
// maker a day has no awards row; without a detail maker a tap opens nothing.
void ActivityDaySetScreenMakers(ActivityDayScreenMakers makers);
const ActivityDayScreenMakers& ActivityDayScreenMakersInUse();

class ActivityDayViewController : public UXViewController,
                                  public UXTableViewDataSource,
                                  public UXTableViewDelegate,
                                  public UXTableViewScrollObserver,
                                  public XJWheelchairUseCharacteristicCacheObserver {
    KQ_CLASS(ActivityDayViewController, UXViewController)

public:
    // Any moment of the day, and the history tab's shared services.
    static std::shared_ptr<ActivityDayViewController> initWithDateModelWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
        const KQDate& date, std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider,
        std::shared_ptr<QYActivityChartDataCache> chartDataCache, std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager,
        std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory);
    ~ActivityDayViewController() override;

    const KQDate& date() const { return date_; }
    const XJActivitySummaryRef& activitySummary() const { return activitySummary_; }
    double delayBeforeRingAnimation() const { return delayBeforeRingAnimation_; }
    void setDelayBeforeRingAnimation(double seconds) { delayBeforeRingAnimation_ = seconds; }
    bool isFlightsClimbedEnabled() const { return isFlightsClimbedEnabled_; }
    void setIsFlightsClimbedEnabled(bool enabled);
    const std::shared_ptr<PaletteViewController>& paletteVC() const { return paletteVC_; }
    void setPaletteVC(std::shared_ptr<PaletteViewController> paletteVC) { paletteVC_ = std::move(paletteVC); }
    void animateRings();
    void setRingsToZero();

    void loadView() override;
    void viewDidLoad() override;
    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }

    // ---- table
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void scrollViewDidScroll(UXTableView& table) override;

    // ---- awards strip, navigation, wheelchair use
    void achievementsCellDidTapAchievementSubCellFrameInQYHorizontalScrollingAchievementsTableViewCellCoordinates(
        ActivityDayAwardsCell& cell, const JEHAchievementRef& achievement, const std::shared_ptr<UXView>& subCell, GRRect frame);
    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController& navigationController, UXNavigationControllerOperation operation,
        const std::shared_ptr<UXViewController>& from, const std::shared_ptr<UXViewController>& to);
    void wheelchairUseCharacteristicCacheWheelchairUsageDidChange(XJWheelchairUseCharacteristicCache& cache,
                                                                  bool wheelchairUser) override;
    // The animator answered for award details (set by the last award tap).
    void _setAwardTransitionAnimator(std::shared_ptr<UXViewControllerAnimatedTransitioning> animator) {
        transitionAnimator_ = std::move(animator);
    }

    // ---- internal operations
    void _initialLoadAllActivityData();
    void _setActivitySummaryFromCache();
    void _dayViewActivitySummaryCacheUpdated(const KQNotification& notification);
    void _reloadWorkouts();
    void _reloadAchievements();
    void _updateAchievements(ActivityDayAchievementList achievements);
    using ChartHandler = KVUIActivityChartQuery::Handler;
    void _executeChartQueryForStartDateEndDateBinWidthHandler(KQDate start, KQDate end, double binWidthSeconds, ChartHandler handler);
    void _resetChartRetryCounter() { nChartQueryRetries_ = 0; }
    void _activeTimeCalculationsForExerciseCell(const std::shared_ptr<ExerciseChartDetailCell>& cell);
    void _basalMetabolicRateCalculationsForMoveCell(const std::shared_ptr<MoveChartDetailCell>& cell);
    ActivityRowType _activityRowTypeForIndexPath(UXIndexPath path) const;
    WorkoutDetailRowValuesRef _workoutValueForIndexPath(UXIndexPath path) const;
    std::shared_ptr<UXTableViewCell> _cellForRowAtIndexPath(UXIndexPath path);
    void _updateWheelchairUse();
    void _setWheelchairUser(bool wheelchairUser);
    void _applicationWillEnterForeground(const KQNotification& notification);
    static const std::shared_ptr<KQGregorianCalendar>& _gregorianCalendar();

    // ---- state, for tests and the pager
    int64_t cacheIndex() const { return cacheIndex_; }
    const std::vector<ActivityRowType>& rowTypesForIndexPathRow() const { return rowTypes_; }
    const std::vector<WorkoutDetailRowValuesRef>& workoutValues() const { return workoutValues_; }
    int64_t nChartQueryRetries() const { return nChartQueryRetries_; }
    int64_t nBasalEnergyRetries() const { return nBasalEnergyRetries_; }
    bool isWheelchairUser() const { return isWheelchairUser_; }
    const KVUIActivityChartQueryRef& chartQuery() const { return chartQuery_; }
    const std::shared_ptr<XJStatisticsCollectionQuery>& activeTimeEnergyQuery() const { return activeTimeEnergyQuery_; }
    const std::shared_ptr<XJStatisticsCollectionQuery>& basalEnergyQuery() const { return basalEnergyQuery_; }
    const std::shared_ptr<ActivityThreeRingCell>& threeRingCell() const { return threeRingCell_; }
    const std::shared_ptr<MoveChartDetailCell>& moveCell() const { return moveCell_; }
    const std::shared_ptr<ExerciseChartDetailCell>& exerciseCell() const { return exerciseCell_; }
    const std::shared_ptr<StandChartDetailCell>& standCell() const { return standCell_; }
    const std::shared_ptr<StepsDistanceCell>& stepsDistanceCell() const { return stepsDistanceCell_; }
    const std::shared_ptr<ActivityDayAwardsCell>& achievementsCell() const { return achievementsCell_; }
    const std::shared_ptr<WorkoutTitleCell>& workoutTitleCell() const { return workoutTitleCell_; }
    const std::shared_ptr<UXViewControllerAnimatedTransitioning>& transitionAnimator() const { return transitionAnimator_; }

protected:
    ActivityDayViewController() = default;

private:
    const std::shared_ptr<KVUIFormattingManager>& fitnessFormattingManager() const;
    void showChartData(const QYActivityChartData& data);

    KQDate date_;
    int64_t cacheIndex_ = 0;
    std::shared_ptr<KVUIModel> model_;
    std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider_;
    std::shared_ptr<QYActivityChartDataCache> chartDataCache_;
    std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager_;
    std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider_;
    std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory_;
    KVUIActivityChartQueryRef chartQuery_;
    std::shared_ptr<XJStatisticsCollectionQuery> activeTimeEnergyQuery_;
    std::shared_ptr<XJStatisticsCollectionQuery> basalEnergyQuery_;
    std::shared_ptr<ActivityThreeRingCell> threeRingCell_;
    std::shared_ptr<MoveChartDetailCell> moveCell_;
    std::shared_ptr<ExerciseChartDetailCell> exerciseCell_;
    std::shared_ptr<StandChartDetailCell> standCell_;
    std::shared_ptr<StepsDistanceCell> stepsDistanceCell_;
    std::shared_ptr<ActivityDayAwardsCell> achievementsCell_;
    std::shared_ptr<WorkoutTitleCell> workoutTitleCell_;
    std::shared_ptr<XJWheelchairUseCharacteristicCache> wheelchairUseCharacteristicCache_;
    bool isWheelchairUser_ = false;
    std::vector<ActivityRowType> rowTypes_;
    std::vector<WorkoutDetailRowValuesRef> workoutValues_;
    std::shared_ptr<UXViewControllerAnimatedTransitioning> transitionAnimator_;
    int64_t nChartQueryRetries_ = 0;
    int64_t nBasalEnergyRetries_ = 0;
    bool isFlightsClimbedEnabled_ = false;
    double delayBeforeRingAnimation_ = 0;
    XJActivitySummaryRef activitySummary_;
    std::shared_ptr<PaletteViewController> paletteVC_;
    std::shared_ptr<UXTableView> tableView_;
    KQObserverToken summaryObserver_, foregroundObserver_;
};
