/*
 * Supplies the weather view's factory and the localized texts around it. A condition index becomes
 * a key, the key is looked up in the kit bundle's string table, and a built-in English name stands
 * in when the table has no answer. No path returns the key itself as text.
 */
#include "platform/kits/weather/WeatherView.h"

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/weather/WeatherAnimationPackage.h"
#include "platform/kits/weather/WeatherFormatting.h"

KQ_REGISTER_CLASS(WeatherView)

std::shared_ptr<WeatherView> WeatherView::initWithFrame(GRRect frame)
{
    // The constructor is protected, so std::make_shared could not reach it.
    auto view = std::shared_ptr<WeatherView>(new WeatherView());
    view->_initWithFrame(frame);
    return view;
}

std::string WeatherLocalizedString(const std::string& key, const std::optional<std::string>& fallback)
{
    const std::string otherwise = fallback.value_or(std::string());
    auto bundle = WeatherServicesBundle();
    // Without a bundle the caller gets its fallback, or empty text if it gave none.
    if (!bundle) return otherwise;
    // A sentinel tells a missing key from one whose text equals the key.
    static const std::string kMissing = "\x01missing";
    std::string text = bundle->localizedStringForKey(key, kMissing, kWeatherFrameworkStringsTable);
    return text == kMissing ? otherwise : text;
}

std::string WeatherConditionDescriptionKey(int64_t index)
{
    if (index < 0 || index >= kWeatherConditionDescriptionCount) return {};
    return KQFormat("WEATHER_CONDITION_%lld", static_cast<long long>(index));
}

std::string WeatherConditionLine(int64_t index)
{
    // The position in the table is the condition index, so the order must not change: index 3 is
    // "Severe Thunderstorms".
    static const char* const kNames[kWeatherConditionDescriptionCount] = {
        "Tornado", "Tropical Storm", "Hurricane", "Severe Thunderstorms", "Thunderstorms",
        "Rain and Snow", "Rain and Sleet", "Snow and Sleet", "Freezing Drizzle", "Drizzle",
        "Freezing Rain", "Showers", "Rain", "Flurries", "Snow Showers",
        "Blowing Snow", "Snow", "Hail", "Sleet", "Dust",
        "Fog", "Haze", "Smoky", "Breezy", "Windy",
        "Frigid", "Cloudy", "Mostly Cloudy", "Mostly Cloudy", "Partly Cloudy",
        "Partly Cloudy", "Clear", "Sunny", "Mostly Clear", "Mostly Sunny",
        "Mixed Rain and Hail", "Hot", "Isolated Thunderstorms", "Scattered Thunderstorms", "Scattered Showers",
        "Heavy Rain", "Scattered Snow Showers", "Heavy Snow", "Blizzard", "Not Available",
        "Scattered Showers", "Snow Showers", "Isolated Thundershowers"};
    std::string key = WeatherConditionDescriptionKey(index);
    // An empty key means the index is out of range; returning here also keeps it from reaching
    // kNames below.
    if (key.empty()) return {};
    return WeatherLocalizedString(key, std::string(kNames[index]));
}

bool WeatherRegionUsesCapitalMeridiem() { return WeatherLocaleUsesTwelveHourClock(); }
