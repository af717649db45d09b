#pragma once

// Test face of the weather services: the provider's answers, errors and
// delays on the virtual clock, its request journal, and the ubiquitous store.

#include <optional>
#include <string>
#include <vector>

#include "platform/kits/weather/WeatherServices.h"

namespace WeatherServicesTesting {

struct Answer {
    double temperature = 20;
    int64_t conditionCode = 30;
    bool isDay = true;
    // The rest of a provider's answer: none unless given.
    std::vector<WeatherHourlyForecast> hourlyForecasts = {};
    std::vector<WeatherDayForecast> dayForecasts = {};
    WeatherCityDetails details = {};
};
// Scripted answers win over the canned file; an error fails that city.
void setAnswer(const std::string& locationID, Answer answer);
void setError(const std::string& locationID, KQErrorRef error);
// Virtual seconds before each answer arrives (0 at first).
void setDelay(double seconds);
// Every request: the location identifiers asked for, in order.
std::vector<std::vector<std::string>> requests();
void clearRequests();
// Another device changed the ubiquitous store: tells the sync delegate.
void changeUbiquitousStore(const KQDictionary& change);

}  // namespace WeatherServicesTesting
