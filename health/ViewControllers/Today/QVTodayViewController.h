#pragma once

// The Today tab: a navigation stack of the month overview and, above it, a
// paging container that always holds three day pages (the shown day and its
// neighbours, swapped in right-to-left calendars so left and right stay
// screen positions), with the palette of weekday letters, week strip and
// date line under the bar. It keeps the date of the pages, the strip, the
// label and the month view in step, opens a display type's page for a
// chosen row, animates the switch between month view and day pages itself,
// answers a re-tap of its tab icon, and records and restores its user-activity
// breadcrumbs. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/Calendar/QVTodayMonthViewController.h"
#include "health/ViewControllers/Calendar/QVTodayPaletteView.h"
#include "health/ViewControllers/Today/QVTodayDayViewController.h"
#include "health/ViewControllers/Today/QVTodayMonthViewControllerDelegate.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJProfileBarButtonItem.h"
#include "platform/kits/healthinterface/XJTabBarTapObserver.h"
#include "platform/ui/UXInterfaceOrientationMask.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXViewControllerTransitioning.h"

class QVProfile;
class QVTodayDayPageViewController;

// The breadcrumb key of a display type's page opened from a row.
inline constexpr const char QVActivityTransitionToDisplayTypeKey[] = "kActivityTransitionToDisplayTypeKey";

class QVTodayDayPageViewControllerDelegate : public UXPageViewControllerDelegate {
public:
    virtual void dayPageViewControllerViewWillAppear(QVTodayDayPageViewController& container, bool animated) = 0;
    virtual void dayPageViewControllerViewWillDisappear(QVTodayDayPageViewController& container, bool animated) = 0;
    virtual void dayPageViewControllerViewDidAppear(QVTodayDayPageViewController& container, bool animated) = 0;
};

// The horizontally paging container of day pages; it tells its delegate of its appearance.
class QVTodayDayPageViewController : public UXPageViewController {
    KQ_CLASS(QVTodayDayPageViewController, UXPageViewController)

public:
    static std::shared_ptr<QVTodayDayPageViewController> init();
    std::shared_ptr<QVTodayDayPageViewControllerDelegate> dayPageDelegate() const {
        return std::dynamic_pointer_cast<QVTodayDayPageViewControllerDelegate>(delegate());
    }
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // In a health navigation controller the right item is its profile button; elsewhere a profile button is removed.
    void willMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) override;

protected:
    QVTodayDayPageViewController() = default;
};

class QVTodayViewController : public XJViewController,
                              public QVTodayDayPageViewControllerDelegate,
                              public UXPageViewControllerDataSource,
                              public QVTodayDayViewControllerDelegate,
                              public QVTodayMonthViewControllerDelegate,
                              public QVTodayPaletteScrollViewDelegate,
                              public UXNavigationControllerDelegate,
                              public UXViewControllerAnimatedTransitioning,
                              public XJTabBarTapObserver,
                              public UXInterfaceOrientationSource,
                              public UXNavigationControllerOrientationDelegate,
                              public QVUserActivityResponder {
    KQ_CLASS(QVTodayViewController, XJViewController)

public:
    static std::shared_ptr<QVTodayViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    // Raises "The -%@ method is not available on %@": the tab needs its profile.
    static std::shared_ptr<QVTodayViewController> initWithLayoutNameBundle();
    ~QVTodayViewController() override;

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    std::shared_ptr<XJProfileBarButtonItem> commonProfileBarButtonItem() const { return XJCommonProfileBarButtonItem(*navigationController_); }
    const std::shared_ptr<XJNavigationController>& todayNavigationController() const { return navigationController_; }
    const std::shared_ptr<QVTodayMonthViewController>& monthViewController() const { return monthViewController_; }
    const std::shared_ptr<QVTodayDayPageViewController>& dayPageViewController() const { return dayPageViewController_; }
    const std::shared_ptr<UXNavigationBarPalette>& containingPalette() const { return containingPalette_; }
    const std::shared_ptr<QVTodayPaletteView>& paletteView() const { return paletteView_; }
    bool pushingDetailViewController() const { return pushingDetailViewController_; }
    bool isRTL() const { return isRTL_; }
    const std::shared_ptr<QVTodayDayViewController>& leftDayViewController() const { return left_; }
    const std::shared_ptr<QVTodayDayViewController>& currentDayViewController() const { return current_; }
    const std::shared_ptr<QVTodayDayViewController>& rightDayViewController() const { return right_; }
    void setLeftDayViewController(std::shared_ptr<QVTodayDayViewController> page) { left_ = std::move(page); }
    void setCurrentDayViewController(std::shared_ptr<QVTodayDayViewController> page) { current_ = std::move(page); }
    void setRightDayViewController(std::shared_ptr<QVTodayDayViewController> page) { right_ = std::move(page); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override;

    void resetToCurrentDateViewController(bool animated);
    // The internal performance test: the harness's scroll test on the current day page's table.
    void testCurrentDayScrollPerformanceWithNameIterationDelta(const std::string& name, int64_t iterations, int64_t delta);
    void didTapTabBarIcon() override;
    void _applicationWillEnterForeground();
    void _showDateAnimateLabelAnimateMonthViewControllerAnimateDayViewControllers(const KQDate& date, bool animateLabel,
                                                                                  bool animateMonthViewController,
                                                                                  bool animateDayViewControllers);
    void _loadDayViewControllersForDateAnimated(const KQDate& date, bool animated);
    void _updateDateLabelTextWithDateAnimated(const KQDate& date, bool animated);
    static std::shared_ptr<UXBarButtonItem> _backButtonForDate(const KQDate& date);
    static std::string _dateLabelTextForDate(const KQDate& date);

    // ---- paging
    std::shared_ptr<UXViewController> pageViewControllerViewControllerBeforeViewController(
        UXPageViewController&, const std::shared_ptr<UXViewController>& viewController) override;
    std::shared_ptr<UXViewController> pageViewControllerViewControllerAfterViewController(
        UXPageViewController&, const std::shared_ptr<UXViewController>& viewController) override;
    void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
        UXPageViewController&, bool finished, const std::vector<std::shared_ptr<UXViewController>>& previous, bool completed) override;
    void dayPageViewControllerViewWillAppear(QVTodayDayPageViewController&, bool animated) override;
    void dayPageViewControllerViewWillDisappear(QVTodayDayPageViewController&, bool animated) override;
    void dayPageViewControllerViewDidAppear(QVTodayDayPageViewController&, bool animated) override;

    // ---- day pages, month view, week strip
    void dayViewControllerDidSelectDisplayType(QVTodayDayViewController&, const XJDisplayTypeRef& displayType) override;
    void monthViewControllerDidSelectDate(UXViewController&, const KQDate& date) override;
    void didTapBackButtonForMonthViewController(UXViewController&) override;
    void todayPaletteScrollViewDidSelectDate(QVTodayPaletteScrollView&, const KQDate& date) override;
    void scrollViewDidEndDecelerating(UXView& scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(UXView& scrollView, bool decelerate) override;

    // ---- navigation and the month-view transition
    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController&, UXNavigationControllerOperation, const std::shared_ptr<UXViewController>& from,
        const std::shared_ptr<UXViewController>& to) override;
    bool _navigationControllerShouldUseBuiltinInteractionController(UXNavigationController&) override;
    // Portrait, unless the generic display-type page is on top: then its answer.
    UXInterfaceOrientationMask navigationControllerSupportedInterfaceOrientations(UXNavigationController& navigationController) const override;
    double transitionDuration(const UXTransitionContextRef&) override { return 0.3; }
    void animateTransition(const UXTransitionContextRef& context) override;

    // ---- user activity
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;

protected:
    QVTodayViewController() = default;

private:
    std::shared_ptr<QVTodayDayViewController> _makeDayPage(const KQDate& date);
    void _loadTodayViewOnly();
    void _updateNavigationBackButtonWithDate(const KQDate& date);
    void _updateActivityForViewDidAppear();
    void _addActivityForDisplayTypeNewResponder(const XJDisplayTypeRef& displayType, const std::shared_ptr<UXViewController>& page);
    void _pushDayPagesIfNotOnStack(bool animated);
    std::shared_ptr<QVTodayViewController> _self();
    void _applyLateDates();

    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<XJNavigationController> navigationController_;
    std::shared_ptr<QVTodayMonthViewController> monthViewController_;
    std::shared_ptr<QVTodayDayPageViewController> dayPageViewController_;
    std::shared_ptr<UXNavigationBarPalette> containingPalette_;
    std::shared_ptr<QVTodayPaletteView> paletteView_;
    bool pushingDetailViewController_ = false;
    bool isRTL_ = false;
    std::shared_ptr<QVTodayDayViewController> left_, current_, right_;
    KQObserverToken foregroundObserver_;
    // The neighbours of the last move still to be re-dated when its slide ends.
    using LateDates = std::vector<std::pair<std::shared_ptr<QVTodayDayViewController>, KQDate>>;
    LateDates lateDates_;
    uint64_t moveCount_ = 0;
};
