#pragma once

// The text layer of one city card: the local time at the top left, the city
// name under it, the temperature, and for the local city a location arrow.
// Two layouts, unstacked (temperature large on the right) and stacked
// (temperature under the name, for the accessibility sizes), placed with
// constraints; a layout switch swaps only the display-mode constraints.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXView.h"

class YBWeatherCardView : public UXView {
    KQ_CLASS(YBWeatherCardView, UXView)

public:
    static std::shared_ptr<YBWeatherCardView> initWithFrameStackView(GRRect frame, bool stacked);

    // Made once per process.
    static UXImageRef locationIndicatorImage();
    // On for the tall-screen artwork sub-types 1792, 2436 and 2688; made once per process.
    static bool shouldHideTopCellTime();
    static UXFontRef _createTemperatureFont();
    // Forgets the once-per-process values, as a new process would (tests).
    static void _resetSharedValuesForTesting();

    std::string temperature() const;
    void setTemperature(const std::string& temperature);
    const std::string& cityName() const { return cityName_; }
    void setCityName(const std::string& name);
    bool isLocalWeatherCity() const { return local_; }
    void setIsLocalWeatherCity(bool local);
    bool isViewStacked() const { return stacked_; }
    void setIsViewStacked(bool stacked);

    void createConstraints();
    std::vector<UXLayoutConstraintRef> constraintsBasedOnDisplayMode();
    void updateConstraintsForDisplayModeChange();
    void createLocationIndicatorConstraints();

    const std::shared_ptr<UXLabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UXLabel>& cityNameLabel() const { return cityNameLabel_; }
    const std::shared_ptr<UXLabel>& temperatureLabel() const { return temperatureLabel_; }
    const std::shared_ptr<UXImageView>& _locationIndicatorView() const { return indicator_; }
    const std::vector<UXLayoutConstraintRef>& _indicatorConstraints() const { return indicatorConstraints_; }

    UXLayoutConstraintRef cityNameBaselineConstraint, cityNameLeadingConstraint, timeBaselineConstraint;
    UXLayoutConstraintRef cityNameTrailingConstraint, temperatureLeadingConstraint, temperatureTrailingConstraint,
        temperatureBaselineConstraint, temperatureCenterYConstraint;

protected:
    YBWeatherCardView() = default;

private:
    std::shared_ptr<UXLabel> timeLabel_, cityNameLabel_, temperatureLabel_;
    std::shared_ptr<UXImageView> indicator_;
    std::vector<UXLayoutConstraintRef> indicatorConstraints_;
    std::string cityName_;
    bool local_ = false;
    bool stacked_ = false;
};
