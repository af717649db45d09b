#pragma once

// The weather services' URL handler: the app's city URLs, opening one with
// the app's city list container, and showing a transient city.
//
// Two forms, nothing else accepted:
//   weather://city?id=<location identifier>&name=<name>&lat=<latitude>&lon=<longitude>
// the four items exactly once each, in any order, values percent-encoded;
//   weather://location?lat=<latitude>&lon=<longitude>[&destination=<digits>][&hourly=0|1]
// (the link other apps make for a place), each item at most once, the
// place named and identified by its coordinate;
// no user, port, path, fragment or other item. Identifier and name are
// non-empty UTF-8 text of at most 256 characters without control
// characters; latitude and longitude are finite decimal numbers in
// [−90, 90] and [−180, 180]. No part of a URL is ever used as a path.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/kits/weather/WeatherServices.h"

inline constexpr const char* kWeatherURLScheme = "weather";
// The longest name or identifier taken from outside, in characters.
inline constexpr size_t kWeatherMaximumTextLength = 256;

// Text from outside fit to name a city: valid UTF-8, 1 to 256 characters, no control characters.
bool WeatherIsAcceptableCityText(const std::string& text);
// Finite, latitude in [−90, 90], longitude in [−180, 180].
bool WeatherIsAcceptableCoordinate(double latitude, double longitude);

// What the URL handler drives: the app's city list container.
class WeatherCityContainer {
public:
    virtual ~WeatherCityContainer() = default;
    virtual const CityList& cities() const = 0;
    virtual void showPageForCityAtIndexAnimatedCompletion(int64_t index, bool animated, std::function<void()> completion) = 0;
    // Appends the city (a transient one is never saved), starts its update and makes it active.
    virtual void addAndUpdateViewsForCity(const std::shared_ptr<City>& city) = 0;
};

class WeatherURLHandler {
public:
    static WeatherURLHandler& sharedHandler();

    struct Request {
        std::string locationID, name;
        double latitude = 0, longitude = 0;
    };
    // nullopt for anything outside the grammar.
    static std::optional<Request> parse(const KQURL& url);
    static std::optional<Request> parseLocation(const KQURL& url);

    // The city's URL; nullopt for a city without an acceptable name, identifier or coordinate.
    std::optional<KQURL> URLForCity(const City& city) const;
    // Outside the grammar: no, nothing changes. Else the first city with the identifier shows
    // (animated), or a transient city from the URL is displayed; yes.
    bool handleOpenURLWithContainerViewController(const KQURL& url, WeatherCityContainer& container);
    // Shows the city's page: the listed one (the same object or the same place), else the city is
    // added first. The completion runs once the page is asked for.
    void displayCityUsingControllerCompletion(const std::shared_ptr<City>& city, WeatherCityContainer& container,
                                              std::function<void()> completion);
};

// The watch weather app's handed-over activity and its one key.
inline constexpr const char* kWeatherWatchUserActivityType = "com.orvane.veskaweather.useractivity";
inline constexpr const char* kWeatherUserActivityLocationIDKey = "LocationID";
