/*
 * Declares the cell and the page view it holds twice, side by side in one scroll view. Both are
 * made through their static factories, which finish the set-up that the protected constructors
 * leave undone. A caller sets the delegate, then passes workout samples and after them recovery
 * samples; the cell hands each list to its page, which forwards it to its chart. The chart's
 * verdict comes back through the page and steers both the overlay and access to page two.
 */
#pragma once

// The heart-rate row of the workout detail: a paged strip with the heart
// rate during the workout and, when that chart has enough data, the
// recovery after it; a translucent overlay with an info button covers the
// first chart while its data are too sparse.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitness/workouts/QYWorkoutDetailDelegates.h"
#include "fitness/workouts/QYWorkoutDetailHeartRateChartView.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "platform/ui/UXTableView.h"

// One page: a title line over one chart.
class _QYWorkoutDetailHeartRateChartPageView : public UXView {
    KQ_CLASS(_QYWorkoutDetailHeartRateChartPageView, UXView)

public:
    static std::shared_ptr<_QYWorkoutDetailHeartRateChartPageView> initWithPageTitleChartType(std::string pageTitle, int64_t chartType);
    // Passed on only when there are samples.
    void setHeartRateSamplesAverageHeartRateWorkout(const std::vector<XJQuantitySampleRef>& samples,
                                                    std::optional<double> averageHeartRate, const XJWorkoutRef& workout);
    // Needs a chart, which the factory provides. The answer is false until samples have been
    // passed on and judged.
    bool hasAdequateDataForDisplay() const { return chartView_->hasAdequateDataForDisplay(); }

    // Returns the number given to the factory unchanged, while the chart's own type is reduced to
    // 0 or 1.
    int64_t chartType() const { return chartType_; }
    const std::string& pageTitle() const { return pageTitle_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<QYWorkoutDetailHeartRateChartView>& chartView() const { return chartView_; }
    // Swaps the pointer alone; the view hierarchy and constraints remain those made for the
    // earlier chart.
    void setChartView(std::shared_ptr<QYWorkoutDetailHeartRateChartView> chart) { chartView_ = std::move(chart); }

protected:
    // A bare instance has no label or chart, so construction goes through the factory.
    _QYWorkoutDetailHeartRateChartPageView() = default;

private:
    void _setupViews();
    void _constrainViews();

    int64_t chartType_ = 0;
    std::string pageTitle_;
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<QYWorkoutDetailHeartRateChartView> chartView_;
};

// The cell is its own scroll delegate, so it learns when a swipe has come to rest and can update
// the dots.
class QYWorkoutDetailHeartRateChartTableViewCell : public UXTableViewCell, public UXScrollViewDelegate {
    KQ_CLASS(QYWorkoutDetailHeartRateChartTableViewCell, UXTableViewCell)

public:
    static double preferredHeightForWorkout(const XJWorkout* workout);
    static std::shared_ptr<QYWorkoutDetailHeartRateChartTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                    std::string reuseIdentifier);

    // Every call shows the overlay again before judging the samples, so a cell moving to a workout
    // without data does not keep the overlay hidden.
    void setHeartRateSamplesAverageHeartRateWorkout(const std::vector<XJQuantitySampleRef>& samples,
                                                    std::optional<double> averageHeartRate, const XJWorkoutRef& workout);
    // Call after the heart-rate samples: it reads page one's adequacy.
    void setHeartRateRecoverySamplesWorkout(const std::vector<XJQuantitySampleRef>& samples, const XJWorkoutRef& workout);
    // Public because the info button calls it as its target; it passes the tap on to the delegate.
    void noDataInfoButtonTapped(UXControl& sender);
    void scrollViewDidEndDecelerating(UXView& scrollView) override;
    void setFrame(GRRect frame) override;
    void layoutSubviews() override;
    // Back to page one.
    void prepareForReuse() override;

    // Null when no delegate was set or when it has since been destroyed.
    std::shared_ptr<QYWorkoutDetailHeartRateChartCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QYWorkoutDetailHeartRateChartCellDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<UXScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UXPageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<_QYWorkoutDetailHeartRateChartPageView>& heartRateChartPageView() const { return heartRatePage_; }
    const std::shared_ptr<_QYWorkoutDetailHeartRateChartPageView>& recoveryRateChartPageView() const { return recoveryPage_; }
    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }
    const std::shared_ptr<UXView>& noDataOverlayView() const { return noDataOverlayView_; }
    const std::shared_ptr<UXButton>& noDataInfoButton() const { return infoButton_; }

protected:
    QYWorkoutDetailHeartRateChartTableViewCell() = default;

private:
    void _setupViews();
    void _createAndConstraintNoDataOverlay();
    void _constrainViews();
    void _setToStartingContentOffset();
    // Takes the size before the change and compares it with the current bounds; acts in
    // right-to-left locales only.
    void restartIfResizedRightToLeft(GRSize oldSize);

    // Null until _setupViews runs; setFrame and layoutSubviews test it to recognise a cell still
    // under construction.
    std::shared_ptr<UXScrollView> scrollView_;
    std::shared_ptr<UXPageControl> pageControl_;
    std::shared_ptr<_QYWorkoutDetailHeartRateChartPageView> heartRatePage_, recoveryPage_;
    std::shared_ptr<UXView> separatorView_, noDataOverlayView_;
    std::shared_ptr<UXButton> infoButton_;
    // Weak, so the cell does not keep its delegate alive.
    std::weak_ptr<QYWorkoutDetailHeartRateChartCellDelegate> delegate_;
    // The cell size at the last layout pass, kept so that layoutSubviews can tell a resize from a
    // repeated layout.
    GRSize laidOutSize_{0, 0};
};
