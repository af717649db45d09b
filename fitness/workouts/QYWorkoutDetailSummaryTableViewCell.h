#pragma once

// The first row of the workout detail: the workout's icon (ring or the
// recording app's icon, with the type's glyph over a first-party watch
// workout's ring; the gym vendor's icon in their place) and a column of
// lines: type, gym brand, goal, swim distance by stroke, time range and the
// place found by reverse geocoding. Main thread.

#include <map>
#include <memory>
#include <vector>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "platform/location/KQLocation.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXTableView.h"

// The fixed 10-point gap of the text column (black, laid out by constraints).
class _QYWorkoutDetailTextSpacerView : public UXView {
    KQ_CLASS(_QYWorkoutDetailTextSpacerView, UXView)

public:
    static std::shared_ptr<_QYWorkoutDetailTextSpacerView> initWithFrame(GRRect frame);
    GRSize intrinsicContentSize() const { return {0, 10}; }
    GRSize sizeThatFits(GRSize) const override { return intrinsicContentSize(); }

protected:
    _QYWorkoutDetailTextSpacerView() = default;
};

class QYWorkoutDetailSummaryTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYWorkoutDetailSummaryTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QYWorkoutDetailSummaryTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                             std::string reuseIdentifier);
    // The estimated height: 184 for a swim or a workout with a goal, else 128.
    static double preferredHeightForWorkout(const XJWorkout& workout);

    void summaryConfigureWithWorkoutFormattingManager(XJWorkoutRef workout,
                                                      const std::shared_ptr<QYWorkoutFormattingManager>& formattingManager);
    void _treatAsFirstPartyWorkoutFormattingManager(const XJWorkout& workout, const QYWorkoutFormattingManager& formattingManager);
    // Geocodes and shows the place; without a location nothing happens (the
    // completion neither). Without a placemark the completion is not called.
    void setLocationCompletion(std::shared_ptr<KQLocation> location, std::function<void()> completion);
    // Stores them and configures again while the formatting manager lives.
    void setSwimDistanceByStrokeStyle(std::map<int64_t, XJQuantityRef> distances);
    void _constrainViews();

    const std::shared_ptr<KQLocation>& location() const { return location_; }
    void setLocation(std::shared_ptr<KQLocation> location) { location_ = std::move(location); }
    const std::optional<std::map<int64_t, XJQuantityRef>>& swimDistanceByStrokeStyle() const { return swimDistances_; }

    static const std::shared_ptr<KQGeocoder>& _geocoder();
    // The grey arrow before the place.
    static UXImageRef _locationArrowImage();

    const std::shared_ptr<UXImageView>& ringImageView() const { return ringImageView_; }
    const std::shared_ptr<UXImageView>& workoutTypeIconImageView() const { return workoutTypeIconImageView_; }
    const std::shared_ptr<UXImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<UXStackView>& summaryContainer() const { return summaryContainer_; }
    const std::shared_ptr<UXLabel>& workoutTypeLabel() const { return workoutTypeLabel_; }
    const std::shared_ptr<UXLabel>& brandLabel() const { return brandLabel_; }
    const std::shared_ptr<UXLabel>& completionLabel() const { return completionLabel_; }
    const std::shared_ptr<UXLabel>& swimmingDistanceByStrokeStyleLabel() const { return swimLabel_; }
    const std::shared_ptr<UXLabel>& timeRangeLabel() const { return timeRangeLabel_; }
    const std::shared_ptr<UXLabel>& locationLabel() const { return locationLabel_; }
    const std::shared_ptr<_QYWorkoutDetailTextSpacerView>& spacer2() const { return spacer2_; }
    const std::shared_ptr<UXView>& contentViewLayoutView() const { return strut_; }
    bool shouldShowSubtypeLabel() const { return shouldShowSubtypeLabel_; }
    const std::vector<UXLayoutConstraintRef>& addedConstraints() const { return addedConstraints_; }

protected:
    QYWorkoutDetailSummaryTableViewCell() = default;

private:
    void _build();

    XJWorkoutRef currentWorkout_;
    std::weak_ptr<QYWorkoutFormattingManager> formattingManager_;
    std::shared_ptr<UXImageView> ringImageView_, workoutTypeIconImageView_, iconImageView_;
    std::shared_ptr<UXStackView> summaryContainer_;
    std::shared_ptr<UXLabel> workoutTypeLabel_, brandLabel_, completionLabel_, swimLabel_, timeRangeLabel_, locationLabel_;
    std::shared_ptr<_QYWorkoutDetailTextSpacerView> spacer2_;
    std::shared_ptr<UXView> separatorView_, strut_;
    bool shouldShowSubtypeLabel_ = false;
    std::vector<UXLayoutConstraintRef> addedConstraints_;
    // Each icon view's width and height, kept at its image's size (an image view has no size of its own to the layout).
    std::vector<std::pair<std::shared_ptr<UXImageView>, std::pair<UXLayoutConstraintRef, UXLayoutConstraintRef>>> iconSizes_;
    void _sizeIconViewToImage(const std::shared_ptr<UXImageView>& view);
    std::shared_ptr<KQLocation> location_;
    std::optional<std::map<int64_t, XJQuantityRef>> swimDistances_;
};
