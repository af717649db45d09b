#pragma once

// The last row of the workout detail: a small snapshot of the route and
// the weather at the workout, side by side. Each block exists only while
// its data does; a lone block takes the left place. A snapshot tap pushes
// the full route page, a logo tap opens the weather app at the place (or
// the data provider's attribution page). Main thread.

#include <memory>
#include <vector>

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workouts/QYWorkoutDetailDelegates.h"
#include "platform/kits/healthinterface/XJWorkoutRouteViews.h"
#include "platform/location/KQLocation.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXTableView.h"

class _QYWorkoutDetailMapView : public UXView {
    KQ_CLASS(_QYWorkoutDetailMapView, UXView)

public:
    static constexpr double kSnapshotSide = 100;
    static constexpr double kRouteLineWidth = 3;
    static constexpr double kSnapshotTransitionDuration = 0.25;

    static std::shared_ptr<_QYWorkoutDetailMapView> initWithFrame(GRRect frame);
    // A snapshot of the readings; a single location or smoothed readings are done processing.
    void updateMapButtonWithLocationReadings(const XJLocationReadingsRef& readings);
    // Processing: dimmed, with the spinner running.
    void setButtonWithImageIsProcessing(UXImageRef image, bool processing);
    void layoutSubviews() override;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<XJRouteMapGenerator>& generator() const { return generator_; }
    const std::shared_ptr<UXButton>& mapImageButton() const { return mapImageButton_; }
    void setMapImageButton(std::shared_ptr<UXButton> button) { mapImageButton_ = std::move(button); }

protected:
    _QYWorkoutDetailMapView() = default;

private:
    void _constrainViews();
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXActivityIndicatorView> spinner_;
    std::shared_ptr<XJRouteMapGenerator> generator_;
    std::shared_ptr<UXButton> mapImageButton_;
};

class _QYWorkoutDetailWeatherView : public UXView {
    KQ_CLASS(_QYWorkoutDetailWeatherView, UXView)

public:
    static std::shared_ptr<_QYWorkoutDetailWeatherView> initWithFrame(GRRect frame);
    void dataProviderLogoTapped(UXControl& sender);
    void routeSetWorkoutFormattingManager(const XJWorkout& workout, const QYWorkoutFormattingManager& formattingManager);
    // A missing temperature shows "--"; a missing humidity clears its line; the no-condition index shows no image.
    void setTemperatureHumidityWeatherConditionFormattingManager(const XJQuantityRef& temperature, const XJQuantityRef& humidity,
                                                                 int64_t weatherCondition,
                                                                 const QYWorkoutFormattingManager& formattingManager);

    const std::shared_ptr<KQLocation>& weatherLocation() const { return weatherLocation_; }
    void setWeatherLocation(std::shared_ptr<KQLocation> location) { weatherLocation_ = std::move(location); }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXImageView>& weatherConditionImageView() const { return conditionImageView_; }
    const std::shared_ptr<UXLabel>& temperatureLabel() const { return temperatureLabel_; }
    const std::shared_ptr<UXLabel>& humidityLabel() const { return humidityLabel_; }
    const std::shared_ptr<UXButton>& dataProviderLogoButton() const { return logoButton_; }

protected:
    _QYWorkoutDetailWeatherView() = default;

private:
    void _constrainViews();
    std::shared_ptr<UXLabel> titleLabel_, temperatureLabel_, humidityLabel_;
    std::shared_ptr<UXImageView> conditionImageView_;
    std::shared_ptr<UXButton> logoButton_;
    std::shared_ptr<KQLocation> weatherLocation_;
};

class QYWorkoutDetailMapAndWeatherTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYWorkoutDetailMapAndWeatherTableViewCell, UXTableViewCell)

public:
    static constexpr double kRowHeight = 180;
    static double preferredHeightForWorkout(const XJWorkout* workout);
    static std::shared_ptr<QYWorkoutDetailMapAndWeatherTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                  std::string reuseIdentifier);
    void prepareForReuse() override {}

    // Readings without a location are ignored.
    void setLocationReadings(const XJLocationReadingsRef& readings);
    // The weather block exists while the workout has a temperature.
    void setWeatherForWorkoutFormattingManager(XJWorkoutRef workout, std::shared_ptr<QYWorkoutFormattingManager> formattingManager);
    void routeViewTapped(UXControl& sender);
    std::shared_ptr<QYWorkoutDetailNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(std::weak_ptr<QYWorkoutDetailNavigationDelegate> delegate) { navigationDelegate_ = std::move(delegate); }

    const std::shared_ptr<UXView>& separatorView() const { return separatorView_; }
    const std::shared_ptr<_QYWorkoutDetailMapView>& mapView() const { return mapView_; }
    const std::shared_ptr<_QYWorkoutDetailWeatherView>& weatherView() const { return weatherView_; }
    const XJLocationReadingsRef& locationReadings() const { return locationReadings_; }
    const std::vector<UXLayoutConstraintRef>& currentConstraints() const { return currentConstraints_; }

protected:
    QYWorkoutDetailMapAndWeatherTableViewCell() = default;

private:
    void _createMapViewIfNeeded();
    void _constrainViews();
    void _constrainMapViewWithLeadingOffsetWidth(double offset, double width);
    void _constrainWeatherViewWithLeadingOffset(double offset);
    void activateAndRecord(const std::vector<UXLayoutConstraintRef>& constraints);

    std::shared_ptr<UXView> separatorView_;
    std::shared_ptr<_QYWorkoutDetailMapView> mapView_;
    std::shared_ptr<_QYWorkoutDetailWeatherView> weatherView_;
    XJLocationReadingsRef locationReadings_;
    std::vector<UXLayoutConstraintRef> currentConstraints_;
    XJWorkoutRef workout_;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    std::weak_ptr<QYWorkoutDetailNavigationDelegate> navigationDelegate_;
};
