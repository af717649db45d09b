#pragma once

// Test face of maps search: completer answers per query fragment, geocode
// answers, the country configuration and the offline database's file.

#include <optional>
#include <string>
#include <vector>

#include "platform/location/KQMapSearch.h"

namespace KQMapSearchTesting {

// The answer to a completer query for `fragment` (else none: empty results), after `delay` virtual seconds.
void setCompleterAnswer(const std::string& fragment, std::vector<std::shared_ptr<KQLocalSearchCompletion>> results,
                        KQErrorRef error = {}, double delay = 0);
// Every fragment asked for, in order.
std::vector<std::string> completerQueries();

// Geocode answers, in request order; without one a request fails (GeocodeFoundNoResult).
void addGeocodeAnswer(std::vector<KQMapItemFields> items, KQErrorRef error = {});
struct GeocodeRequest {
    std::string completion;  // the completion's callout title, or empty for a coordinate
    std::optional<KQLocationCoordinate2D> coordinate;
};
std::vector<GeocodeRequest> geocodeRequests();

void setCountryConfiguration(const std::string& key, std::optional<bool> value);

// Writes the offline database with these cities (localized names keyed by city name).
void writeOfflineCities(const std::vector<KQOfflineCity>& cities,
                        const std::vector<std::pair<std::string, std::string>>& localizedNames = {});

// Links the built maps library to its path under the root, where KQMapItem opens it.
void installMapsLibrary(const std::string& builtFile);

void reset();

}  // namespace KQMapSearchTesting
