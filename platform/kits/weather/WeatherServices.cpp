/*
 * Answers weather requests for cities from scripted or canned data, stores cities and settings in
 * preferences and follows the device's location for local weather. A request goes to
 * WeatherCityUpdater, waits on the main queue, gets an answer or error per city from answerFor and
 * writes answers into the City objects before telling delegate, observers and completion.
 * WeatherLocationUpdater sends local weather down the same path, then copies and saves the result.
 * WeatherLocationManager decides which location fixes reach its delegate. The provider state,
 * which the testing functions fill, is shared by all requests and guarded by its mutex.
 */
#include "platform/kits/weather/WeatherServices.h"

#include <algorithm>

#include "platform/location/KQMapSearch.h"

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/weather/WeatherServicesTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// These names are the stored format; renaming one would leave the values already saved under the
// old name unread.
constexpr const char* kCitiesKey = "Cities";
constexpr const char* kActiveCityKey = "ActiveCity";
constexpr const char* kLocalWeatherEnabledKey = "LocalWeatherEnabled";
constexpr const char* kLocalWeatherCityKey = "LocalWeatherCity";

// What the provider answers with and what it was asked. Answers and errors are keyed by location
// ID, and requests holds one list of IDs per call. Every field is read and written with the mutex
// held.
struct ProviderState {
    std::mutex mutex;
    std::map<std::string, WeatherServicesTesting::Answer> answers;
    std::map<std::string, KQErrorRef> errors;
    double delay = 0;
    std::vector<std::vector<std::string>> requests;
    // When the canned file was first answered: its cities' times stand at that moment.
    std::optional<KQDate> cannedSince;
};

ProviderState& provider()
{
    static ProviderState* s = [] {
        // Allocated once and not freed, so it is still there for late callers during exit. The
        // reset hook empties the fields instead of replacing the object, because callers hold
        // references to it.
        auto* made = new ProviderState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->answers.clear();
            made->errors.clear();
            made->delay = 0;
            made->requests.clear();
            made->cannedSince.reset();
        });
        return made;
    }();
    return *s;
}

std::shared_ptr<KQPreferences> prefs() { return KQPreferences::sharedInstance(); }

KQErrorRef weatherError(int64_t code) { return KQError::make(kWeatherErrorDomain, code); }

// The canned file's cities, read once for a whole batch; null when it is missing or malformed.
nlohmann::json cannedCities()
{
    std::ifstream in(KQRoot::resolve(kCannedWeatherPath));
    if (!in) return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, malformed text gives a discarded value rather than a throw, and
    // the test below turns that into null.
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("cities") || !json["cities"].is_object())
        return nullptr;
    // Moved because returning a part of a local object would otherwise copy the whole tree.
    return std::move(json["cities"]);
}

// The value of `key` in `object` when it has the wanted kind.
template <class T>
void readField(const nlohmann::json& object, const char* key, T& into)
{
    // A missing key or a value of the wrong kind leaves the target untouched, so the record's own
    // default stands. For an integer field 3 is taken and 3.0 is not, since the parser keeps it as
    // a floating number; an unsigned field also passes over -1.
    auto found = object.find(key);
    if (found == object.end()) return;
    if constexpr (std::is_same_v<T, std::string>) {
        if (found->is_string()) into = *found;
    } else if constexpr (std::is_unsigned_v<T>) {
        if (found->is_number_unsigned()) into = found->get<T>();
    } else if constexpr (std::is_integral_v<T>) {
        if (found->is_number_integer()) into = found->get<T>();
    } else {
        if (found->is_number()) into = found->get<double>();
    }
}

// Chosen over the template for optional numbers. Without a number in the file the optional stays
// as it was, which lets a reader tell "not given" from zero.
void readField(const nlohmann::json& object, const char* key, std::optional<double>& into)
{
    if (auto found = object.find(key); found != object.end() && found->is_number()) into = found->get<double>();
}

// The forecasts and details of one canned city.
void readCannedForecasts(const nlohmann::json& entry, WeatherServicesTesting::Answer& answer)
{
    if (auto hourly = entry.find("hourly"); hourly != entry.end() && hourly->is_array()) {
        for (const auto& hour : *hourly) {
            // An entry that is not an object is dropped, but an empty object still adds an hour
            // with default values, so the positions of the later hours hold.
            if (!hour.is_object()) continue;
            WeatherHourlyForecast made;
            readField(hour, "time", made.time);
            readField(hour, "temperature", made.temperature);
            readField(hour, "conditionCode", made.conditionCode);
            readField(hour, "precipitationChance", made.precipitationChance);
            answer.hourlyForecasts.push_back(std::move(made));
        }
    }
    if (auto daily = entry.find("daily"); daily != entry.end() && daily->is_array()) {
        for (const auto& day : *daily) {
            if (!day.is_object()) continue;
            WeatherDayForecast made;
            readField(day, "high", made.high);
            readField(day, "low", made.low);
            readField(day, "dayOfWeek", made.dayOfWeek);
            readField(day, "icon", made.icon);
            answer.dayForecasts.push_back(made);
        }
    }
    auto details = entry.find("details");
    // Returning here skips nothing but the details, which is why they are read after both forecast
    // lists.
    if (details == entry.end() || !details->is_object()) return;
    WeatherCityDetails& d = answer.details;
    readField(*details, "timeDigit", d.timeDigit);
    readField(*details, "sunriseTime", d.sunriseTime);
    readField(*details, "sunsetTime", d.sunsetTime);
    readField(*details, "observationTime", d.observationTime);
    readField(*details, "humidity", d.humidity);
    readField(*details, "windSpeed", d.windSpeed);
    readField(*details, "windDirection", d.windDirection);
    readField(*details, "feelsLike", d.feelsLike);
    readField(*details, "dewPoint", d.dewPoint);
    readField(*details, "precipitationPast24Hours", d.precipitationPast24Hours);
    readField(*details, "pressure", d.pressure);
    readField(*details, "visibility", d.visibility);
    readField(*details, "uvIndex", d.uvIndex);
    readField(*details, "airQualityIdx", d.airQualityIdx);
    readField(*details, "airQualityCategory", d.airQualityCategory);
    readField(*details, "naturalLanguageDescription", d.naturalLanguageDescription);
    readField(*details, "precipitationForecast", d.precipitationForecast);
    readField(*details, "isoCountryCode", d.isoCountryCode);
}

// The answer for one city: the script, else the canned file; an error when neither knows it.
std::variant<WeatherServicesTesting::Answer, KQErrorRef> answerFor(const std::string& locationID,
                                                              const nlohmann::json& cities)
{
    {
        // This block ends before the canned lookup because the mutex is locked again further down,
        // and a std::mutex locked twice on one thread deadlocks.
        ProviderState& p = provider();
        std::lock_guard lock(p.mutex);
        // Errors are looked up first, so a scripted error wins over a scripted answer for the same
        // city.
        if (auto e = p.errors.find(locationID); e != p.errors.end()) return e->second;
        if (auto a = p.answers.find(locationID); a != p.answers.end()) return a->second;
    }
    if (cities.is_object()) {
        if (auto entry = cities.find(locationID); entry != cities.end() && entry->is_object()) {
            WeatherServicesTesting::Answer answer;
            if (auto t = entry->find("temperature"); t != entry->end() && t->is_number()) answer.temperature = *t;
            if (auto c = entry->find("conditionCode"); c != entry->end() && c->is_number_integer())
                answer.conditionCode = *c;
            if (auto d = entry->find("isDay"); d != entry->end() && d->is_boolean()) answer.isDay = *d;
            readCannedForecasts(*entry, answer);
            // A city's local time moves on with the clock from the first canned answer, so a later
            // update starts its hours where the day has got to.
            double elapsed = 0;
            {
                ProviderState& p = provider();
                std::lock_guard lock(p.mutex);
                // One starting moment serves all canned cities, so their clocks advance together.
                // Scripted answers return earlier and keep the time they were given.
                if (!p.cannedSince) p.cannedSince = KQDate::now();
                elapsed = KQDate::now().timeIntervalSinceDate(*p.cannedSince);
            }
            auto& time = answer.details.timeDigit;
            // timeDigit is a clock reading written as hours times 100 plus minutes, so it has to
            // become minutes before time can be added. With 2350 and 25 minutes elapsed, 23 * 60 +
            // 50 + 25 is 1455, which wraps past midnight to 15, that is 0:15. A clock set back
            // counts as no time elapsed.
            const int64_t minutes = (time / 100) * 60 + time % 100 + int64_t(std::floor(std::max(0.0, elapsed) / 60));
            time = ((minutes / 60) % 24) * 100 + minutes % 60;
            return answer;
        }
    }
    return weatherError(1);
}

void applyAnswer(City& city, const WeatherServicesTesting::Answer& answer)
{
    city.setTemperature(answer.temperature);
    city.setConditionCode(answer.conditionCode);
    city.setIsDay(answer.isDay);
    // An answer is the city's whole weather: what it leaves out is gone.
    city.setHourlyForecasts(answer.hourlyForecasts);
    city.setDayForecasts(answer.dayForecasts);
    city.setDetails(answer.details);
    // This stamp brings weatherDataAge back to 0 and restarts the day that discardDataIfNeeded
    // waits for.
    city.setUpdateTime(KQDate::now());
}

// Read when a request is made, so changing the delay does not move requests that are already
// queued.
double delay()
{
    ProviderState& p = provider();
    std::lock_guard lock(p.mutex);
    return p.delay;
}

void recordRequest(const CityList& cities)
{
    // The IDs are gathered before locking to keep the lock short. The list must hold no null
    // cities, and an empty list is recorded as an empty request.
    std::vector<std::string> ids;
    for (const auto& c : cities) ids.push_back(c->locationID());
    ProviderState& p = provider();
    std::lock_guard lock(p.mutex);
    p.requests.push_back(std::move(ids));
}

// The provider's identifier for a position: rounded to two decimals.
}  // namespace

// 59.9139, 10.7522 gives "59.91,10.75". Positions that round to the same text share an identifier,
// and with it their answers, and cities carrying it count as duplicates.
std::string WeatherLocationIDForCoordinate(double latitude, double longitude)
{
    return KQFormat("%.2f,%.2f", latitude, longitude);
}

KQLogHandle YBLogForCategory(int category) { return KQLogCreate("com.orvane.weather", std::to_string(category)); }

// MARK: - Records

std::shared_ptr<WeatherLocation> WeatherLocation::initWithValues(std::string displayName, std::string locationID,
                                                                 KQLocationCoordinate2D coordinate, std::string timeZone)
{
    auto made = std::shared_ptr<WeatherLocation>(new WeatherLocation());
    made->displayName_ = std::move(displayName);
    made->locationID_ = std::move(locationID);
    made->coordinate_ = coordinate;
    made->timeZone_ = std::move(timeZone);
    return made;
}

std::shared_ptr<WeatherLocation> WeatherLocation::initWithFields(Fields fields)
{
    // The strings are copied out first; moving fields before this call would pass on emptied ones.
    auto made = initWithValues(fields.displayName, fields.locationID, fields.coordinate, fields.timeZone);
    made->fields_ = std::move(fields);
    return made;
}

std::shared_ptr<WeatherLocation> WeatherLocation::initWithMapItem(const KQMapItem& item)
{
    const auto& placemark = item.placemark();
    // Without a position there is no identifier to build, so such an item gives no location at
    // all.
    if (!placemark || !placemark->location()) return nullptr;
    Fields fields;
    fields.coordinate = placemark->location()->coordinate();
    // The city is the locality when there is one, while the display name prefers the item's own
    // name. An item "Central Station" in "Oslo" gets city "Oslo" and display name "Central
    // Station"; an item without a name shows "Oslo".
    fields.city = placemark->locality().value_or(item.name());
    fields.country = placemark->country().value_or("");
    fields.countryAbbreviation = placemark->ISOcountryCode().value_or("");
    fields.timeZone = placemark->timeZone().value_or("");
    fields.locationID = WeatherLocationIDForCoordinate(fields.coordinate.latitude, fields.coordinate.longitude);
    fields.displayName = item.name().empty() ? fields.city : item.name();
    return initWithFields(std::move(fields));
}

std::shared_ptr<KQLocation> WeatherLocation::geoLocation() const
{
    // Built anew on each call and stamped with the current time, so the timestamp does not tell
    // when the place was set.
    return KQLocation::initWithCoordinate(coordinate_, 0, 0, -1, KQDate::now());
}

std::shared_ptr<City> City::init() { return std::shared_ptr<City>(new City()); }

// Takes the coordinates unchecked and sets no location ID. cityFromDictionary does its range
// checks before coming here.
std::shared_ptr<City> City::initWithNameLatitudeLongitude(std::string name, double latitude, double longitude)
{
    auto made = init();
    made->name_ = std::move(name);
    made->latitude_ = latitude;
    made->longitude_ = longitude;
    made->location_ = KQLocation::initWithCoordinate({latitude, longitude}, 0, 0, -1, KQDate::now());
    return made;
}

void City::setWeatherLocation(std::shared_ptr<WeatherLocation> location)
{
    weatherLocation_ = std::move(location);
    // Clearing the location keeps the identifier, so the city can still be updated and compared.
    if (weatherLocation_) locationID_ = weatherLocation_->locationID();
}

// Reads a record written by dictionaryRepresentation and gives null if a field is unfit, rather
// than a half-filled city. Name, position and identifier are required; the time zone and the local
// flag may be absent.
std::shared_ptr<City> City::cityFromDictionary(const KQDictionary& record)
{
    KQValue name = record.get(KQValue("name")), latitude = record.get(KQValue("latitude")),
            longitude = record.get(KQValue("longitude")), identifier = record.get(KQValue("locationID"));
    if (!name.isString() || !identifier.isString()) return nullptr;
    // Booleans are refused by name so that a stored true cannot pass for a latitude of 1.
    if (!latitude.isNumber() || latitude.isBool() || !longitude.isNumber() || longitude.isBool()) return nullptr;
    double lat = latitude.doubleValue(), lon = longitude.doubleValue();
    // The limits themselves are valid: latitude 90 and longitude -180 pass.
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 180) return nullptr;
    auto city = initWithNameLatitudeLongitude(name.stringValue(), lat, lon);
    city->locationID_ = identifier.stringValue();
    KQValue zone = record.get(KQValue("timeZone")), local = record.get(KQValue("isLocalWeatherCity"));
    // Absent is fine here, but a present value of another type rejects the whole record.
    if (!zone.isNil() && !zone.isString()) return nullptr;
    if (!local.isNil() && !local.isBool()) return nullptr;
    city->timeZone_ = zone.isString() ? zone.stringValue() : "";
    city->local_ = local.isBool() && local.boolValue();
    return city;
}

// The keys must match those cityFromDictionary reads. Weather and its update time are left out, so
// a city read back has a data age of 2 until it is updated.
KQDictionary City::dictionaryRepresentation() const
{
    return KQDictionary{{KQValue("name"), KQValue(name_)},
                        {KQValue("latitude"), KQValue(latitude_)},
                        {KQValue("longitude"), KQValue(longitude_)},
                        {KQValue("locationID"), KQValue(locationID_)},
                        {KQValue("timeZone"), KQValue(timeZone_)},
                        {KQValue("isLocalWeatherCity"), KQValue(local_)}};
}

// Grades the data: 0 below one hour, 1 below six hours, 2 for older data or none. Data 90 minutes
// old gives 1, and exactly one hour already counts as 1. A stamp in the future gives 0.
int64_t City::weatherDataAge() const
{
    if (!updateTime_) return 2;
    double age = -updateTime_->timeIntervalSinceNow();
    return age < 3600 ? 0 : age < 6 * 3600 ? 1 : 2;
}

// Needs a city owned by a shared_ptr, as those from init are; shared_from_this throws otherwise.
void City::update() { WeatherCityUpdater::sharedCityUpdater()->updateWeatherForCities({std::static_pointer_cast<City>(shared_from_this())}); }

void City::addUpdateObserver(const std::shared_ptr<WeatherCityUpdateObserver>& observer)
{
    if (!observer) return;
    // Entries of observers that are gone are swept here, so the list does not grow with them.
    // Observers are held weakly, and adding one twice still notifies it once.
    std::erase_if(updateObservers_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : updateObservers_)
        if (weak.lock() == observer) return;
    updateObservers_.push_back(observer);
}

void City::removeUpdateObserver(const WeatherCityUpdateObserver* observer)
{
    // Expired entries go too, so this also works from an observer's destructor, where its weak
    // pointer can no longer be locked.
    std::erase_if(updateObservers_, [observer](const auto& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == observer;
    });
}

size_t City::_updateObserverCount() const
{
    return size_t(std::count_if(updateObservers_.begin(), updateObservers_.end(),
                                [](const auto& weak) { return !weak.expired(); }));
}

void City::_notifyUpdateObservers(bool finished)
{
    auto self = std::static_pointer_cast<City>(shared_from_this());
    // A callback may add or remove observers, which would break iteration over the member list, so
    // the loop runs over a copy. An observer removed during the round is still called if it is
    // alive.
    auto observers = updateObservers_;
    for (const auto& weak : observers) {
        auto observer = weak.lock();
        if (!observer) continue;
        if (finished)
            observer->cityDidFinishWeatherUpdate(self);
        else
            observer->cityDidStartWeatherUpdate(self);
    }
}

// Takes over the weather and its update time but not the name, position, identifier, local flag or
// observers. The data age therefore follows the source city.
void City::populateWithDataFromCity(const City& other)
{
    if (&other == this) return;

    day_ = other.day_;
    conditionCode_ = other.conditionCode_;
    temperature_ = other.temperature_;
    dayForecasts_ = other.dayForecasts_;
    details_ = other.details_;
    hourlyForecasts_ = other.hourlyForecasts_;
    updateTime_ = other.updateTime_;
}

bool City::containsLatitudeLongitude(double latitude, double longitude) const
{
    // Compares whole hundredths of a degree. 37.7712 and 37.7749 both give 3777 and match, while
    // 37.7751 gives 3778 and does not. The finite tests come first because llround has no defined
    // result for NaN or infinity.
    auto cell = [](double degrees) { return std::llround(degrees * 100); };
    return std::isfinite(latitude) && std::isfinite(longitude) && cell(latitude) == cell(latitude_) &&
           cell(longitude) == cell(longitude_);
}

// Two cities without an identifier are not duplicates of each other, even though their empty
// strings are equal.
bool City::isDuplicateOfCity(const City& other) const { return !locationID_.empty() && locationID_ == other.locationID_; }

void City::discardDataIfNeeded()
{
    // Data exactly 24 hours old is kept. The update time survives the clearing, so the city still
    // reports age 2 and not fresh data.
    if (!updateTime_ || -updateTime_->timeIntervalSinceNow() <= 24 * 3600) return;
    temperature_.reset();
    conditionCode_ = kConditionCodeNone;
    dayForecasts_.clear();
    details_ = {};
    hourlyForecasts_.clear();
}

std::string City::description() const
{
    // For example "<City Oslo 59.91,10.75 local>".
    return KQFormat("<City %@ %@%@>", name_, locationID_, std::string(local_ ? " local" : ""));
}

// MARK: - Preferences

std::shared_ptr<WeatherPreferences> WeatherPreferences::sharedPreferences()
{
    return KQShared<WeatherPreferences>::get([] { return std::shared_ptr<WeatherPreferences>(new WeatherPreferences()); });
}

// Rebuilds the list in stored order. A bad record is skipped and counted instead of failing the
// load, and one log line reports the total. Anything but an array gives an empty list.
CityList WeatherPreferences::loadSavedCities()
{
    prefs()->synchronize(kWeatherPreferencesDomain);
    KQValue saved = prefs()->valueForKey(kWeatherPreferencesDomain, kCitiesKey);
    CityList cities;
    if (!saved.isArray()) return cities;
    int64_t dropped = 0;
    for (const auto& record : saved.arrayValue()) {
        auto city = record.isDictionary() ? City::cityFromDictionary(record.dictionaryValue()) : nullptr;
        // The limit counts cities already kept, so a malformed record does not use up a place.
        if (!city || static_cast<int64_t>(cities.size()) >= kMaxAllowedCitiesCount) {
            ++dropped;
            continue;
        }
        cities.push_back(city);
    }
    if (dropped > 0) KQLogError(YBLogForCategory(0), "Dropped %lld saved cities that were malformed or beyond the maximum",
                                static_cast<long long>(dropped));
    return cities;
}

int32_t WeatherPreferences::loadActiveCity()
{
    KQValue value = prefs()->valueForKey(kWeatherPreferencesDomain, kActiveCityKey);
    if (!value.isNumber() || value.isBool()) return 0;
    int64_t index = value.integerValue();
    // Tests only that the number fits the return type. A negative index or one beyond the list
    // comes through, so callers compare it with their cities before using it.
    return index < INT32_MIN || index > INT32_MAX ? 0 : static_cast<int32_t>(index);
}

void WeatherPreferences::saveToDiskWithCitiesActiveCity(const CityList& cities, int64_t activeIndex)
{
    KQArray records;
    for (const auto& city : cities)
        if (!city->isTransient()) records.add(city->dictionaryRepresentation());
    prefs()->setValueForKey(kWeatherPreferencesDomain, kCitiesKey, records);
    prefs()->setValueForKey(kWeatherPreferencesDomain, kActiveCityKey, KQValue(activeIndex));
}

bool WeatherPreferences::isLocalWeatherEnabled() { return prefs()->boolForKey(kWeatherPreferencesDomain, kLocalWeatherEnabledKey); }

void WeatherPreferences::setLocalWeatherEnabled(bool enabled)
{
    prefs()->setValueForKey(kWeatherPreferencesDomain, kLocalWeatherEnabledKey, KQValue(enabled));
}

// Makes a new City on each call, so changes to it are lost unless they go back through
// setLocalWeatherCity. Null when nothing valid is stored.
std::shared_ptr<City> WeatherPreferences::localWeatherCity()
{
    KQValue record = prefs()->valueForKey(kWeatherPreferencesDomain, kLocalWeatherCityKey);
    if (!record.isDictionary()) return nullptr;
    auto city = City::cityFromDictionary(record.dictionaryValue());
    // The flag is set whatever the record says, since this key holds nothing but the local city.
    if (city) city->setIsLocalWeatherCity(true);
    // The weather itself rides with the updater's current city.
    auto current = WeatherLocationUpdater::sharedLocationUpdater()->currentCity();
    // Matching identifiers are required so that weather for an earlier place is not shown under
    // the stored one.
    if (city && current && current->locationID() == city->locationID()) city->populateWithDataFromCity(*current);
    return city;
}

void WeatherPreferences::setLocalWeatherCity(const std::shared_ptr<City>& city)
{
    // No city stores a nil value in place of the record.
    prefs()->setValueForKey(kWeatherPreferencesDomain, kLocalWeatherCityKey,
                            city ? KQValue(city->dictionaryRepresentation()) : KQValue());
}

KQValue WeatherPreferences::readDefaultValueForKey(const std::string& key)
{
    return prefs()->valueForKey(kWeatherPreferencesDomain, key);
}

void WeatherPreferences::setActiveCity(int32_t index) { prefs()->setValueForKey(kWeatherPreferencesDomain, kActiveCityKey, KQValue(int64_t(index))); }

void WeatherPreferences::writeDefaultValueForKey(const KQValue& value, const std::string& key)
{
    prefs()->setValueForKey(kWeatherPreferencesDomain, key, value);
}

void WeatherPreferences::synchronizeStateToDisk() { prefs()->synchronize(kWeatherPreferencesDomain); }

// Copies what the preferences hold at this moment, so changes have to be saved there first to be
// included.
void WeatherPreferences::saveToUbiquitousStore()
{
    for (const char* key : {kCitiesKey, kActiveCityKey})
        prefs()->setValueForKey(kWeatherUbiquitousMirrorDomain, key, prefs()->valueForKey(kWeatherPreferencesDomain, key));
}

void WeatherPreferences::_ubiquitousStoreChanged(const KQDictionary& change)
{
    // The change is passed on and not stored; applying it is up to the delegate. Without a
    // delegate it is dropped.
    if (auto delegate = syncDelegate()) delegate->ubiquitousDefaultsDidChange(change);
}

bool WeatherInternalPreferences::isInternalInstall() { return KQDeviceAnswers::isInternalInstall(); }

KQValue WeatherInternalPreferences::objectForKey(const std::string& key)
{
    // The other readers of this class go through here, so this one test keeps internal settings
    // without effect on ordinary installs.
    if (!isInternalInstall()) return KQValue();
    return prefs()->valueForKey(kWeatherInternalPreferencesDomain, key);
}

bool WeatherInternalPreferences::boolForKey(const std::string& key)
{
    KQValue value = objectForKey(key);
    // A value that is not a boolean counts as false instead of being converted.
    return value.isBool() && value.boolValue();
}

std::optional<KQDictionary> WeatherInternalPreferences::dictionaryForKey(const std::string& key)
{
    KQValue value = objectForKey(key);
    if (!value.isDictionary()) return std::nullopt;
    return value.dictionaryValue();
}

// MARK: - Updaters

std::shared_ptr<WeatherCityUpdater> WeatherCityUpdater::sharedCityUpdater()
{
    return KQShared<WeatherCityUpdater>::get([] { return std::shared_ptr<WeatherCityUpdater>(new WeatherCityUpdater()); });
}

void WeatherCityUpdater::updateWeatherForCities(const CityList& cities)
{
    updateWeatherForCitiesWithCompletionHandler(cities, nullptr);
}

// Records the request and tells the observers it started before returning; the answers come later
// on the main queue, even with no delay. The completion gets the cities that were updated and the
// first error, and both can be present when some cities fail.
void WeatherCityUpdater::updateWeatherForCitiesWithCompletionHandler(const CityList& cities, Completion completion)
{
    recordRequest(cities);
    KQLogDefault(YBLogForCategory(0), "Provider asked for %lld cities", static_cast<long long>(cities.size()));
    for (const auto& city : cities) city->_notifyUpdateObservers(false);
    // Remembered to recognise a cancel. If it is 3 here and cancel() makes it 4 before the block
    // runs, the block returns without touching a city or calling the completion. Requests made
    // afterwards carry 4 and run.
    uint64_t generation = generation_;
    // Held weakly so that a waiting request does not keep the updater alive. The cities are
    // captured by value and do stay alive until the block has run.
    std::weak_ptr<WeatherCityUpdater> weak = std::static_pointer_cast<WeatherCityUpdater>(shared_from_this());
    KQQueue::main()->after(delay(), [weak, generation, cities, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        CityList updated;
        KQErrorRef first;
        const nlohmann::json canned = cannedCities();
        for (const auto& city : cities) {
            auto answer = answerFor(city->locationID(), canned);
            if (auto* error = std::get_if<KQErrorRef>(&answer)) {
                // A failed city keeps its earlier weather, and the loop goes on to the others. The
                // delegate hears of each error, the completion just of the first.
                if (!first) first = *error;
                if (auto d = self->delegate()) d->cityFailedToUpdateWithError(city, *error);
                continue;
            }
            applyAnswer(*city, std::get<WeatherServicesTesting::Answer>(answer));
            updated.push_back(city);
            // The city is filled before anyone is told, and the delegate comes before the city's
            // own observers. The delegate is fetched again for each city because a callback may
            // have changed it.
            if (auto d = self->delegate()) d->cityDidUpdateWeather(city);
            city->_notifyUpdateObservers(true);
        }
        // An empty request also ends here, with no cities and no error.
        if (completion) completion(updated, first);
    });
}

// Outdates the requests waiting at this moment, all callers' alike, since they share one updater.
void WeatherCityUpdater::cancel() { ++generation_; }

std::shared_ptr<WeatherLocationUpdater> WeatherLocationUpdater::sharedLocationUpdater()
{
    return KQShared<WeatherLocationUpdater>::get(
        [] { return std::shared_ptr<WeatherLocationUpdater>(new WeatherLocationUpdater()); });
}

// Makes the given city, or a new one, the local city at this location and asks for its weather.
// The location must not be null. Position, identifier and currentCity are in place when this
// returns, while the weather and the saved record follow with the answer.
void WeatherLocationUpdater::updateWeatherForLocationCity(const std::shared_ptr<KQLocation>& location,
                                                          const std::shared_ptr<City>& city, Completion completion)
{
    requests_.push_back(location);
    auto c = location->coordinate();
    auto target = city ? city : City::init();
    target->setIsLocalWeatherCity(true);
    target->setCoordinate(c.latitude, c.longitude);
    target->setLocation(location);
    target->setLocationID(WeatherLocationIDForCoordinate(c.latitude, c.longitude));
    // A name the city already has is kept; otherwise the position stands in for it, such as
    // "59.91, 10.75".
    if (target->name().empty()) target->setName(KQFormat("%.2f, %.2f", c.latitude, c.longitude));
    currentCity_ = target;
    // A separate city with the same identifier carries the request, so the target's weather
    // changes in one step on success and stays as it was on failure. The city updater's delegate
    // is therefore handed this object, not the target.
    auto found = City::init();
    found->setLocationID(target->locationID());
    WeatherCityUpdater::sharedCityUpdater()->updateWeatherForCitiesWithCompletionHandler(
        {found}, [target, found, completion = std::move(completion)](const CityList&, const KQErrorRef& error) {
            if (!error) {
                target->populateWithDataFromCity(*found);
                // Saved before the notification goes out, so a listener that reads the local city
                // in response finds the new record.
                WeatherPreferences::sharedPreferences()->setLocalWeatherCity(target);
                KQKelpra::post("com.orvane.weather.localCityChanged");
            }
            if (completion) completion(error);
        });
}

void WeatherLocationUpdater::updateWeatherForCitiesWithCompletionHandler(const CityList& cities, Completion completion)
{
    WeatherCityUpdater::sharedCityUpdater()->updateWeatherForCitiesWithCompletionHandler(
        cities, [completion = std::move(completion)](const CityList&, const KQErrorRef& error) {
            if (completion) completion(error);
        });
}

void WeatherLocationUpdater::cancel() {}

// MARK: - Location manager

std::shared_ptr<WeatherLocationManager> WeatherLocationManager::sharedWeatherLocationManager()
{
    return KQShared<WeatherLocationManager>::get(
        [] { return std::shared_ptr<WeatherLocationManager>(new WeatherLocationManager()); });
}

std::shared_ptr<KQLocationManager> WeatherLocationManager::manager()
{
    // Created on first use, with this object as its delegate. shared_from_this needs the object to
    // be owned by a shared_ptr, as the shared instance is.
    if (!manager_) {
        manager_ = KQLocationManager::init();
        manager_->setDelegate(std::static_pointer_cast<WeatherLocationManager>(shared_from_this()));
    }
    return manager_;
}

void WeatherLocationManager::setLocationTrackingReadyActivelyTrackingWatchExtension(bool ready, bool active, bool)
{
    // Readiness is remembered but does not hold tracking back; the active flag alone decides that.
    ready_ = ready;
    setLocationTrackingActive(active);
}

void WeatherLocationManager::setLocationTrackingActive(bool active)
{
    active_ = active;
    if (active) {
        manager()->startUpdatingLocation();
        KQNotificationCenter::defaultCenter().postNotificationName(kWeatherLocationManagerDidBeginTrackingNotification);
    } else if (!wantsFix_) {
        manager()->stopUpdatingLocation();
    }
}

void WeatherLocationManager::clearLocalWeatherUpdateState()
{
    // With no last location, isCacheOutOfDate and hasCrossedHourBoundary both answer true.
    // Dropping the wanted fix means a location arriving without active tracking is ignored.
    lastLocation_ = nullptr;
    wantsFix_ = false;
}

bool WeatherLocationManager::localWeatherAuthorized() const
{
    auto status = authorizationStatus();
    return status == KQAuthorizationStatus::AuthorizedAlways || status == KQAuthorizationStatus::AuthorizedWhenInUse;
}

void WeatherLocationManager::askForLocationManagerAuthorization() { manager()->requestWhenInUseAuthorization(); }

bool WeatherLocationManager::isLocalStaleOrOutOfDate()
{
    auto city = WeatherLocationUpdater::sharedLocationUpdater()->currentCity();
    // Any age above 0 counts as stale, that is, weather at least an hour old.
    return !city || city->weatherDataAge() > 0;
}

bool WeatherLocationManager::isCacheOutOfDate() const
{
    // A location exactly 15 minutes old still counts as current.
    return !lastLocation_ || -lastLocation_->timestamp().timeIntervalSinceNow() > 15 * 60;
}

bool WeatherLocationManager::hasCrossedHourBoundary() const
{
    if (!lastLocation_) return true;
    // Compares hour numbers, not elapsed time. A fix at 10:59 seen at 11:01 has crossed although
    // two minutes passed; one at 10:01 seen at 10:59 has not.
    return std::floor(lastLocation_->timestamp().timeIntervalSinceReferenceDate() / 3600) !=
           std::floor(KQDate::now().timeIntervalSinceReferenceDate() / 3600);
}

// Callers may be on any queue; the platform manager is the main queue's.
void WeatherLocationManager::wantFix()
{
    std::weak_ptr<WeatherLocationManager> weak = std::static_pointer_cast<WeatherLocationManager>(shared_from_this());
    // The flag is set inside the block as well, so it changes on the same queue that starts the
    // manager. A manager object gone by then makes this a no-op.
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) {
            self->wantsFix_ = true;
            self->manager()->startUpdatingLocation();
        }
    });
}

void WeatherLocationManager::forceLocationUpdate()
{
    // This and updateLocationWithNoConditionCheck ask for the same fix; the separate counters tell
    // the two kinds of request apart.
    ++forcedUpdates_;
    wantFix();
}

void WeatherLocationManager::updateLocationWithNoConditionCheck()
{
    ++singleUpdates_;
    wantFix();
}

bool WeatherLocationManager::isLocationWithInRange(const KQLocation& location) const
{
    auto c = location.coordinate();
    double accuracy = location.horizontalAccuracy();
    // A negative accuracy marks an invalid position and fails, as does NaN, which fails both
    // comparisons. An accuracy of 65 passes, and so does exactly 3000.
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90 &&
           std::fabs(c.longitude) <= 180 && accuracy >= 0 && accuracy <= 3000;
}

void WeatherLocationManager::locationManagerDidUpdateToLocationFromLocation(KQLocationManager&,
                                                                            const std::shared_ptr<KQLocation>& newLocation,
                                                                            const std::shared_ptr<KQLocation>&)
{
    // Ignores locations nobody asked for, such as one still on its way after tracking ended.
    if (!active_ && !wantsFix_) return;
    // Cleared before the delegate is called, so a delegate that turns tracking off in response
    // finds no fix pending and the manager is stopped.
    wantsFix_ = false;
    lastLocation_ = newLocation;
    // A one-time fix is done with its first location; active tracking keeps the manager running.
    if (!active_) manager()->stopUpdatingLocation();
    if (auto d = delegate()) d->weatherLocationManagerDidUpdateLocations({newLocation});
}

void WeatherLocationManager::locationManagerDidChangeAuthorizationStatus(KQLocationManager&, KQAuthorizationStatus status)
{
    if (auto d = delegate()) d->weatherLocationManagerDidChangeAuthorizationStatus(status);
}

// MARK: - Test face

namespace WeatherServicesTesting {

void setAnswer(const std::string& locationID, Answer answer)
{
    ProviderState& p = provider();
    std::lock_guard lock(p.mutex);
    // An older error has to go, because answerFor looks at errors first and would hide the new
    // answer.
    p.errors.erase(locationID);
    p.answers[locationID] = answer;
}

void setError(const std::string& locationID, KQErrorRef error)
{
    ProviderState& p = provider();
    std::lock_guard lock(p.mutex);
    // A scripted answer for the city stays in place but is hidden while the error stands.
    p.errors[locationID] = std::move(error);
}

void setDelay(double seconds)
{
    ProviderState& p = provider();
    std::lock_guard lock(p.mutex);
    p.delay = seconds;
}

std::vector<std::vector<std::string>> requests()
{
    ProviderState& p = provider();
    std::lock_guard lock(p.mutex);
    // Returns a copy made under the lock, so the caller can read it while new requests come in.
    return p.requests;
}

void clearRequests()
{
    ProviderState& p = provider();
    std::lock_guard lock(p.mutex);
    p.requests.clear();
}

void changeUbiquitousStore(const KQDictionary& change) { WeatherPreferences::sharedPreferences()->_ubiquitousStoreChanged(change); }

}  // namespace WeatherServicesTesting

KQ_REGISTER_CLASS(City)

double YBRoundToPixel(double length, double scale)
{
    // Written as a negated test so that a NaN scale is caught along with zero and negative ones;
    // the length is then rounded to whole points.
    if (!(scale > 0)) return std::round(length);
    // 10.3 at scale 2 is 20.6 pixels, rounded to 21, which gives 10.5.
    return std::round(length * scale) / scale;
}
