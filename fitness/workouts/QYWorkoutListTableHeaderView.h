#pragma once

// A month's header in the workouts list (the month and year, its workout
// count at the right) or, in the year form of the month summaries, the
// year with the totals and averages column titles on the rows' tab stops.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXVisualEffectView.h"

class QYWorkoutListTableHeaderView : public UXTableViewHeaderFooterView {
    KQ_CLASS(QYWorkoutListTableHeaderView, UXTableViewHeaderFooterView)

public:
    static constexpr const char* kReuseIdentifier = "WorkoutsTabHeaderReuseIdentifier";
    static constexpr int64_t kMonthType = 0;
    static constexpr int64_t kYearType = 1;

    static std::shared_ptr<QYWorkoutListTableHeaderView> initWithReuseIdentifier(std::string reuseIdentifier);
    static std::shared_ptr<QYWorkoutListTableHeaderView> initWithFrame(GRRect frame);
    static double preferredHeight() { return 44; }
    static const std::shared_ptr<KQDateFormatter>& _monthYearDateFormatter();
    static const std::shared_ptr<KQDateFormatter>& _yearDateFormatter();

    void prepareForReuse();
    // Form 0 month, 1 year; another form changes no text. No detail text clears it.
    void setDateTypeDetailText(const KQDate& date, int64_t type, std::optional<std::string> detailText);
    void _setDateTextForMonthView();
    void _setDateTextForYearView();

    const std::shared_ptr<UXVisualEffectView>& blurView() const { return blurView_; }
    const std::shared_ptr<UXView>& dividerView() const { return dividerView_; }
    const std::shared_ptr<UXLabel>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<UXLabel>& totalHeaderLabel() const { return totalHeaderLabel_; }
    const std::shared_ptr<UXLabel>& averageHeaderLabel() const { return averageHeaderLabel_; }
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }
    const UXLayoutConstraintRef& dateLabelWidthConstraint() const { return dateLabelWidthConstraint_; }
    const std::vector<UXLayoutConstraintRef>& _constraints() const { return constraints_; }
    int64_t type() const { return type_; }
    const KQDate& date() const { return date_; }

protected:
    QYWorkoutListTableHeaderView() = default;
    void _commonInit();
    void constrainViews();

private:
    std::shared_ptr<UXVisualEffectView> blurView_;
    std::shared_ptr<UXView> dividerView_;
    std::shared_ptr<UXLabel> dateLabel_, totalHeaderLabel_, averageHeaderLabel_, detailLabel_;
    UXLayoutConstraintRef dateLabelWidthConstraint_;
    std::vector<UXLayoutConstraintRef> constraints_;
    int64_t type_ = 0;
    KQDate date_;
};
