#pragma once

// Stand-in for the history tab's day pager until it is built, with the
// initialiser and operations the app shell calls and a record of those
// calls; to be replaced by the real pager (same names, same operations). It
// shows a real day screen, made through its initialiser. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "fitness/history/ActivityDayViewController.h"
#include "fitness/history/MonthDayAnimator.h"
#include "fitness/history/PaletteViewController.h"
#include "fitness/history/QYActivityChartDataCache.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXViewControllerTransitioning.h"

class FitnessDateCache;
class KVUIModel;
class QAUIBadgeImageFactory;
class QYAchievementsDataProvider;
class QYWorkoutFormattingManager;
class QYWorkoutsListDataProvider;

// The seven objects the month view and the day pager keep.
struct ActivityHistoryObjects {
    std::shared_ptr<KVUIModel> model;
    std::shared_ptr<FitnessDateCache> dateCache;
    std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider;
    std::shared_ptr<QYActivityChartDataCache> chartDataCache;
    std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager;
    std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider;
    std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory;
};

// The pager of single days; shows one day page.
class DayPagingViewController : public UXViewController {
    KQ_CLASS(DayPagingViewController, UXViewController)

public:
    static std::shared_ptr<DayPagingViewController> initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
        std::shared_ptr<KVUIModel> model, std::shared_ptr<FitnessDateCache> dateCache,
        std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider, std::shared_ptr<QYActivityChartDataCache> chartDataCache,
        std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager,
        std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider,
        std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory);
    const ActivityHistoryObjects& objects() const { return objects_; }
    void setShouldShareWhenDataLoads(bool share) { shouldShare_ = share; }
    bool shouldShareWhenDataLoads() const { return shouldShare_; }
    void shareImmediately() { ++shareRequests_; }
    size_t shareRequests() const { return shareRequests_; }
    const std::shared_ptr<ActivityDayViewController>& currentlyDisplayedDayViewController() const { return displayed_; }

protected:
    DayPagingViewController() = default;
    void _didInit();

private:
    ActivityHistoryObjects objects_;
    bool shouldShare_ = false;
    size_t shareRequests_ = 0;
    std::shared_ptr<ActivityDayViewController> displayed_;
};
