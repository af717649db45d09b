#pragma once

// The day screen's plain cells: the platter base with its one-pixel top
// divider, the workouts title, the workout rows with their description
// values, and the steps and distance cell. Laid out by hand and measured by
// sizeThatFits with the screen's size. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "platform/core/KQDate.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class PlatterTableViewCell : public UXTableViewCell {
    KQ_CLASS(PlatterTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<PlatterTableViewCell> init();
    void layoutSubviews() override;
    const std::shared_ptr<UXView>& topDivider() const { return topDivider_; }

protected:
    PlatterTableViewCell() = default;
    void _initPlatter();

private:
    std::shared_ptr<UXView> topDivider_;
};

// The day's three rings under its date; keeps the day's completion values so
// the rings can be emptied and filled again without asking the store.
class ActivityThreeRingCell : public PlatterTableViewCell {
    KQ_CLASS(ActivityThreeRingCell, PlatterTableViewCell)

public:
    static std::shared_ptr<ActivityThreeRingCell> initWithDate(KQDate date);
    ~ActivityThreeRingCell() override;
    // A positive delay fills the rings animated that many seconds later, else at once.
    void setActivitySummaryDataWithDelay(const XJActivitySummaryRef& summary, double delay);
    void setRingsToCurrentValuesAnimated(bool animated);
    // Empties the rings; the values stay for the next fill.
    void setRingsToZero();
    void updateDateTitleTextWithCurrentDate();
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    void _todayChanged(const KQNotification& notification);

    const KQDate& date() const { return date_; }
    double energyPercentage() const { return energyPercentage_; }
    double briskPercentage() const { return briskPercentage_; }
    double activeHoursPercentage() const { return activeHoursPercentage_; }
    const std::shared_ptr<UXLabel>& dateLabel() const { return dateLabel_; }
    const XJRingsViewRef& ringsView() const { return ringsView_; }

protected:
    ActivityThreeRingCell() = default;

private:
    KQDate date_;
    double energyPercentage_ = 0, briskPercentage_ = 0, activeHoursPercentage_ = 0;
    std::shared_ptr<UXLabel> dateLabel_;
    XJRingsViewRef ringsView_;
    KQObserverToken dayObserver_;
};

class WorkoutTitleCell : public PlatterTableViewCell {
    KQ_CLASS(WorkoutTitleCell, PlatterTableViewCell)

public:
    static std::shared_ptr<WorkoutTitleCell> init();
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    const std::shared_ptr<UXLabel>& title() const { return title_; }

protected:
    WorkoutTitleCell() = default;

private:
    std::shared_ptr<UXLabel> title_;
};

// A workout's description for the day screen, computed once when made.
class WorkoutDetailRowValues : public KQObject {
    KQ_CLASS(WorkoutDetailRowValues, KQObject)

public:
    static std::shared_ptr<WorkoutDetailRowValues> initWithWorkoutFormattingManager(
        XJWorkoutRef workout, std::shared_ptr<QYWorkoutFormattingManager> formattingManager);
    UXAttributedStringRef formattedWorkoutDescriptionString() const;
    const UXAttributedStringRef& text() const { return text_; }
    const XJWorkoutRef& workout() const { return workout_; }
    const std::shared_ptr<QYWorkoutFormattingManager>& formattingManager() const { return formattingManager_; }

protected:
    WorkoutDetailRowValues() = default;

private:
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    UXAttributedStringRef text_;
    XJWorkoutRef workout_;
};
using WorkoutDetailRowValuesRef = std::shared_ptr<WorkoutDetailRowValues>;

class WorkoutDetailRowCell : public UXTableViewCell {
    KQ_CLASS(WorkoutDetailRowCell, UXTableViewCell)

public:
    static std::shared_ptr<WorkoutDetailRowCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                              std::string reuseIdentifier);
    // The text at once; the icon when its fetch completes.
    void setData(const WorkoutDetailRowValuesRef& data);
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    double _textLabelWidth() const;
    const std::shared_ptr<UXView>& bottomBorder() const { return bottomBorder_; }
    void setBottomBorder(std::shared_ptr<UXView> border) { bottomBorder_ = std::move(border); }
    const std::shared_ptr<UXImageView>& ringImageView() const { return ringImageView_; }

protected:
    WorkoutDetailRowCell() = default;

private:
    std::shared_ptr<UXImageView> ringImageView_;
    std::shared_ptr<UXView> bottomBorder_;
};

class StepsDistanceCell : public PlatterTableViewCell {
    KQ_CLASS(StepsDistanceCell, PlatterTableViewCell)

public:
    static std::shared_ptr<StepsDistanceCell> initWithDate(KQDate date);
    void setStepCount(XJQuantityRef count);
    void setPushCount(XJQuantityRef count);
    void setDistanceFormattingManager(const XJQuantityRef& distance, const KVUIFormattingManager& formattingManager);
    void setFlightsClimbed(const XJQuantityRef& count);
    // Only a real change switches between steps with distance and pushes alone.
    void setIsWheelchairUser(bool wheelchairUser);
    // Once on, flights stay on.
    void setIsFlightsClimbedEnabled(bool enabled);
    bool isWheelchairUser() const { return isWheelchairUser_; }
    bool isFlightsClimbedEnabled() const { return isFlightsClimbedEnabled_; }
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;
    // One for every cell of the process.
    static const std::shared_ptr<KQNumberFormatter>& _countNumberFormatter();

    const KQDate& date() const { return date_; }
    const std::shared_ptr<UXLabel>& stepsTitle() const { return stepsTitle_; }
    const std::shared_ptr<UXLabel>& stepsValue() const { return stepsValue_; }
    const std::shared_ptr<UXLabel>& distanceTitle() const { return distanceTitle_; }
    const std::shared_ptr<UXLabel>& distanceValue() const { return distanceValue_; }
    // None until flights are enabled.
    const std::shared_ptr<UXLabel>& flightsTitle() const { return flightsTitle_; }
    const std::shared_ptr<UXLabel>& flightsValue() const { return flightsValue_; }
    const std::shared_ptr<UXView>& separator() const { return separator_; }

protected:
    StepsDistanceCell() = default;

private:
    void _setupSubviews();
    void _setupFlightsViews();
    void _setStepOrPushCount(const XJQuantityRef& count);

    std::shared_ptr<UXLabel> stepsTitle_, stepsValue_, distanceTitle_, distanceValue_, flightsTitle_, flightsValue_;
    KQDate date_;
    std::shared_ptr<UXView> separator_;
    XJQuantityRef stepCount_, pushCount_;
    bool isWheelchairUser_ = false;
    bool isFlightsClimbedEnabled_ = false;
};
