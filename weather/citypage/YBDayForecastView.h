#pragma once

// One row of a city page's daily forecast: weekday name, then the word for
// today (today row) or the day's condition image, and the high and low
// temperatures at the trailing edge. Laid out with two constraint sets, side
// by side and stacked; only the today row stacks, when its line does not fit.

#include <memory>
#include <string>
#include <vector>

#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXView.h"

class YBDayForecastView : public UXView {
    KQ_CLASS(YBDayForecastView, UXView)

public:
    // The only initialiser (the toolkit's plain and archive initialisers are not offered).
    static std::shared_ptr<YBDayForecastView> initWithFrameToday(GRRect frame, bool today);

    // A missing forecast is a programming error ("Invalid parameter not satisfying: forecast").
    void setForecastTemperatureUnit(const WeatherDayForecast* forecast, int32_t unit);
    std::string debugDescription() const;
    double lowTempWidth() const;
    void setHighTempPadding(double padding);
    double _minimumHighLowSpacing() const;
    double firstBaselineOffsetFromTop() const;
    double lastBaselineOffsetFromTop() const;
    bool _isStackedLayout() const;
    double rowHeight();
    void sizeToFitWidth(double width);
    void setNeedsUpdateConstraints() { needsUpdateConstraints_ = true; }
    void updateConstraintsIfNeeded();
    void updateConstraints() override;
    void setupConstraints();

    bool isToday() const { return today_; }
    const std::shared_ptr<UXLabel>& dayNameLabel() const { return dayNameLabel_; }
    const std::shared_ptr<UXLabel>& dayDescriptionLabel() const { return dayDescriptionLabel_; }
    const std::shared_ptr<UXImageView>& conditionImageView() const { return conditionImageView_; }
    const std::shared_ptr<UXLabel>& highTempLabel() const { return highTempLabel_; }
    const std::shared_ptr<UXLabel>& lowTempLabel() const { return lowTempLabel_; }
    const std::vector<UXLayoutConstraintRef>& nonStackedConstraints() const { return nonStacked_; }
    const std::vector<UXLayoutConstraintRef>& stackedConstraints() const { return stacked_; }
    bool useStackedConstraints() const { return useStacked_; }
    const UXLayoutConstraintRef& highTempTrailingConstraint() const { return highTrailing_; }

protected:
    YBDayForecastView() = default;

private:
    // The fitting width of the side-by-side line, whichever set is active.
    double sideBySideFittingWidth();

    bool today_ = false;
    std::shared_ptr<UXLabel> dayNameLabel_, dayDescriptionLabel_, highTempLabel_, lowTempLabel_;
    std::shared_ptr<UXImageView> conditionImageView_;
    std::vector<UXLayoutConstraintRef> nonStacked_, stacked_;
    bool useStacked_ = false;
    UXLayoutConstraintRef highTrailing_;
    bool needsUpdateConstraints_ = true;
};
