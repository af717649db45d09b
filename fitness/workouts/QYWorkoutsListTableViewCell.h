#pragma once

// One workout of the workouts list: its icon (with the type's glyph over
// the goal ring for the health app's own watch workouts), the type or brand
// name wrapping over as many lines as it needs, the goal line under it, and
// the date with a chevron at the end. The row's height comes from the
// texts alone, before any row exists. Main thread.

#include <memory>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QYWorkoutsListTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYWorkoutsListTableViewCell, UXTableViewCell)

public:
    static constexpr const char* kReuseIdentifier = "WorkoutsTabCellReuseIdentifier";
    static constexpr double kTextColumnX = 85;
    static constexpr double kOuterMargin = 15;
    static constexpr double kDateGap = 6;
    static constexpr double kGoalOverlap = 6;
    static constexpr double kIconSide = 48;
    static constexpr double kBaseHeight = 86;
    static constexpr double kMeasuringHeight = 1000;

    static std::shared_ptr<QYWorkoutsListTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                      std::string reuseIdentifier);
    ~QYWorkoutsListTableViewCell() override;

    void prepareForReuse() override;
    void setWorkoutUseFullWidthSeparatorFormattingManager(XJWorkoutRef workout, bool useFullWidthSeparator,
                                                          std::shared_ptr<QYWorkoutFormattingManager> formattingManager);
    void setWorkout(XJWorkoutRef workout);
    const XJWorkoutRef& workout() const { return workout_; }
    void _configureWithCurrentWorkout();
    void layoutSubviews() override;
    void _transformFramesForRightToLeftLanguages();
    void _layoutSubviewsForLeftToRightLanguages();

    // The width the type text may take beside this date text.
    static double _workoutTypeWidthWithDateString(const UXAttributedStringRef& dateString);
    static double preferredHeightForWorkoutFormattingManager(const XJWorkout& workout,
                                                             const QYWorkoutFormattingManager& formattingManager);
    // The same from the two texts; the base height for a type text without a font of its own.
    static double _preferredHeightForTypeStringDateString(const UXAttributedStringRef& type, const UXAttributedStringRef& date);
    static UXImageRef _chevronImage();
    // Black row and content backgrounds, and the tinted chevron added to the content view.
    static std::shared_ptr<UXImageView> _installBlackRowWithChevron(UXTableViewCell& cell);

    const std::shared_ptr<UXLabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UXLabel>& workoutSummaryLabel() const { return workoutSummaryLabel_; }
    const std::shared_ptr<UXLabel>& workoutGoalLabel() const { return workoutGoalLabel_; }
    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }
    bool useFullWidthSeparator() const { return useFullWidthSeparator_; }
    const std::shared_ptr<UXImageView>& chevronImageView() const { return chevronImageView_; }
    const std::shared_ptr<UXImageView>& workoutIconImageView() const { return workoutIconImageView_; }
    // The type text's first baseline below the type label's top.
    double _summaryFirstBaseline() const { return summaryFirstBaseline_; }

protected:
    QYWorkoutsListTableViewCell() = default;
    void _initCell(UXTableViewCellStyle style, std::string reuseIdentifier);

private:
    std::shared_ptr<UXLabel> dateLabel_, workoutSummaryLabel_, workoutGoalLabel_;
    std::shared_ptr<UXView> separatorView_;
    bool useFullWidthSeparator_ = false;
    std::shared_ptr<UXImageView> chevronImageView_, workoutIconImageView_;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    XJWorkoutRef workout_;
    KQObserverToken unitsObserver_;
    double summaryFirstBaseline_ = 0;
};
