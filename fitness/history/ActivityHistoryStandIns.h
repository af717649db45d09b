#pragma once

// Stand-ins for the history tab's screens until they are built, with the
// initialisers and operations the app shell calls and a record of those
// calls; to be replaced by the real screens (same names, same operations).
// Main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXViewControllerTransitioning.h"

class FitnessDateCache;
class KVUIModel;
class QAUIBadgeImageFactory;
class QYAchievementsDataProvider;
class QYWorkoutFormattingManager;
class QYWorkoutsListDataProvider;

// The day-chart data cache: empty.
class QYActivityChartDataCache : public KQObject {
    KQ_CLASS(QYActivityChartDataCache, KQObject)

public:
    static std::shared_ptr<QYActivityChartDataCache> init();

protected:
    QYActivityChartDataCache() = default;
};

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

// The week strip inside the history navigation controller's palette.
class PaletteViewController : public UXViewController {
    KQ_CLASS(PaletteViewController, UXViewController)

public:
    static std::shared_ptr<PaletteViewController> initWithNavigationPaletteDateCache(
        std::shared_ptr<UXNavigationBarPalette> palette, std::shared_ptr<FitnessDateCache> dateCache);
    // Expanded, the palette is 70 points high.
    void setIsExpandedCollapseDayMarkers(bool expanded, bool collapseDayMarkers);

    const std::shared_ptr<UXNavigationBarPalette>& palette() const { return palette_; }
    const std::shared_ptr<FitnessDateCache>& dateCache() const { return dateCache_; }
    // (expanded, collapse day markers) of every call.
    const std::vector<std::pair<bool, bool>>& expansionCalls() const { return expansionCalls_; }

protected:
    PaletteViewController() = default;

private:
    std::shared_ptr<UXNavigationBarPalette> palette_;
    std::shared_ptr<FitnessDateCache> dateCache_;
    std::vector<std::pair<bool, bool>> expansionCalls_;
};

// The month-to-day transition (reversed: day to month); completes at once.
class MonthDayAnimator : public KQObject, public UXViewControllerAnimatedTransitioning {
    KQ_CLASS(MonthDayAnimator, KQObject)

public:
    static std::shared_ptr<MonthDayAnimator> initWithPaletteVC(std::shared_ptr<PaletteViewController> paletteVC);
    bool reverse() const { return reverse_; }
    void setReverse(bool reverse) { reverse_ = reverse; }
    const std::shared_ptr<PaletteViewController>& paletteVC() const { return paletteVC_; }
    double transitionDuration(const UXTransitionContextRef& context) override;
    void animateTransition(const UXTransitionContextRef& context) override;

protected:
    MonthDayAnimator() = default;

private:
    std::shared_ptr<PaletteViewController> paletteVC_;
    bool reverse_ = false;
};

// One day's page; answers the transition to and from an award detail with
// the animator set for it (none until set).
class ActivityDayViewController : public UXViewController {
    KQ_CLASS(ActivityDayViewController, UXViewController)

public:
    static std::shared_ptr<ActivityDayViewController> init();
    void setPaletteVC(std::shared_ptr<PaletteViewController> paletteVC) { paletteVC_ = std::move(paletteVC); }
    const std::shared_ptr<PaletteViewController>& paletteVC() const { return paletteVC_; }
    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController& navigationController, UXNavigationControllerOperation operation,
        const std::shared_ptr<UXViewController>& from, const std::shared_ptr<UXViewController>& to);
    void _setAwardTransitionAnimator(std::shared_ptr<UXViewControllerAnimatedTransitioning> animator) {
        awardAnimator_ = std::move(animator);
    }
    // How many times the transition was asked for.
    size_t transitionRequests() const { return transitionRequests_; }

protected:
    ActivityDayViewController() = default;

private:
    std::shared_ptr<PaletteViewController> paletteVC_;
    std::shared_ptr<UXViewControllerAnimatedTransitioning> awardAnimator_;
    size_t transitionRequests_ = 0;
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

// The history tab's root, the scrolling month calendar.
class MonthViewController : public UXViewController {
    KQ_CLASS(MonthViewController, UXViewController)

public:
    static std::shared_ptr<MonthViewController> initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
        std::shared_ptr<KVUIModel> model, std::shared_ptr<FitnessDateCache> dateCache,
        std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider, std::shared_ptr<QYActivityChartDataCache> chartDataCache,
        std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager,
        std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider,
        std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory);
    const ActivityHistoryObjects& objects() const { return objects_; }

protected:
    MonthViewController() = default;
    void _didInit();

private:
    ActivityHistoryObjects objects_;
};
