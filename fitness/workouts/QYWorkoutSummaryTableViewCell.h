#pragma once

// One month of the workouts tab's summary: the month's name over lines of
// count, duration, active energy and, for the distance types, distance and
// pace or speed, each line a title with a total and an average column on
// the workout tab stops. Units changes re-render the row in place. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitness/workout-model/QYWorkoutTypeKey.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

// One line of a summary row: title, total and average on the tab stops.
class _QYWorkoutSummaryTabbedLabelContainer : public UXView {
    KQ_CLASS(_QYWorkoutSummaryTabbedLabelContainer, UXView)

public:
    static std::shared_ptr<_QYWorkoutSummaryTabbedLabelContainer> initWithFrame(GRRect frame);

    // Title and average keep white and their colour: only total and average take it.
    void setTextColor(UXColorRef color);
    const UXColorRef& textColor() const { return textColor_; }
    // Each stores the text and aligns its label natural, or centred when empty or none.
    void setTitleText(std::optional<std::string> text);
    void setTotalText(std::optional<std::string> text);
    void setAverageText(std::optional<std::string> text);
    const std::optional<std::string>& titleText() const { return titleText_; }
    const std::optional<std::string>& totalText() const { return totalText_; }
    const std::optional<std::string>& averageText() const { return averageText_; }
    // The same text in all three labels; stored texts and alignments stay. Clears a line.
    void setText(std::optional<std::string> text);

    void layoutSubviews() override;
    GRSize intrinsicContentSize() const;
    GRSize sizeThatFits(GRSize size) const override;
    double _firstBaselineOffsetFromTop() const;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& totalLabel() const { return totalLabel_; }
    const std::shared_ptr<UXLabel>& averageLabel() const { return averageLabel_; }

protected:
    _QYWorkoutSummaryTabbedLabelContainer() = default;

private:
    std::shared_ptr<UXLabel> titleLabel_, totalLabel_, averageLabel_;
    std::optional<std::string> titleText_, totalText_, averageText_;
    UXColorRef textColor_;
};

class QYWorkoutSummaryTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYWorkoutSummaryTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QYWorkoutSummaryTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                        std::string reuseIdentifier);
    ~QYWorkoutSummaryTableViewCell() override;

    // 168 for running, walking, hiking and outdoor cycling; 124 for every other key, the empty key and none.
    static double heightForWorkoutActivityTypeKey(const QYWorkoutTypeKeyRef& key);
    static UXImageRef _chevronImage();

    void setWorkoutStatisticsActivityTypeKeyIsLastCellInSectionFormattingManager(
        std::shared_ptr<const KVUIWorkoutStatistics> statistics, QYWorkoutTypeKeyRef key, bool isLastCellInSection,
        std::shared_ptr<KVUIFormattingManager> formattingManager);
    void prepareForReuse() override;
    // Month label, then the count, active energy, duration, distance and pace lines.
    std::vector<std::shared_ptr<UXView>> stackedLabels() const;
    void _updateUI();
    void layoutSubviews() override;
    void _layoutLabels();

    const std::shared_ptr<const KVUIWorkoutStatistics>& workoutStatistics() const { return workoutStatistics_; }
    void setWorkoutStatistics(std::shared_ptr<const KVUIWorkoutStatistics> statistics) { workoutStatistics_ = std::move(statistics); }
    const QYWorkoutTypeKeyRef& activityTypeKey() const { return activityTypeKey_; }
    void setActivityTypeKey(QYWorkoutTypeKeyRef key) { activityTypeKey_ = std::move(key); }
    const std::shared_ptr<KVUIFormattingManager>& formattingManager() const { return formattingManager_; }
    void setFormattingManager(std::shared_ptr<KVUIFormattingManager> formatting) { formattingManager_ = std::move(formatting); }
    bool isLastCellInSection() const { return isLastCellInSection_; }

    const std::shared_ptr<UXLabel>& monthLabel() const { return monthLabel_; }
    const std::shared_ptr<UXImageView>& chevronImageView() const { return chevronImageView_; }
    const std::shared_ptr<_QYWorkoutSummaryTabbedLabelContainer>& numberOfWorkoutsLabel() const { return numberOfWorkoutsLabel_; }
    const std::shared_ptr<_QYWorkoutSummaryTabbedLabelContainer>& activeEnergyLabel() const { return activeEnergyLabel_; }
    const std::shared_ptr<_QYWorkoutSummaryTabbedLabelContainer>& durationLabel() const { return durationLabel_; }
    const std::shared_ptr<_QYWorkoutSummaryTabbedLabelContainer>& distanceLabel() const { return distanceLabel_; }
    const std::shared_ptr<_QYWorkoutSummaryTabbedLabelContainer>& paceLabel() const { return paceLabel_; }
    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }

protected:
    QYWorkoutSummaryTableViewCell() = default;
    void _initCell(UXTableViewCellStyle style, std::string reuseIdentifier);

private:
    std::shared_ptr<UXLabel> monthLabel_;
    std::shared_ptr<UXImageView> chevronImageView_;
    std::shared_ptr<_QYWorkoutSummaryTabbedLabelContainer> numberOfWorkoutsLabel_, activeEnergyLabel_, durationLabel_, distanceLabel_,
        paceLabel_;
    std::shared_ptr<UXView> separatorView_;
    bool isLastCellInSection_ = false;
    std::shared_ptr<const KVUIWorkoutStatistics> workoutStatistics_;
    std::shared_ptr<KVUIFormattingManager> formattingManager_;
    QYWorkoutTypeKeyRef activityTypeKey_;
    KQObserverToken unitsObserver_;
};
