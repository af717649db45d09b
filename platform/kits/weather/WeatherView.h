#pragma once

// The weather services' view base and texts: a view bound to one city with
// its day / night flag; the string table "WeatherFrameworkLocalizableStrings"
// of the weather kit's bundle; condition lines by condition index; and the
// rule for capital meridiem indicators.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXView.h"

inline constexpr const char* kWeatherFrameworkStringsTable = "WeatherFrameworkLocalizableStrings";

class WeatherView : public UXView {
    KQ_CLASS(WeatherView, UXView)

public:
    static std::shared_ptr<WeatherView> initWithFrame(GRRect frame);

    // Bound without making the view the city's delegate (cities have none here).
    const std::shared_ptr<City>& city() const { return city_; }
    virtual void setCity(std::shared_ptr<City> city) { city_ = std::move(city); }
    bool showingDay() const { return showingDay_; }
    void setShowingDay(bool day) { showingDay_ = day; }

protected:
    WeatherView() = default;

private:
    std::shared_ptr<City> city_;
    bool showingDay_ = true;
};

// The kit bundle's text for key; `fallback` when the table or the key is missing (no text without
// one: a shown text is never its key).
std::string WeatherLocalizedString(const std::string& key, const std::optional<std::string>& fallback = std::nullopt);

// Condition indices 0–47 have description keys "WEATHER_CONDITION_<index>"; others none ("").
inline constexpr int64_t kWeatherConditionDescriptionCount = 48;
std::string WeatherConditionDescriptionKey(int64_t conditionIndex);
// The condition line of an index: its key's text, else the kit's English name; "" for no condition.
std::string WeatherConditionLine(int64_t conditionIndex);

// Whether the current region writes "AM" / "PM" in capitals: here every region on a 12-hour clock.
bool WeatherRegionUsesCapitalMeridiem();
