#pragma once

// One week of the history tab's month calendar: seven day cells with the
// day number, a workout dot and today's circle, the month title over the
// month's first day, room for a ring group under each line of dates, the
// week's move goal with its change against the week before left of the row,
// and the minimised layout the tab's horizontal pan blends in. Future days
// take no touches. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"

// The gradient dot of a day with a workout. Its image is drawn once per
// size and shared by every dot.
class MonthWorkoutIndicator : public UXLayer {
    KQ_CLASS(MonthWorkoutIndicator, UXLayer)

public:
    static std::shared_ptr<MonthWorkoutIndicator> init();
    bool hasWorkout() const { return hasWorkout_; }
    void setHasWorkout(bool hasWorkout);
    // The background takes the bounds and the dot image of their size.
    void layoutSublayers();
    const std::shared_ptr<UXLayer>& backgroundLayer() const { return backgroundLayer_; }

    static UXImageRef filledWorkoutCircleWithSize(GRSize size);
    static std::shared_ptr<const KVUIMetricColors> fitnessColors();
    // How many dot images were drawn so far (one per new size).
    static int64_t _drawnImageCount();

protected:
    MonthWorkoutIndicator() = default;

private:
    std::shared_ptr<UXLayer> backgroundLayer_;
    bool hasWorkout_ = false;
};

class MonthDayCellLayer : public XJCalendarDayCell {
    KQ_CLASS(MonthDayCellLayer, XJCalendarDayCell)

public:
    static std::shared_ptr<MonthDayCellLayer> initWithDateCache(std::shared_ptr<XJDateCache> dateCache);

    void updateWithDate(const KQDate& date, int64_t dayOfMonth) override;
    void setHasWorkout(bool hasWorkout);
    bool hasWorkout() const { return hasWorkout_; }
    // The circle only for today: the energy colour; others dark grey (seen only while pressed).
    void setupCircleBackground();
    // A day other than today shows its circle while pressed.
    void pressToTransition(bool pressed) override;
    // The frame between full (0) and narrow (1); the dot beside it.
    void setPercentMinimized(double percent);

    bool isFutureDay() const { return isFutureDay_; }
    void setIsFutureDay(bool future) { isFutureDay_ = future; }
    const GRRect& fullFrame() const { return fullFrame_; }
    void setFullFrame(GRRect frame) { fullFrame_ = frame; }
    const GRRect& narrowFrame() const { return narrowFrame_; }
    void setNarrowFrame(GRRect frame) { narrowFrame_ = frame; }
    const std::shared_ptr<MonthWorkoutIndicator>& workoutIndicator() const { return workoutIndicator_; }

protected:
    MonthDayCellLayer() = default;

private:
    std::shared_ptr<MonthWorkoutIndicator> workoutIndicator_;
    int64_t dayOfMonth_ = 0;
    bool isFutureDay_ = false;
    bool hasWorkout_ = false;
    GRRect fullFrame_, narrowFrame_;
};

// The month's name over its first day: bold 22, white, centred, hidden until the row shows it.
class _FitnessMonthTitleLabel : public UXLabel, public XJCalendarMonthTitleFormatting {
    KQ_CLASS(_FitnessMonthTitleLabel, UXLabel)

public:
    static std::shared_ptr<_FitnessMonthTitleLabel> init();
    void setDate(const KQDate& date) override;

protected:
    _FitnessMonthTitleLabel() = default;
};

class MonthWeekView : public XJCalendarWeekView {
    KQ_CLASS(MonthWeekView, XJCalendarWeekView)

public:
    static std::shared_ptr<MonthWeekView> initWithDateCache(std::shared_ptr<XJDateCache> dateCache);

    CellFactory cellClass() const override;
    MonthTitleFactory monthTitleClass() const override;
    bool supportsRTL() const override { return false; }

    // Either goal may be missing.
    void setEnergyGoalPreviousEnergyGoalFormattingManager(const std::shared_ptr<const XJQuantity>& goal,
                                                          const std::shared_ptr<const XJQuantity>& previousGoal,
                                                          const KVUIFormattingManager& formattingManager);
    // Just below the day's date, where the month calendar puts the day's ring group.
    double heightForCellAtIndexOneTime(int64_t index, bool oneTime) const;
    double _yValueForCellAtIndex(int64_t index) const;
    void setMonthWeekStart(const KQDate& date) override;
    void layoutSubviews() override;
    // Blends in the minimised layout; a final call lets the next layout restore the normal one.
    void animateWeekFinal(double percent, bool final);
    void pressedOnCalendarDayCellDown(int64_t day, XJCalendarDayCell& cell, bool down) override;
    void selectedCalendarDay(XJCalendarDayCell& cell) override;
    void setHasWorkoutOnDayIndex(bool hasWorkout, int64_t index);

    const std::vector<int64_t>& summaryIndexes() const { return summaryIndexes_; }
    void setSummaryIndexes(std::vector<int64_t> indexes) { summaryIndexes_ = std::move(indexes); }
    int64_t lastWeekCacheIndex() const { return lastWeekCacheIndex_; }
    void setLastWeekCacheIndex(int64_t index) { lastWeekCacheIndex_ = index; }
    bool isAnimating() const { return animating_; }

    const std::shared_ptr<UXLabel>& goalTextLabel() const { return goalTextLabel_; }
    const std::shared_ptr<UXLabel>& goalPercentChangeTextLabel() const { return goalPercentChangeTextLabel_; }
    const std::shared_ptr<UXLayer>& topBorderLineOnDrag() const { return topBorderLineOnDrag_; }

    // The week-over-week change as the row writes it: rounded away from zero to a whole percent.
    static std::string _roundedPercentString(double change);

protected:
    MonthWeekView() = default;

private:
    std::shared_ptr<MonthDayCellLayer> cellAt(int64_t index) const;

    std::shared_ptr<UXLabel> goalTextLabel_, goalPercentChangeTextLabel_;
    std::shared_ptr<UXLayer> topBorderLineOnDrag_;
    bool animating_ = false;
    std::vector<int64_t> summaryIndexes_;
    int64_t lastWeekCacheIndex_ = 0;
};
