#pragma once

// One city shown as a page or as a card. So far this holds the city view's
// detail formatting (the page temperature text and its font, the percent
// texts with small-capital per-cent signs, the wind attributes, the natural-
// language line and the twelve detail setters that fill the details block)
// and the condition text treatments of the page header. The view trees per
// mode, the binding, the page layout and the header motion are not built yet.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"
#include "weather/citypage/YBCityDetailsView.h"
#include "weather/citypage/YBWeatherCityViewLayoutOptions.h"

class YBWeatherCityView : public UXView {
    KQ_CLASS(YBWeatherCityView, UXView)

public:
    static std::shared_ptr<YBWeatherCityView> initWithFrame(GRRect frame);

    const std::shared_ptr<YBWeatherCityViewLayoutOptions>& layoutOptions() const { return layoutOptions_; }
    void setLayoutOptions(std::shared_ptr<YBWeatherCityViewLayoutOptions> options) { layoutOptions_ = std::move(options); }
    const std::shared_ptr<YBCityDetailsView>& detailsView() const { return detailsView_; }
    void setDetailsView(std::shared_ptr<YBCityDetailsView> view) { detailsView_ = std::move(view); }
    // The city's ISO 3166 country code, for the air-quality texts.
    const std::string& countryCode() const { return countryCode_; }
    void setCountryCode(std::string code) { countryCode_ = std::move(code); }

    // Its output unit is the user's and its degree sign follows the China test, on every call.
    WeatherTemperatureFormatter& temperatureFormatter();
    UXAttributedStringRef degreeAttributedStringWithTemperatureObjectProgress(const WeatherTemperature& temperature,
                                                                             double progress);
    static UXFontDescriptor YBTemperatureFontDescriptor(double pointSize);
    static bool isNilTemperatureString(const std::string& text);
    static bool isNegativeTemperature(const std::string& text);
    // The text of a fraction in the percent style of the current locale.
    static std::string percentString(double fraction);
    static UXAttributedStringRef _formattedPercentStringFont(const std::string& text, const UXFontRef& font);
    static UXTextAttributes windSpeedStringAttributes();
    static std::string extendedDetailsStringWithNameContent(const std::string& name, const std::string& content);

    void setSunriseTime(int64_t hhmm);
    void setSunsetTime(int64_t hhmm);
    void setPrecipitationsWithPrecipitationForecastHourlyForecasts(int64_t type,
                                                                   const std::vector<WeatherHourlyForecast>& hours);
    void setHumidity(double percent);
    void setWindWithSpeedAndDirection(double speed, double direction);
    void setFeelsLikeWithTemperature(const std::optional<WeatherTemperature>& temperature);
    void setPrecipitation(double centimetres);
    void setPressureWithDataCelsius(double millibars, bool unused);
    void setVisibilityWithDataCelsius(double kilometres, bool unused);
    void setUVIndex(int64_t index);
    void setAirQualityIdx(std::optional<double> index);
    void setAirQualityCategory(std::optional<double> category);

    // Display modes: 0 page, 1 card, 2 page to card, 3 card to page; other values are only stored.
    int64_t mode() const { return mode_; }
    void setMode(int64_t mode) { mode_ = mode; }
    // The page header and its three labels (made with the view).
    const std::shared_ptr<UXView>& pageHeaderView() const { return pageHeaderView_; }
    const std::shared_ptr<UXLabel>& pageCityName() const { return pageCityName_; }
    const std::shared_ptr<UXLabel>& pageConditionDescription() const { return pageConditionDescription_; }
    const std::shared_ptr<UXLabel>& pageTemperature() const { return pageTemperature_; }

    // The package's file name: "%.2d_treatment@%1dx-%3dh" (code, scale, height; 19–22 share 19, 480 uses 568).
    static std::string textTreatmentFileNameForCondition(int64_t conditionCode);
    // A new treatment view for the condition, or nullptr (no package, one that does not decode, or one
    // without the "Text_Effect_Layer" layer).
    std::shared_ptr<UXView> newTextTreatmentViewForCondition(int64_t conditionCode);
    void cleanupTextTreatmentView();
    // What every update does: undo the treatment, then treat the header when the device is tall, motion is
    // not reduced, the small-icon index is 2, 24 or 36 and the view is a page.
    void updateTextTreatmentForConditionIndex(int64_t smallIconIndex);
    const std::shared_ptr<UXView>& textTreatmentView() const { return textTreatmentView_; }

protected:
    YBWeatherCityView() = default;

private:
    void setPlain(int64_t detail, const char* title, const std::string& value);
    void setStyled(int64_t detail, const char* title, const UXAttributedStringRef& value);
    UXFontRef valueFont() const;

    std::shared_ptr<YBWeatherCityViewLayoutOptions> layoutOptions_;
    std::shared_ptr<YBCityDetailsView> detailsView_;
    std::optional<WeatherTemperatureFormatter> temperatureFormatter_;
    std::string countryCode_;
    int64_t mode_ = 0;
    std::shared_ptr<UXView> pageHeaderView_;
    std::shared_ptr<UXLabel> pageCityName_, pageConditionDescription_, pageTemperature_;
    std::shared_ptr<UXView> textTreatmentView_;
};
