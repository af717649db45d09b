#pragma once

// Maps search for picking a place: map items and their placemarks (made by
// the maps library, opened by path at run time), the local-search completer
// with its delegate, forward geocoding of a completion or a coordinate, the
// maps country configuration and the offline city database. Nothing is
// searched for real: completer results, geocode answers and the country
// configuration come from the test face (KQMapSearchTesting.h); the offline
// database is an SQLite file under the state root.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/location/KQLocation.h"

// What a map item is made of.
struct KQMapItemFields {
    std::string name;
    KQLocationCoordinate2D coordinate;
    std::optional<std::string> locality, administrativeArea, country, ISOcountryCode, timeZone;
};

// A map item's place: the location and its address parts.
class KQMapPlacemark : public KQObject {
    KQ_CLASS(KQMapPlacemark, KQObject)

public:
    const std::shared_ptr<KQLocation>& location() const { return location_; }
    const std::optional<std::string>& locality() const { return fields_.locality; }
    const std::optional<std::string>& administrativeArea() const { return fields_.administrativeArea; }
    const std::optional<std::string>& country() const { return fields_.country; }
    const std::optional<std::string>& ISOcountryCode() const { return fields_.ISOcountryCode; }
    // The place's time-zone name.
    const std::optional<std::string>& timeZone() const { return fields_.timeZone; }

protected:
    KQMapPlacemark(KQMapItemFields fields, std::shared_ptr<KQLocation> location)
        : fields_(std::move(fields)), location_(std::move(location)) {}

private:
    KQMapItemFields fields_;
    std::shared_ptr<KQLocation> location_;
};

class KQMapItem : public KQObject {
    KQ_CLASS(KQMapItem, KQObject)

public:
    // Through the maps library: nullptr, and the error line "### Failed to Soft Linked: <path>",
    // when it cannot be opened (tried again on the next call).
    static std::shared_ptr<KQMapItem> mapItemWithFields(const KQMapItemFields& fields);
    const std::string& name() const { return name_; }
    const std::shared_ptr<KQMapPlacemark>& placemark() const { return placemark_; }
    std::string description() const override { return name_; }

protected:
    KQMapItem(std::string name, std::shared_ptr<KQMapPlacemark> placemark)
        : name_(std::move(name)), placemark_(std::move(placemark)) {}

private:
    std::string name_;
    std::shared_ptr<KQMapPlacemark> placemark_;
};

// The maps library's path under the state root: a build setting.
const char* KQMapsLibraryPath();
// The maps library's entry, which makes a map item and its placemark.
inline constexpr const char* KQMapsLibraryEntry = "kq_maps_make_map_item";
using KQMapsMakeMapItemFunction = void (*)(const KQMapItemFields& fields, std::shared_ptr<KQMapItem>& out);

// One completer match.
class KQLocalSearchCompletion : public KQObject {
    KQ_CLASS(KQLocalSearchCompletion, KQObject)

public:
    static std::shared_ptr<KQLocalSearchCompletion> initWithTitle(std::string title, std::string subtitle,
                                                                  std::optional<KQLocationCoordinate2D> coordinate,
                                                                  std::shared_ptr<KQMapItem> mapItem);
    const std::string& title() const { return title_; }
    const std::string& subtitle() const { return subtitle_; }
    // The row text: the title, with the subtitle after a comma when there is one.
    std::string calloutTitle() const;
    // Whether the completion knows its coordinate, and which.
    std::optional<KQLocationCoordinate2D> coordinate() const { return coordinate_; }
    const std::shared_ptr<KQMapItem>& mapItem() const { return mapItem_; }
    std::string description() const override { return calloutTitle(); }

protected:
    KQLocalSearchCompletion() = default;

private:
    std::string title_, subtitle_;
    std::optional<KQLocationCoordinate2D> coordinate_;
    std::shared_ptr<KQMapItem> mapItem_;
};

class KQLocalSearchCompleter;

class KQLocalSearchCompleterDelegate {
public:
    virtual ~KQLocalSearchCompleterDelegate() = default;
    // Both arrive on a queue that is not the main queue.
    virtual void completerDidUpdateResults(KQLocalSearchCompleter& completer, bool finished) = 0;
    virtual void completerDidFailWithError(KQLocalSearchCompleter& completer, const KQErrorRef& error) = 0;
};

// Searches on its own whenever its query fragment changes.
class KQLocalSearchCompleter : public KQObject {
    KQ_CLASS(KQLocalSearchCompleter, KQObject)

public:
    static std::shared_ptr<KQLocalSearchCompleter> init();

    std::shared_ptr<KQLocalSearchCompleterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KQLocalSearchCompleterDelegate>& delegate) { delegate_ = delegate; }
    // The platform's entries-type value, kept as it stands.
    int64_t entriesType() const { return entriesType_; }
    void setEntriesType(int64_t type) { entriesType_ = type; }
    const std::string& queryFragment() const { return fragment_; }
    // Every fragment set starts a search, the same one again too (the test face answers it).
    void setQueryFragment(std::string fragment);
    // The latest matches.
    std::vector<std::shared_ptr<KQLocalSearchCompletion>> results() const;

    void _deliver(std::vector<std::shared_ptr<KQLocalSearchCompletion>> results, const KQErrorRef& error);

protected:
    KQLocalSearchCompleter() = default;

private:
    std::weak_ptr<KQLocalSearchCompleterDelegate> delegate_;
    int64_t entriesType_ = 0;
    std::string fragment_;
    std::vector<std::shared_ptr<KQLocalSearchCompletion>> results_;
};

// Forward geocoding: a completion or a coordinate to map items. The handler
// runs once, on a queue that is not the main queue.
class KQMapGeocoder {
public:
    using Handler = std::function<void(const std::vector<std::shared_ptr<KQMapItem>>& items, const KQErrorRef& error)>;
    static void geocodeSearchCompletion(const std::shared_ptr<KQLocalSearchCompletion>& completion, Handler handler);
    static void geocodeCoordinate(KQLocationCoordinate2D coordinate, Handler handler);
};

// The maps country configuration: answers by key for the device's region.
class KQMapsCountryConfiguration {
public:
    static bool boolForKey(const std::string& key, bool defaultValue);
};
inline constexpr const char* KQMapsSupportsGlobalSearchInWeatherKey = "SupportsGlobalSearchInWeather";

// One city of the offline database.
struct KQOfflineCity {
    std::string name;            // in the current language when localized, else the base name
    std::string displayName;     // "name, region, country"
    std::string displayNameWithoutCountry;
    std::string countryName;
    std::string localeCode;      // the country's abbreviation
    std::string timeZoneName;
    std::string classicIdentifier;
    float latitude = 0, longitude = 0;
    std::string description() const { return displayName; }
};

// The offline city database: SQLite at KQOfflineCityDatabasePath under the
// state root, table "cities" (name, localized_name, display_name,
// display_name_without_country, country_name, locale_code, time_zone,
// classic_id, latitude, longitude); localized names are in the language of
// the current locale. Missing or unreadable: no cities.
inline constexpr const char* KQOfflineCityDatabasePath = "/System/Share/Maps/OfflineCities.sqlitedb";

class KQOfflineCityManager {
public:
    static KQOfflineCityManager& sharedManager();
    // Cities whose name begins with `text`, ignoring ASCII case; `localized`
    // matches and answers the current language's names where a city has one.
    std::vector<KQOfflineCity> citiesMatchingName(const std::string& text, bool localized);
};
