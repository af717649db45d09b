/*
 * Answers place searches and geocoding from scripted data, and looks up cities in an SQLite file
 * under the state root. Completer and geocoder calls record the request and take their answer
 * under one shared mutex, then pass the result to the global queue. Map items come from a library
 * opened on first need, whose entry point is cached until a reset. The mutex is not recursive, so
 * items are made and delegates and handlers called outside it. The test functions at the end fill
 * the same state and files, so they must run before the calls they are meant to affect.
 */
#include "platform/location/KQMapSearch.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQLocale.h"
#include "platform/location/KQMapSearchTesting.h"
#include "platform/log/KQLog.h"

namespace {

// The default value is also the answer for an unscripted fragment: no matches, no error and no
// delay, which the delegate sees as a finished update with an empty list.
struct CompleterAnswer {
    std::vector<std::shared_ptr<KQLocalSearchCompletion>> results;
    KQErrorRef error;
    double delay = 0;
};

struct GeocodeAnswer {
    std::vector<KQMapItemFields> items;
    KQErrorRef error;
};

// Besides these fields, the mutex also guards the stored results of every completer. Completer
// answers are kept by fragment and can be used again; geocode answers are a queue and are used up.
struct MapSearchState {
    std::mutex mutex;
    std::map<std::string, CompleterAnswer> completerAnswers;
    std::vector<std::string> completerQueries;
    std::deque<GeocodeAnswer> geocodeAnswers;
    std::vector<KQMapSearchTesting::GeocodeRequest> geocodeRequests;
    std::map<std::string, bool> countryConfiguration;
    void* library = nullptr;
    KQMapsMakeMapItemFunction make = nullptr;
};

MapSearchState& state()
{
    // Allocated once and not deleted, so a block still running on a queue at exit finds the mutex
    // intact. The function takes no lock itself, which is why callers may use it while holding the
    // mutex.
    static MapSearchState* s = [] {
        auto* made = new MapSearchState();
        kq::detail::addTestResetHook([] { KQMapSearchTesting::reset(); });
        return made;
    }();
    return *s;
}

KQLogHandle mapsLog() { return KQLogCreate("com.kq.location", "maps"); }

// Only success is cached; a failure is logged and the next call tries again. The mutex stays held
// across dlopen, so the library's own initialisers must not call back into anything here that
// takes it.
KQMapsMakeMapItemFunction makeFunction()
{
    MapSearchState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.make) return s.make;
    std::string path = KQRoot::resolve(KQMapsLibraryPath());
    // RTLD_NOW makes unresolved symbols fail here, where the failure is handled, and not at the
    // first call into the library.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto make = library ? reinterpret_cast<KQMapsMakeMapItemFunction>(dlsym(library, KQMapsLibraryEntry)) : nullptr;
    if (!make) {
        // The library opened but lacks the entry, so the handle is given back before the next try
        // opens it again.
        if (library) dlclose(library);
        KQLogError(mapsLog(), "### Failed to Soft Linked: %{public}s", path);
        return nullptr;
    }
    s.library = library;
    s.make = make;
    return make;
}

// Takes the next scripted answer, or GeocodeFoundNoResult when the queue is empty. A scripted
// answer with an empty list is different: the handler then gets no items and no error.
void deliverGeocode(KQMapGeocoder::Handler handler)
{
    GeocodeAnswer answer;
    {
        MapSearchState& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.geocodeAnswers.empty()) {
            answer = std::move(s.geocodeAnswers.front());
            s.geocodeAnswers.pop_front();
        } else {
            answer.error =
                KQError::make(KQLocationErrorDomain, static_cast<int64_t>(KQLocationError::GeocodeFoundNoResult));
        }
    }
    // Items are made after the lock is released, because mapItemWithFields goes through
    // makeFunction, which takes the same mutex and would deadlock. Items that come back null are
    // left out, so without the library the handler gets an empty list.
    std::vector<std::shared_ptr<KQMapItem>> items;
    if (!answer.error)
        for (const auto& fields : answer.items)
            if (auto item = KQMapItem::mapItemWithFields(fields)) items.push_back(std::move(item));
    KQQueue::global()->async(
        [handler = std::move(handler), items = std::move(items), error = answer.error] { handler(items, error); });
}

}  // namespace

const char* KQMapsLibraryPath() { return KQ_MAPS_LIBRARY_PATH; }

std::shared_ptr<KQMapItem> KQMapItem::mapItemWithFields(const KQMapItemFields& fields)
{
    auto make = makeFunction();
    if (!make) return nullptr;
    // The library hands the item back through this reference; it stays null if the entry does not
    // set it.
    std::shared_ptr<KQMapItem> item;
    make(fields, item);
    return item;
}

std::shared_ptr<KQLocalSearchCompletion> KQLocalSearchCompletion::initWithTitle(
    std::string title, std::string subtitle, std::optional<KQLocationCoordinate2D> coordinate,
    std::shared_ptr<KQMapItem> mapItem)
{
    // The constructor is protected, so make_shared could not reach it.
    auto completion = std::shared_ptr<KQLocalSearchCompletion>(new KQLocalSearchCompletion());
    completion->title_ = std::move(title);
    completion->subtitle_ = std::move(subtitle);
    completion->coordinate_ = coordinate;
    completion->mapItem_ = std::move(mapItem);
    return completion;
}

std::string KQLocalSearchCompletion::calloutTitle() const
{
    // "Paris" with "France" gives "Paris, France". A subtitle without a title is not shown alone:
    // the result is empty. geocodeSearchCompletion records this same text as its request.
    if (title_.empty() || subtitle_.empty()) return title_;
    return title_ + ", " + subtitle_;
}

std::shared_ptr<KQLocalSearchCompleter> KQLocalSearchCompleter::init()
{
    return std::shared_ptr<KQLocalSearchCompleter>(new KQLocalSearchCompleter());
}

void KQLocalSearchCompleter::setQueryFragment(std::string fragment)
{
    // The same fragment searches again: a caller that asks again waits for an answer.
    fragment_ = std::move(fragment);
    CompleterAnswer answer;
    {
        MapSearchState& s = state();
        std::lock_guard lock(s.mutex);
        s.completerQueries.push_back(fragment_);
        // The answer is copied now, so scripting the fragment anew does not change a search
        // already waiting. The fragment must match exactly, including case.
        if (auto it = s.completerAnswers.find(fragment_); it != s.completerAnswers.end()) answer = it->second;
    }
    // Held weakly so a waiting search does not keep its completer alive; if the completer is gone,
    // nothing is delivered. Setting a new fragment does not cancel an earlier search.
    std::weak_ptr<KQLocalSearchCompleter> weak = kq::as<KQLocalSearchCompleter>(shared_from_this());
    KQQueue::global()->after(answer.delay, [weak, answer] {
        if (auto self = weak.lock()) self->_deliver(answer.results, answer.error);
    });
}

std::vector<std::shared_ptr<KQLocalSearchCompletion>> KQLocalSearchCompleter::results() const
{
    // Returns a copy under the lock, since _deliver may replace the vector from another queue at
    // the same time.
    std::lock_guard lock(state().mutex);
    return results_;
}

void KQLocalSearchCompleter::_deliver(std::vector<std::shared_ptr<KQLocalSearchCompletion>> results,
                                      const KQErrorRef& error)
{
    auto delegate = delegate_.lock();
    // A failure leaves the results of the last successful search in place.
    if (error) {
        if (delegate) delegate->completerDidFailWithError(*this, error);
        return;
    }
    {
        // The lock ends with this block, before the delegate is told, because a delegate will
        // typically call results(), which takes it again.
        std::lock_guard lock(state().mutex);
        results_ = std::move(results);
    }
    if (delegate) delegate->completerDidUpdateResults(*this, true);
}

void KQMapGeocoder::geocodeSearchCompletion(const std::shared_ptr<KQLocalSearchCompletion>& completion, Handler handler)
{
    {
        std::lock_guard lock(state().mutex);
        // A null completion is recorded as empty text. The nullopt marks this as a text request;
        // geocodeCoordinate records empty text with a coordinate instead.
        state().geocodeRequests.push_back({completion ? completion->calloutTitle() : std::string(), std::nullopt});
    }
    deliverGeocode(std::move(handler));
}

void KQMapGeocoder::geocodeCoordinate(KQLocationCoordinate2D coordinate, Handler handler)
{
    {
        std::lock_guard lock(state().mutex);
        state().geocodeRequests.push_back({std::string(), coordinate});
    }
    deliverGeocode(std::move(handler));
}

bool KQMapsCountryConfiguration::boolForKey(const std::string& key, bool defaultValue)
{
    MapSearchState& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.countryConfiguration.find(key);
    // The default applies only when the key is absent: a stored false wins over a default of true.
    return it == s.countryConfiguration.end() ? defaultValue : it->second;
}

// MARK: - Offline city database

namespace {

// Closes the handle on every return path. SQLite can hand out a handle even when opening fails,
// and closing null does nothing, so both cases are covered. Do not copy it: two copies would close
// the same handle.
struct Database {
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close(db); }
};

// Declare it after its Database, so that it is destroyed first: sqlite3_close refuses to close a
// connection that still has unfinalised statements.
struct Statement {
    sqlite3_stmt* statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
};

// Turns SQL NULL into an empty string, as happens for the localized name of a city without one.
// The text is copied because SQLite's pointer is valid only until the next step or finalise.
std::string column(sqlite3_stmt* statement, int index)
{
    auto* text = sqlite3_column_text(statement, index);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The search text is a value, never part of the statement: LIKE's own
// wildcards in it are escaped so they match only themselves.
std::string likePrefixPattern(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        // The backslash is escaped too, since it is the escape character itself. The text a_b%
        // becomes a\_b\%%, where only the last percent sign is a wildcard.
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

}  // namespace

KQOfflineCityManager& KQOfflineCityManager::sharedManager()
{
    static KQOfflineCityManager manager;
    return manager;
}

std::vector<KQOfflineCity> KQOfflineCityManager::citiesMatchingName(const std::string& text, bool localized)
{
    std::vector<KQOfflineCity> cities;
    // Without this, the pattern would be a lone wildcard and match every named city.
    if (text.empty()) return cities;
    Database database;
    std::string path = KQRoot::resolve(KQOfflineCityDatabasePath);
    // Opened read-only so a missing file fails here and is not created empty.
    if (sqlite3_open_v2(path.c_str(), &database.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return cities;
    // The LEFT JOIN keeps cities that have no name in the current language. Base names match in
    // both modes, localized ones only when ?3 is set: if Munich has the localized name München,
    // both "Mun" and "Mün" find it. LIKE folds case for ASCII only, so "mÜn" does not. Rows come
    // in insertion order, and a city with two names in one language would appear twice.
    const char* sql =
        "SELECT c.name, l.name, c.display_name, c.display_name_without_country, c.country_name, c.locale_code, "
        "c.time_zone, c.classic_id, c.latitude, c.longitude FROM cities c "
        "LEFT JOIN localized_names l ON l.city = c.name AND l.language = ?2 "
        "WHERE c.name LIKE ?1 ESCAPE '\\' OR (?3 AND l.name LIKE ?1 ESCAPE '\\') ORDER BY c.rowid";
    Statement statement;
    if (sqlite3_prepare_v2(database.db, sql, -1, &statement.statement, nullptr) != SQLITE_OK) {
        KQLogError(mapsLog(), "Offline city database unreadable: %{public}s", std::string(sqlite3_errmsg(database.db)));
        return cities;
    }
    std::string pattern = likePrefixPattern(text);
    std::string language = KQLocale::currentLocale()->languageCode();
    // Bind indexes start at 1, while the column indexes read below start at 0 and follow the order
    // of the SELECT list.
    sqlite3_bind_text(statement.statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.statement, 2, language.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(statement.statement, 3, localized ? 1 : 0);
    while (sqlite3_step(statement.statement) == SQLITE_ROW) {
        KQOfflineCity city;
        std::string localizedName = column(statement.statement, 1);
        // The localized name is used even when the base name was the one that matched.
        city.name = localized && !localizedName.empty() ? localizedName : column(statement.statement, 0);
        city.displayName = column(statement.statement, 2);
        city.displayNameWithoutCountry = column(statement.statement, 3);
        city.countryName = column(statement.statement, 4);
        city.localeCode = column(statement.statement, 5);
        city.timeZoneName = column(statement.statement, 6);
        city.classicIdentifier = column(statement.statement, 7);
        city.latitude = static_cast<float>(sqlite3_column_double(statement.statement, 8));
        city.longitude = static_cast<float>(sqlite3_column_double(statement.statement, 9));
        cities.push_back(std::move(city));
    }
    return cities;
}

// MARK: - Test face

namespace KQMapSearchTesting {

void setCompleterAnswer(const std::string& fragment, std::vector<std::shared_ptr<KQLocalSearchCompletion>> results,
                        KQErrorRef error, double delay)
{
    std::lock_guard lock(state().mutex);
    // Replaces any earlier answer for the fragment, and stays in force for repeated searches until
    // a reset.
    state().completerAnswers[fragment] = {std::move(results), std::move(error), delay};
}

std::vector<std::string> completerQueries()
{
    std::lock_guard lock(state().mutex);
    return state().completerQueries;
}

void addGeocodeAnswer(std::vector<KQMapItemFields> items, KQErrorRef error)
{
    std::lock_guard lock(state().mutex);
    state().geocodeAnswers.push_back({std::move(items), std::move(error)});
}

std::vector<GeocodeRequest> geocodeRequests()
{
    std::lock_guard lock(state().mutex);
    return state().geocodeRequests;
}

void setCountryConfiguration(const std::string& key, std::optional<bool> value)
{
    std::lock_guard lock(state().mutex);
    if (value) state().countryConfiguration[key] = *value;
    else state().countryConfiguration.erase(key);
}

// Builds the database from nothing. The old file is unlinked first, as the CREATE TABLE statements
// would fail on existing tables. Cities are inserted in the order given, which is then the order
// searches return them in.
void writeOfflineCities(const std::vector<KQOfflineCity>& cities,
                        const std::vector<std::pair<std::string, std::string>>& localizedNames)
{
    std::string path = KQRoot::resolve(KQOfflineCityDatabasePath);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    ::unlink(path.c_str());
    Database database;
    if (sqlite3_open(path.c_str(), &database.db) != SQLITE_OK) return;
    sqlite3_exec(database.db,
                 "CREATE TABLE cities (name TEXT, display_name TEXT, display_name_without_country TEXT, "
                 "country_name TEXT, locale_code TEXT, time_zone TEXT, classic_id TEXT, latitude REAL, longitude REAL);"
                 "CREATE TABLE localized_names (city TEXT, language TEXT, name TEXT);",
                 nullptr, nullptr, nullptr);
    for (const auto& city : cities) {
        Statement statement;
        sqlite3_prepare_v2(database.db, "INSERT INTO cities VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)", -1,
                           &statement.statement, nullptr);
        // The order here must follow the table's columns: texts[0], the name, goes to ?1 and
        // texts[6], the classic identifier, to ?7, leaving ?8 and ?9 for the coordinates.
        const std::string* texts[] = {&city.name, &city.displayName, &city.displayNameWithoutCountry, &city.countryName,
                                      &city.localeCode, &city.timeZoneName, &city.classicIdentifier};
        for (int i = 0; i < 7; ++i) sqlite3_bind_text(statement.statement, i + 1, texts[i]->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(statement.statement, 8, city.latitude);
        sqlite3_bind_double(statement.statement, 9, city.longitude);
        sqlite3_step(statement.statement);
    }
    // Names are stored under the language current at the time of writing, so after a change of
    // language a search no longer joins them.
    std::string language = KQLocale::currentLocale()->languageCode();
    // The first string of each pair must equal a city's base name exactly, since that is what the
    // search joins on.
    for (const auto& [city, name] : localizedNames) {
        Statement statement;
        sqlite3_prepare_v2(database.db, "INSERT INTO localized_names VALUES (?1, ?2, ?3)", -1, &statement.statement,
                           nullptr);
        sqlite3_bind_text(statement.statement, 1, city.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement.statement, 2, language.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement.statement, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(statement.statement);
    }
}

void installMapsLibrary(const std::string& builtFile)
{
    std::filesystem::path target = KQRoot::resolve(KQMapsLibraryPath());
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    // An existing link must go first, because create_symlink fails when the target exists. Errors
    // are ignored here; a library that cannot be opened shows up later in makeFunction's log line.
    std::filesystem::remove(target, ignored);
    std::filesystem::create_symlink(builtFile, target, ignored);
}

// Clears the scripts and records, and forgets the entry point so that the next item resolves the
// library path again. The library is not closed, as items it made may still need its code.
void reset()
{
    MapSearchState& s = state();
    std::lock_guard lock(s.mutex);
    s.completerAnswers.clear();
    s.completerQueries.clear();
    s.geocodeAnswers.clear();
    s.geocodeRequests.clear();
    s.countryConfiguration.clear();
    // Each root installs its own copy; the open library itself stays loaded.
    s.make = nullptr;
}

}  // namespace KQMapSearchTesting
