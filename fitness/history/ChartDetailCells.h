/*
 * Declares a base cell that owns the views, their layout and the page dots, and three subclasses
 * that add a typed chart and turn health quantities into texts. Instances come from the static
 * factories, as the constructors are protected and set-up needs a shared owner. After that,
 * callers push values in through the setters, in any order, and the cell places them on the next
 * layout pass. The subclasses reach the base's private views through its public setters and
 * accessors.
 */
#pragma once

// The day screen's Move, Exercise and Stand cells: title, goal line, a
// one-ring icon and two pages, the day's chart and three key and value rows.
// The Move cell counts the day's resting energy up live for today. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitness/history/ActivityCharts.h"
#include "fitness/history/ActivityDayViewCells.h"
#include "fitness/history/ChartDetailCellParts.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewDelegate.h"

// Holds what the three cells share and knows nothing of energy, minutes or hours: subclasses hand
// it finished texts, a fraction and a chart. It is its own scroll view's delegate, which is how
// the page dots follow a swipe.
class ChartDetailCell : public PlatterTableViewCell, public UXScrollViewDelegate {
    KQ_CLASS(ChartDetailCell, PlatterTableViewCell)

public:
    // Rows created for each cell, not rows shown; setTitleInitialKeys hides those without a key.
    static constexpr size_t kRowCount = 3;
    // Also the height shared out among the rows and the distance used to place the page dots, so a
    // change here moves all three.
    static constexpr double kChartHeight = 132;

    ~ChartDetailCell() override;
    // Called once by _initWithDate; a second call would overwrite the token and leave the first
    // registration without one to remove it by.
    void addNotificationObservers();
    void setupSubviews();
    // Expects setupSubviews to have run, since the chart goes into the scroll view.
    void addChart(std::shared_ptr<UXView> chart);
    void addChartLabelWithUnit(const std::string& unit);
    // [top colour, bottom colour] of the ring; the glyph takes the key colour.
    void addIconImage(const std::vector<UXColorRef>& colors, const std::string& imageName);
    // Takes effect without animation, and does nothing before addIconImage has made the ring.
    void setPercentageOfRingIcon(double fraction);
    // Colours the title and the current page dot, and is read by addIconImage for the glyph.
    void setKeyColor(UXColorRef color);
    // Rows past the keys are hidden; the others show their key and "-".
    void setTitleInitialKeys(const std::string& title, const std::vector<std::string>& keys);
    void setTitleForValueRow(const std::string& title, size_t row);
    void setSubtitle(UXAttributedStringRef subtitle);
    void setValueTextForRow(UXAttributedStringRef text, size_t row);
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    void scrollViewDidEndDecelerating(UXView& scrollView) override;
    void appWillEnterForeground(const KQNotification& notification);
    void _scrollToFirstPage();
    void _updatePageControl();

    const std::shared_ptr<UXLabel>& title() const { return title_; }
    const std::shared_ptr<UXLabel>& value() const { return value_; }
    const std::vector<std::shared_ptr<_PairedLabels>>& rowLabels() const { return rowLabels_; }
    const std::shared_ptr<UXImageView>& imageView() const { return imageView_; }
    const XJRingsViewRef& ringIconView() const { return ringIconView_; }
    const std::shared_ptr<UXScrollView>& scrollview() const { return scrollview_; }
    const UXColorRef& keyColor() const { return keyColor_; }
    const std::shared_ptr<UXPageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<UXView>& chart() const { return chart_; }
    const KQDate& date() const { return date_; }
    const std::shared_ptr<UXLabel>& chartLabel() const { return chartLabel_; }

protected:
    ChartDetailCell() = default;
    // Second half of construction: a factory calls it once the object has a shared owner, and
    // before any setter that touches a label.
    void _initWithDate(KQDate date);
    // "%@%@" of the largest value and the unit, when there is a largest value.
    void _showChartMaximum(double maximum, const KVUIFormattingManager& formattingManager, const std::string& unit);

private:
    std::shared_ptr<UXLabel> title_, value_;
    std::vector<std::shared_ptr<_PairedLabels>> rowLabels_;
    std::shared_ptr<UXImageView> imageView_;
    XJRingsViewRef ringIconView_;
    std::shared_ptr<UXScrollView> scrollview_;
    // Set at creation and cleared by the first layout pass, which is the first time the page width
    // is known.
    bool shouldScrollToFirstPage_ = false;
    UXColorRef keyColor_;
    std::shared_ptr<UXPageControl> pageControl_;
    // The same object as the subclass's chart_, seen as a plain view for layout.
    std::shared_ptr<UXView> chart_;
    KQDate date_;
    std::shared_ptr<UXLabel> chartLabel_;
    KQObserverToken foregroundObserver_;
};

// Adds live counting to the base. While bmrTimer_ is set, each tick raises basalEnergy_ by one
// kilocalorie and the total row is written again.
class MoveChartDetailCell : public ChartDetailCell {
    KQ_CLASS(MoveChartDetailCell, ChartDetailCell)

public:
    static std::shared_ptr<MoveChartDetailCell> initWithDateFormattingManager(KQDate date,
                                                                              std::shared_ptr<KVUIFormattingManager> formattingManager);
    ~MoveChartDetailCell() override;
    void _significantTimeChange(const KQNotification& notification);
    void setActiveEnergyGoalEnergyPercent(XJQuantityRef energy, const XJQuantityRef& goal, double percent);
    // Today ticks one kilocalorie per 1 / rate seconds; another day gets rate x its length.
    void setBmrkCalPerSecond(std::optional<double> rate);
    std::optional<double> bmrkCalPerSecond() const { return bmrkCalPerSecond_; }
    void _createTimerAndSetBasalEnergyIfToday();
    void onTick(const KQTimerRef& timer);
    // Stores the value and refreshes the total at once, with or without active energy.
    void setBasalEnergy(XJQuantityRef energy);
    // Can be called when no timer is running, so the destructor and the setters need no check.
    void invalidateBMRTimer();
    void _updateTotalEnergy();
    void setChartDataWorkouts(const QYQuantityInfoArray& data, const QYWorkoutInfoArray& workouts);

    const XJQuantityRef& activeEnergy() const { return activeEnergy_; }
    const XJQuantityRef& basalEnergy() const { return basalEnergy_; }
    const KQTimerRef& bmrTimer() const { return bmrTimer_; }
    const std::shared_ptr<ActivityQuantityChart>& quantityChart() const { return chart_; }

protected:
    MoveChartDetailCell() = default;

private:
    // Null until first set. A null basalEnergy_ keeps active energy from being shown as the total.
    XJQuantityRef activeEnergy_, basalEnergy_;
    std::shared_ptr<ActivityQuantityChart> chart_;
    // Non-null while the cell counts for today; replace it only after invalidateBMRTimer.
    KQTimerRef bmrTimer_;
    // Needed for the whole life of the cell, as the energy setters read units and texts from it.
    std::shared_ptr<KVUIFormattingManager> formattingManager_;
    // Kept so that counting can start again after a clock or day change without a new call from
    // outside.
    std::optional<double> bmrkCalPerSecond_;
    KQObserverToken timeChangeObserver_;
};

// Rounds minutes to whole numbers and, unlike the move cell, keeps no quantities: each setter
// writes straight to its row.
class ExerciseChartDetailCell : public ChartDetailCell {
    KQ_CLASS(ExerciseChartDetailCell, ChartDetailCell)

public:
    static std::shared_ptr<ExerciseChartDetailCell> initWithDateFormattingManager(
        KQDate date, const std::shared_ptr<KVUIFormattingManager>& formattingManager);
    void setBriskMinutesGoalPercent(const XJQuantityRef& minutes, const XJQuantityRef& goal, double percent);
    void setActiveMinutes(int64_t minutes);
    void setChartDataWorkoutsFormattingManager(const QYQuantityInfoArray& data, const QYWorkoutInfoArray& workouts,
                                               const KVUIFormattingManager& formattingManager);
    const std::shared_ptr<ActivityQuantityChart>& quantityChart() const { return chart_; }

protected:
    ExerciseChartDetailCell() = default;

private:
    std::shared_ptr<ActivityQuantityChart> chart_;
};

// Shows hours against a goal and has no scale label. It widens its chart after the base layout
// when reading left to right.
class StandChartDetailCell : public ChartDetailCell {
    KQ_CLASS(StandChartDetailCell, ChartDetailCell)

public:
    static std::shared_ptr<StandChartDetailCell> initWithDateWheelchairUserFormattingManager(
        KQDate date, bool wheelchairUser, const std::shared_ptr<KVUIFormattingManager>& formattingManager);
    static std::shared_ptr<StandChartDetailCell> initWithDateFormattingManager(
        KQDate date, const std::shared_ptr<KVUIFormattingManager>& formattingManager);
    // Title and first key follow; both values go back to "-".
    void setWheelchairUser(bool wheelchairUser);
    void setActiveGoalPercent(const XJQuantityRef& hours, const XJQuantityRef& goal, double percent);
    void setTotalIdleHoursChartData(double idleHours, const QYStandHourInfoArray& samples);
    void layoutSubviews() override;
    const std::shared_ptr<ActivityActiveHoursChart>& activeHoursChart() const { return chart_; }

protected:
    StandChartDetailCell() = default;

private:
    // Hides the base's private pointer of the same name and gives access to updateWithActiveHours.
    std::shared_ptr<ActivityActiveHoursChart> chart_;
};
