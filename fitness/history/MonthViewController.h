/*
 * Declares a controller that is delegate to both its child calendar and its own pan recognizer, so
 * months and days arrive through MonthScrollViewDelegate and touches through the gesture calls.
 * The factory fills the shared objects and the title label, while the calendar, the recognizer and
 * the palette are set only in viewDidLoad.
 */
#pragma once

// The history tab's root: owns the scrolling month calendar, keeps the bar's
// titles on the month looked at, turns a sideways pan into the transition
// percent that the calendar and the week strip animate together, and opens
// the day pager when a day is chosen. Main thread.

#include <cstdint>
#include <memory>

#include "fitness/history/DayPagingViewController.h"
#include "fitness/history/MonthScrollViewController.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXLabel.h"

class MonthViewController : public UXViewController, public UXGestureRecognizerDelegate, public MonthScrollViewDelegate {
    KQ_CLASS(MonthViewController, UXViewController)

public:
    static std::shared_ptr<MonthViewController> initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
        std::shared_ptr<KVUIModel> model, std::shared_ptr<FitnessDateCache> dateCache,
        std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider, std::shared_ptr<QYActivityChartDataCache> chartDataCache,
        std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager,
        std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider,
        std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory);
    ~MonthViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void dateSelected(const KQDate& date) override;
    void scrolledPastMonthWithDate(const KQDate& date) override;
    std::string _leftTitleStringForDate(const KQDate& date) const;
    void _updateBackButtonOnDateChange(const KQNotification& notification);
    void handleMonthsViewGesture(UXGestureRecognizer& recognizer);

    bool gestureRecognizerShouldBegin(const UXGestureRecognizer& recognizer) const override;
    bool gestureRecognizerShouldReceiveTouch(const UXGestureRecognizer&, const UXTouch&) const override { return true; }
    // Allowing simultaneous recognition does not let the calendar scroll during a sideways pan,
    // because viewDidLoad also makes the scroll view's own pan wait for this one to fail.
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(const UXGestureRecognizer&,
                                                                             const UXGestureRecognizer&) const override {
        return true;
    }

    const std::shared_ptr<MonthScrollViewController>& scrollVC() const { return scrollVC_; }
    void setScrollVC(std::shared_ptr<MonthScrollViewController> scrollVC) { scrollVC_ = std::move(scrollVC); }
    const ActivityHistoryObjects& objects() const { return objects_; }
    const std::shared_ptr<UXPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    const std::shared_ptr<PaletteViewController>& paletteVC() const { return paletteVC_; }
    const std::shared_ptr<UXLabel>& leftTitleLabel() const { return leftTitleLabel_; }
    int64_t currentMonth() const { return currentMonth_; }
    double panXPercent() const { return panXPercent_; }

protected:
    MonthViewController() = default;

private:
    // The calendar starts below the bars and the week palette, so its first week shows there.
    void _placeCalendarBelowTheBars();
    void setBackTitle(const KQDate& date);

    ActivityHistoryObjects objects_;
    std::shared_ptr<UXPanGestureRecognizer> pan_;
    // panXMax_ is the distance that counts as 1, panXStart_ the translation when the pan began,
    // and panXPercent_ the last fraction passed on, which stays after the pan ends until the next
    // one begins. The fraction is signed and not clamped: with panXMax_ at 130, moving 195 points
    // left gives -1.5.
    double panXMax_ = 0, panXStart_ = 0, panXPercent_ = 0;
    // Null when the navigation controller is not of the class that carries a palette.
    std::shared_ptr<PaletteViewController> paletteVC_;
    // Month number last put in the left title by scrolledPastMonthWithDate. It starts at 0, which
    // matches no month, so the first report gets through.
    int64_t currentMonth_ = 0;
    std::shared_ptr<UXLabel> leftTitleLabel_;
    std::shared_ptr<MonthScrollViewController> scrollVC_;
    KQObserverToken dateObserver_;
};
