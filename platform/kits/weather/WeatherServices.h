#pragma once

// The platform weather services' data half: cities and weather locations,
// the saved preferences, the city and location updaters over a provider
// substitute, the weather location manager, internal preferences,
// constants, notification names and the log handles. The provider answers
// from a canned-weather JSON file under the state root (CannedWeather.json,
// below) or from its test face (WeatherServicesTesting.h). Main thread unless
// said otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/location/KQLocation.h"
#include "platform/log/KQLog.h"

class KQMapItem;

// MARK: - Constants and names

inline constexpr int64_t kMaxAllowedCitiesCount = 20;
inline constexpr int64_t kWeatherUpdateIntervalMinutes = 60;
inline constexpr int64_t kConditionCodeNone = 3200;
inline constexpr const char* kLocalWeatherCityID = "LocalWeatherCity";
// The saved list, active index and switches: one preference domain.
inline constexpr const char* kWeatherPreferencesDomain = "com.orvane.weather";
// Stands for the ubiquitous key-value store: a local mirror domain.
inline constexpr const char* kWeatherUbiquitousMirrorDomain = "com.orvane.weather.ubiquitous";
// Internal installs only.
inline constexpr const char* kWeatherInternalPreferencesDomain = "com.orvane.weather.internal";
inline constexpr const char* kShowingCardListKey = "ShowingCardList";
// Distributed notifications between the weather app and the weather preferences' other writers.
inline constexpr const char* kWeatherPrefGroupPrefsDidUpdate = "com.orvane.weather.prefs.groupPrefsDidUpdate";
inline constexpr const char* kWeatherPrefAppToPrefsDidUpdate = "com.orvane.weather.prefs.appToPrefsDidUpdate";
inline constexpr const char* kWeatherPrefPrefsToAppDidUpdate = "com.orvane.weather.prefs.prefsToAppDidUpdate";
// In-app: the location manager began tracking.
inline constexpr const char* kWeatherLocationManagerDidBeginTrackingNotification =
    "WeatherLocationManagerDidBeginTrackingNotification";
// Forced-city keys of a demo override entry.
inline constexpr const char* kForcedCityEnabledKey = "Enabled";
inline constexpr const char* kForcedCityNameKey = "Name";
inline constexpr const char* kForcedCityConditionKey = "Condition";
inline constexpr const char* kForcedCityIsDayKey = "IsDay";
// The canned-weather file of the provider substitute, under the state root:
// {"cities": {"<locationID>": {"temperature": 12.5, "conditionCode": 30, "isDay": true,
//   "details": {"timeDigit": 1400, "sunriseTime": 545, "sunsetTime": 2012, "humidity": 60, …},
//   "hourly": [{"time": "1500", "temperature": 13, "conditionCode": 30, "precipitationChance": 10}, …],
//   "daily": [{"dayOfWeek": 3, "high": 15, "low": 7, "icon": 30}, …]}}}
// Temperatures in Celsius; the details take WeatherCityDetails' field names
// and units. A field of the wrong type is left out, an hourly or daily entry
// that is not an object is skipped. A city's "timeDigit" (its local time, HHMM)
// is the time at the provider's first canned answer; later answers move it on
// with the clock.
inline constexpr const char* kCannedWeatherPath = "/var/owner/Library/Weather/CannedWeather.json";
// The provider's base URL (its host is watched for reachability).
inline constexpr const char* kWeatherProviderBaseURL = "https://weather.orvane.example/v1/";
// Weather errors.
inline constexpr const char* kWeatherErrorDomain = "WeatherErrorDomain";

// Categories: 0 general, 4 location, 5 usage-prediction debug lines.
KQLogHandle YBLogForCategory(int category);
// The identifier the services give the place at a coordinate ("48.85,2.35").
std::string WeatherLocationIDForCoordinate(double latitude, double longitude);

// A length rounded to the pixel grid of a screen with `scale` pixels per point.
double YBRoundToPixel(double length, double scale);

// MARK: - Records

struct WeatherHourlyForecast {
    std::string time;  // "hhmm"
    double temperature = 0;
    int64_t conditionCode = kConditionCodeNone;
    double precipitationChance = 0;  // per cent, 0–100
};

struct WeatherDayForecast {
    double high = 0, low = 0;
    int64_t dayOfWeek = 0;
    int64_t icon = kConditionCodeNone;
};

// A city's current readings beyond temperature and condition. Values the
// provider did not give hold the unset value −9999 (WeatherIsUnsetValue).
struct WeatherCityDetails {
    int64_t timeDigit = 0;              // the city's time of day, hhmm
    uint64_t sunriseTime = 0, sunsetTime = 0;  // hhmm; 0 none
    uint64_t observationTime = 0;       // hhmm
    double humidity = -9999;            // per cent
    double windSpeed = -9999;           // km/h
    double windDirection = -9999;       // degrees
    std::optional<double> feelsLike;    // Celsius
    double heatIndex = -9999, windChill = -9999, dewPoint = -9999;  // Celsius
    double precipitationPast24Hours = -9999;  // centimetres
    double pressure = -9999;            // millibars
    double visibility = -9999;          // kilometres
    int64_t uvIndex = 0;
    std::optional<double> airQualityIdx;
    std::optional<double> airQualityCategory;  // 1–6
    std::string naturalLanguageDescription;
    int64_t precipitationForecast = 0;  // 3 snow, 4 hail, others rain
    std::string isoCountryCode;         // ISO 3166 alpha-2
};

// A place the user picked: the provider's identifier, name and position.
class WeatherLocation : public KQObject {
    KQ_CLASS(WeatherLocation, KQObject)

public:
    static std::shared_ptr<WeatherLocation> initWithValues(std::string displayName, std::string locationID,
                                                           KQLocationCoordinate2D coordinate, std::string timeZone);
    // Every field of a place, as a picker fills them from an offline city.
    struct Fields {
        std::string city, country, countryAbbreviation, timeZone, locationID, displayName;
        KQLocationCoordinate2D coordinate;
    };
    static std::shared_ptr<WeatherLocation> initWithFields(Fields fields);
    // From a map item (or a geocode result): name, address parts, zone and
    // position of its placemark; the identifier is the provider's for that
    // position. nullptr for an item without a placemark.
    static std::shared_ptr<WeatherLocation> initWithMapItem(const KQMapItem& item);
    const std::string& city() const { return fields_.city; }
    const std::string& country() const { return fields_.country; }
    const std::string& countryAbbreviation() const { return fields_.countryAbbreviation; }
    const std::string& displayName() const { return displayName_; }
    const std::string& locationID() const { return locationID_; }
    std::shared_ptr<KQLocation> geoLocation() const;
    KQLocationCoordinate2D coordinate() const { return coordinate_; }
    const std::string& timeZone() const { return timeZone_; }
    std::string description() const override { return displayName_; }

protected:
    WeatherLocation() = default;

private:
    Fields fields_;
    std::string displayName_, locationID_, timeZone_;
    KQLocationCoordinate2D coordinate_;
};

class City;

// Told when a city's weather update starts and when its answer arrived (main thread).
class WeatherCityUpdateObserver {
public:
    virtual ~WeatherCityUpdateObserver() = default;
    virtual void cityDidStartWeatherUpdate(const std::shared_ptr<City>& city) { (void)city; }
    virtual void cityDidFinishWeatherUpdate(const std::shared_ptr<City>& city) { (void)city; }
};

// One city and its weather. Its data age grades: 0 updated within the hour,
// 1 within six hours, 2 older or never (out of date).
class City : public KQObject {
    KQ_CLASS(City, KQObject)

public:
    static std::shared_ptr<City> init();
    static std::shared_ptr<City> initWithNameLatitudeLongitude(std::string name, double latitude, double longitude);
    // From a saved record; nullptr when a field is missing or of the wrong type.
    static std::shared_ptr<City> cityFromDictionary(const KQDictionary& record);
    KQDictionary dictionaryRepresentation() const;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    void setCoordinate(double latitude, double longitude) { latitude_ = latitude, longitude_ = longitude; }
    std::shared_ptr<KQLocation> location() const { return location_; }
    void setLocation(std::shared_ptr<KQLocation> location) { location_ = std::move(location); }
    const std::string& timeZone() const { return timeZone_; }
    void setTimeZone(std::string zone) { timeZone_ = std::move(zone); }
    const std::string& locationID() const { return locationID_; }
    void setLocationID(std::string identifier) { locationID_ = std::move(identifier); }
    std::shared_ptr<WeatherLocation> weatherLocation() const { return weatherLocation_; }
    void setWeatherLocation(std::shared_ptr<WeatherLocation> location);
    bool isLocalWeatherCity() const { return local_; }
    void setIsLocalWeatherCity(bool local) { local_ = local; }
    bool isTransient() const { return transient_; }
    void setTransient(bool transient) { transient_ = transient; }
    bool isDay() const { return day_; }
    void setIsDay(bool day) { day_ = day; }
    int64_t conditionCode() const { return conditionCode_; }
    void setConditionCode(int64_t code) { conditionCode_ = code; }
    std::optional<double> temperature() const { return temperature_; }
    void setTemperature(std::optional<double> temperature) { temperature_ = temperature; }
    const std::vector<WeatherDayForecast>& dayForecasts() const { return dayForecasts_; }
    void setDayForecasts(std::vector<WeatherDayForecast> forecasts) { dayForecasts_ = std::move(forecasts); }
    const WeatherCityDetails& details() const { return details_; }
    void setDetails(WeatherCityDetails details) { details_ = std::move(details); }
    const std::vector<WeatherHourlyForecast>& hourlyForecasts() const { return hourlyForecasts_; }
    void setHourlyForecasts(std::vector<WeatherHourlyForecast> forecasts) { hourlyForecasts_ = std::move(forecasts); }
    std::optional<KQDate> updateTime() const { return updateTime_; }
    void setUpdateTime(std::optional<KQDate> time) { updateTime_ = time; }
    int64_t weatherDataAge() const;
    bool isLockedForDemoMode() const { return lockedForDemo_; }
    void setLockedForDemoMode(bool locked) { lockedForDemo_ = locked; }
    // Not asked for by a framework client (the location updater's city).
    bool isRequestedByFrameworkClient() const { return frameworkClient_; }
    void setIsRequestedByFrameworkClient(bool requested) { frameworkClient_ = requested; }

    // Asks the provider city updater for this city alone.
    void update();
    // Whether the city keeps itself up to date while shown (the shown page's city only); data here.
    bool autoUpdate() const { return autoUpdate_; }
    void setAutoUpdate(bool autoUpdate) { autoUpdate_ = autoUpdate; }
    // Takes the other city's weather (not its identity or place).
    void populateWithDataFromCity(const City& other);
    // The same place: equal, non-empty location identifiers.
    bool isDuplicateOfCity(const City& other) const;
    // The coordinate lies in this city: the same position to two decimals, as the provider places it.
    bool containsLatitudeLongitude(double latitude, double longitude) const;
    // Drops weather older than a day.
    void discardDataIfNeeded();
    // A local city tells its views its update began (counted for tests).
    void localWeatherDidBeginUpdate() { ++updatesBegun_; }
    int _updatesBegun() const { return updatesBegun_; }

    // Held weakly; an observer added twice is told once.
    void addUpdateObserver(const std::shared_ptr<WeatherCityUpdateObserver>& observer);
    void removeUpdateObserver(const WeatherCityUpdateObserver* observer);
    size_t _updateObserverCount() const;
    void _notifyUpdateObservers(bool finished);

    std::string description() const override;

protected:
    City() = default;

private:
    std::string name_, timeZone_, locationID_;
    double latitude_ = 0, longitude_ = 0;
    std::shared_ptr<KQLocation> location_;
    std::shared_ptr<WeatherLocation> weatherLocation_;
    bool local_ = false, transient_ = false, day_ = true, lockedForDemo_ = false, frameworkClient_ = true;
    bool autoUpdate_ = false;
    int64_t conditionCode_ = kConditionCodeNone;
    std::optional<double> temperature_;
    std::vector<WeatherDayForecast> dayForecasts_;
    WeatherCityDetails details_;
    std::vector<WeatherHourlyForecast> hourlyForecasts_;
    std::optional<KQDate> updateTime_;
    int updatesBegun_ = 0;
    std::vector<std::weak_ptr<WeatherCityUpdateObserver>> updateObservers_;
};

using CityList = std::vector<std::shared_ptr<City>>;

// MARK: - Preferences

class WeatherPreferencesSyncDelegate {
public:
    virtual ~WeatherPreferencesSyncDelegate() = default;
    virtual void ubiquitousDefaultsDidChange(const KQDictionary& change) = 0;
};

class WeatherPreferences : public KQObject {
    KQ_CLASS(WeatherPreferences, KQObject)

public:
    static std::shared_ptr<WeatherPreferences> sharedPreferences();

    // The saved list, read from the domain each time (another process may
    // have written it): records that do not read as a city are dropped and
    // counted in one log line; at most kMaxAllowedCitiesCount are taken.
    CityList loadSavedCities();
    // The saved active index (32-bit); 0 when none.
    int32_t loadActiveCity();
    void setActiveCity(int32_t index);
    // Transient cities are never saved.
    void saveToDiskWithCitiesActiveCity(const CityList& cities, int64_t activeIndex);
    bool isLocalWeatherEnabled();
    void setLocalWeatherEnabled(bool enabled);
    // The location updater's newest local city, or nullptr.
    std::shared_ptr<City> localWeatherCity();
    void setLocalWeatherCity(const std::shared_ptr<City>& city);
    KQValue readDefaultValueForKey(const std::string& key);
    void writeDefaultValueForKey(const KQValue& value, const std::string& key);
    void synchronizeStateToDisk();
    // Mirrors the saved list and active index into the ubiquitous mirror domain.
    void saveToUbiquitousStore();
    void resetLocale() { ++localeResets_; }
    int _localeResets() const { return localeResets_; }

    std::shared_ptr<WeatherPreferencesSyncDelegate> syncDelegate() const { return syncDelegate_.lock(); }
    void setSyncDelegate(const std::shared_ptr<WeatherPreferencesSyncDelegate>& delegate) { syncDelegate_ = delegate; }
    // The ubiquitous store changed (the test face calls it).
    void _ubiquitousStoreChanged(const KQDictionary& change);

protected:
    WeatherPreferences() = default;

private:
    std::weak_ptr<WeatherPreferencesSyncDelegate> syncDelegate_;
    int localeResets_ = 0;
};

// Read only on internal installs; each entry type-checked by its getter.
class WeatherInternalPreferences {
public:
    static bool isInternalInstall();
    // Nil outside internal installs.
    static KQValue objectForKey(const std::string& key);
    static bool boolForKey(const std::string& key);
    static std::optional<KQDictionary> dictionaryForKey(const std::string& key);
};

// MARK: - Updaters

class WeatherCityUpdaterDelegate {
public:
    virtual ~WeatherCityUpdaterDelegate() = default;
    virtual void cityDidUpdateWeather(const std::shared_ptr<City>& city) = 0;
    virtual void cityFailedToUpdateWithError(const std::shared_ptr<City>& city, const KQErrorRef& error) = 0;
};

// The provider city updater. Answers arrive on the main queue, after the
// provider's delay, one city at a time.
class WeatherCityUpdater : public KQObject {
    KQ_CLASS(WeatherCityUpdater, KQObject)

public:
    using Completion = std::function<void(const CityList& cities, const KQErrorRef& error)>;
    static std::shared_ptr<WeatherCityUpdater> sharedCityUpdater();

    std::shared_ptr<WeatherCityUpdaterDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<WeatherCityUpdaterDelegate>& delegate) { delegate_ = delegate; }
    const std::string& trackingParameter() const { return trackingParameter_; }
    void setTrackingParameter(std::string parameter) { trackingParameter_ = std::move(parameter); }

    void updateWeatherForCities(const CityList& cities);
    // The completion gets the cities that updated and the first error.
    void updateWeatherForCitiesWithCompletionHandler(const CityList& cities, Completion completion);
    // Running requests end without their answers.
    void cancel();

protected:
    WeatherCityUpdater() = default;

private:
    std::weak_ptr<WeatherCityUpdaterDelegate> delegate_;
    std::string trackingParameter_;
    uint64_t generation_ = 0;
    friend class WeatherLocationUpdater;
};

// The provider location updater: the local city from a location.
class WeatherLocationUpdater : public KQObject {
    KQ_CLASS(WeatherLocationUpdater, KQObject)

public:
    using Completion = std::function<void(const KQErrorRef& error)>;
    static std::shared_ptr<WeatherLocationUpdater> sharedLocationUpdater();
    const std::string& trackingParameter() const { return trackingParameter_; }
    void setTrackingParameter(std::string parameter) { trackingParameter_ = std::move(parameter); }
    std::shared_ptr<City> currentCity() const { return currentCity_; }

    // Finds the local city at `location` (into `city` when given, else a new
    // one), fetches its weather, stores it as the preferences' local weather
    // city and posts "com.orvane.weather.localCityChanged".
    void updateWeatherForLocationCity(const std::shared_ptr<KQLocation>& location, const std::shared_ptr<City>& city,
                                      Completion completion = {});
    void updateWeatherForCitiesWithCompletionHandler(const CityList& cities, Completion completion);
    void cancel();
    // Location updates asked of it, for tests.
    const std::vector<std::shared_ptr<KQLocation>>& _requests() const { return requests_; }

protected:
    WeatherLocationUpdater() = default;

private:
    std::string trackingParameter_;
    std::shared_ptr<City> currentCity_;
    std::vector<std::shared_ptr<KQLocation>> requests_;
};

// MARK: - Location manager

class WeatherLocationManagerDelegate {
public:
    virtual ~WeatherLocationManagerDelegate() = default;
    virtual void weatherLocationManagerDidUpdateLocations(const std::vector<std::shared_ptr<KQLocation>>& locations) = 0;
    virtual void weatherLocationManagerDidChangeAuthorizationStatus(KQAuthorizationStatus status) = 0;
};

// Over the platform location manager. Tracking is "ready" once set up and
// "active" while fixes are wanted.
class WeatherLocationManager : public KQObject, public KQLocationManagerDelegate {
    KQ_CLASS(WeatherLocationManager, KQObject)

public:
    static std::shared_ptr<WeatherLocationManager> sharedWeatherLocationManager();

    std::shared_ptr<WeatherLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<WeatherLocationManagerDelegate>& delegate) { delegate_ = delegate; }

    bool isLocationTrackingReady() const { return ready_; }
    bool isLocationTrackingActive() const { return active_; }
    void setLocationTrackingReadyActivelyTrackingWatchExtension(bool ready, bool active, bool watchExtension);
    void setLocationTrackingActive(bool active);
    void clearLocalWeatherUpdateState();
    KQAuthorizationStatus authorizationStatus() const { return KQLocationManager::authorizationStatus(); }
    // Reads the status afresh from the location service (the settings panes ask it).
    KQAuthorizationStatus forceLoadingAuthorizationStatus() const { return KQLocationManager::authorizationStatus(); }
    bool localWeatherAuthorized() const;
    void askForLocationManagerAuthorization();

    // The local city's data is older than an hour (or there is none).
    bool isLocalStaleOrOutOfDate();
    // The last fix is older than 15 minutes (or there is none).
    bool isCacheOutOfDate() const;
    // An hour boundary passed since the last fix.
    bool hasCrossedHourBoundary() const;
    void forceLocationUpdate();
    void updateLocationWithNoConditionCheck();
    // A usable fix: valid coordinates and a horizontal accuracy of 0 to 3 km.
    bool isLocationWithInRange(const KQLocation& location) const;
    std::shared_ptr<KQLocation> location() const { return lastLocation_; }
    int _forcedUpdates() const { return forcedUpdates_; }
    int _singleUpdates() const { return singleUpdates_; }

    void locationManagerDidUpdateToLocationFromLocation(KQLocationManager& manager,
                                                        const std::shared_ptr<KQLocation>& newLocation,
                                                        const std::shared_ptr<KQLocation>& oldLocation) override;
    void locationManagerDidChangeAuthorizationStatus(KQLocationManager& manager, KQAuthorizationStatus status) override;

protected:
    WeatherLocationManager() = default;

private:
    std::shared_ptr<KQLocationManager> manager();
    void wantFix();

    std::weak_ptr<WeatherLocationManagerDelegate> delegate_;
    std::shared_ptr<KQLocationManager> manager_;
    bool ready_ = false, active_ = false;
    bool wantsFix_ = false;
    std::shared_ptr<KQLocation> lastLocation_;
    int forcedUpdates_ = 0, singleUpdates_ = 0;
};
