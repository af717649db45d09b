#pragma once

// What the rows of the workout detail table report, and to whom: the
// screen opens further screens for the data source and the route cell, the
// data source hears of expanded sections, chosen pace formats and the
// heart-rate info button.

#include <cstdint>
#include <memory>

class UXViewController;
class QYWorkoutDetailExpandingHeaderView;
class QYWorkoutDetailPaceTableViewCell;
class QYWorkoutDetailHeartRateChartTableViewCell;

class QYWorkoutDetailNavigationDelegate {
public:
    virtual ~QYWorkoutDetailNavigationDelegate() = default;
    virtual void pushViewController(std::shared_ptr<UXViewController> viewController) = 0;
    virtual void presentViewController(std::shared_ptr<UXViewController> viewController) = 0;
};

class QYWorkoutDetailExpandingHeaderViewDelegate {
public:
    virtual ~QYWorkoutDetailExpandingHeaderViewDelegate() = default;
    virtual void expandingHeaderViewDidChangeExpanded(QYWorkoutDetailExpandingHeaderView& header, bool expanded) = 0;
};

class QYWorkoutDetailPaceSelectionDelegate {
public:
    virtual ~QYWorkoutDetailPaceSelectionDelegate() = default;
    virtual void paceCellDidSelectNewPaceFormat(QYWorkoutDetailPaceTableViewCell& cell, int64_t paceFormat) = 0;
};

class QYWorkoutDetailHeartRateChartCellDelegate {
public:
    virtual ~QYWorkoutDetailHeartRateChartCellDelegate() = default;
    virtual void heartRateCellPressedNoDataInfoButton(QYWorkoutDetailHeartRateChartTableViewCell& cell) = 0;
};
