#pragma once

// The history tab's day pager and the services its screens share.

#include <memory>
#include <string>
#include <vector>

#include "fitness/history/ActivityDayViewController.h"
#include "fitness/history/MonthDayAnimator.h"
#include "fitness/history/PaletteViewController.h"
#include "fitness/history/QYActivityChartDataCache.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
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

// The history tab's pager of single days: day screens, one per calendar day,
// today the last. The shared current date is the day on screen after every
// swipe; the pages follow it when anyone but the pager or the month screen
// changes it. Scrolling is blocked from the start of a swipe or a move until
// it ends. Shares the day's rings, also once today's data arrive when asked.
// Bare in launch-image mode. Main thread.
class DayPagingViewController : public UXViewController,
                                public UXPageViewControllerDataSource,
                                public UXPageViewControllerDelegate,
                                public UXInterfaceOrientationSource {
    KQ_CLASS(DayPagingViewController, UXViewController)

public:
    static std::shared_ptr<DayPagingViewController> initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
        std::shared_ptr<KVUIModel> model, std::shared_ptr<FitnessDateCache> dateCache,
        std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider, std::shared_ptr<QYActivityChartDataCache> chartDataCache,
        std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager,
        std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider,
        std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory);
    ~DayPagingViewController() override;

    std::shared_ptr<ActivityDayViewController> newActivityDayViewControllerWithDate(const KQDate& date);
    std::shared_ptr<ActivityDayViewController> currentlyDisplayedDayViewController() const;
    void setShouldShareWhenDataLoads(bool share) { shouldShare_ = share; }
    bool shouldShareWhenDataLoads() const { return shouldShare_; }
    void shareImmediately();
    // How many share sheets were opened.
    size_t shareRequests() const { return shareRequests_; }
    void checkPendingViewControllerOnAppResume();

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    // Days page in portrait only.
    bool shouldAutorotate() const { return false; }
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    // The platform's portrait orientation.
    int64_t preferredInterfaceOrientationForPresentation() const { return 1; }

    std::shared_ptr<UXViewController> pageViewControllerViewControllerBeforeViewController(
        UXPageViewController& pageViewController, const std::shared_ptr<UXViewController>& viewController) override;
    std::shared_ptr<UXViewController> pageViewControllerViewControllerAfterViewController(
        UXPageViewController& pageViewController, const std::shared_ptr<UXViewController>& viewController) override;
    void pageViewControllerWillTransitionToViewControllers(UXPageViewController& pageViewController,
                                                           const std::vector<std::shared_ptr<UXViewController>>& pending) override;
    void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
        UXPageViewController& pageViewController, bool finished, const std::vector<std::shared_ptr<UXViewController>>& previous,
        bool completed) override;
    void _pageViewControllerDidFinishTransitions(UXPageViewController& pageViewController) override;

    const ActivityHistoryObjects& objects() const { return objects_; }
    const std::shared_ptr<UXPageViewController>& pageController() const { return pageController_; }
    const std::shared_ptr<ActivityDayViewController>& pendingDayViewController() const { return pending_; }
    bool isFlightsClimbedEnabled() const { return flightsClimbedEnabled_; }
    bool isScrollingBlocked() const;

protected:
    DayPagingViewController() = default;

private:
    void _setBackButtonToFormattedCurrentDate();
    void _dayPagingViewDateChanged(const KQNotification& notification);
    void _shareIfNeeded(const KQNotification& notification);
    void _checkFlightsClimbedCapability();
    void _disablePageController();
    void _enablePageController();
    void reportPageView(const KQDate& date);

    ActivityHistoryObjects objects_;
    std::shared_ptr<UXPageViewController> pageController_;
    bool flightsClimbedEnabled_ = false;
    bool shouldShare_ = false;
    std::shared_ptr<ActivityDayViewController> pending_;
    size_t shareRequests_ = 0;
    std::vector<KQObserverToken> observers_;
};
