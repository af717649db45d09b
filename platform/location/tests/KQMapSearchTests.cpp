/*
 * Checks map items, search completion, geocoding, the country configuration and the offline city
 * search against answers set through KQMapSearchTesting. Tests that need map items first install
 * the built maps library, since without it no item can be made. Completer and geocoder answers are
 * asynchronous: a test scripts them, makes the request, runs the queues until idle and then looks
 * at what was recorded. The city test writes a small database and runs a table of search texts
 * through the shared manager.
 */
#include "platform/location/KQMapSearch.h"

#include <gtest/gtest.h>

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/location/KQMapSearchTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Copies the completer's results at the time of each update, so a later search can't change what
// an earlier update is seen to have brought. The queue is noted for updates alone; a failure adds
// nothing to offMain.
class RecordingCompleterDelegate : public KQLocalSearchCompleterDelegate {
public:
    void completerDidUpdateResults(KQLocalSearchCompleter& completer, bool) override
    {
        offMain.push_back(KQQueue::current() != KQQueue::main());
        updates.push_back(completer.results());
    }
    void completerDidFailWithError(KQLocalSearchCompleter&, const KQErrorRef& error) override
    {
        errors.push_back(error);
    }
    std::vector<std::vector<std::shared_ptr<KQLocalSearchCompletion>>> updates;
    std::vector<KQErrorRef> errors;
    std::vector<bool> offMain;
};

// Fills a city whose texts derive from its name: "Bern" gets the display name "Bern, Country" and
// the identifier "id-Bern". The country and time zone are the same for all, so the tests can tell
// cities apart by name and place only.
KQOfflineCity city(std::string name, float latitude, float longitude)
{
    KQOfflineCity c;
    c.name = name;
    c.displayName = name + ", Country";
    c.displayNameWithoutCountry = name;
    c.countryName = "Country";
    c.localeCode = "CC";
    c.timeZoneName = "Europe/Berlin";
    c.classicIdentifier = "id-" + name;
    c.latitude = latitude;
    c.longitude = longitude;
    return c;
}

// Keeps the order of the input, so comparing the names also checks the order of the matches.
std::vector<std::string> names(const std::vector<KQOfflineCity>& cities)
{
    std::vector<std::string> out;
    for (const auto& c : cities) out.push_back(c.name);
    return out;
}

}  // namespace

class KQMapSearchTests : public KQTestEnvironment {};

TEST_F(KQMapSearchTests, MapItemsComeFromTheMapsLibraryOrNotAtAll)
{
    // Has to exist before the first lookup, as a capture receives only lines logged during its
    // lifetime.
    KQLogCapture capture;
    KQMapItemFields fields{"Lyon", {45.76, 4.84}, "Lyon", "Rhône", "France", "FR", "Europe/Paris"};
    EXPECT_EQ(KQMapItem::mapItemWithFields(fields), nullptr);
    // containsLine compares the whole text, so the message must carry the path as resolved under
    // the root, not the bare system path.
    EXPECT_TRUE(capture.containsLine("### Failed to Soft Linked: " + KQRoot::resolve(KQMapsLibraryPath())));

    KQMapSearchTesting::installMapsLibrary(KQ_TEST_MAPS_LIBRARY);
    // The same call that just failed now has to succeed, so a failed attempt to open the library
    // must not be remembered.
    auto item = KQMapItem::mapItemWithFields(fields);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name(), "Lyon");
    ASSERT_NE(item->placemark(), nullptr);
    EXPECT_EQ(item->placemark()->location()->coordinate(), (KQLocationCoordinate2D{45.76, 4.84}));
    EXPECT_EQ(item->placemark()->ISOcountryCode(), "FR");
    EXPECT_EQ(item->placemark()->timeZone(), "Europe/Paris");
}

TEST_F(KQMapSearchTests, TheCompleterSearchesEachNewFragmentAndAnswersOffTheMainQueue)
{
    auto completer = KQLocalSearchCompleter::init();
    auto delegate = std::make_shared<RecordingCompleterDelegate>();
    completer->setDelegate(delegate);
    completer->setEntriesType(4);
    auto paris = KQLocalSearchCompletion::initWithTitle("Paris", "France", KQLocationCoordinate2D{48.85, 2.35}, nullptr);
    KQMapSearchTesting::setCompleterAnswer("Par", {paris});
    KQMapSearchTesting::setCompleterAnswer("Pa", {}, KQError::make("MapsError", 3));

    completer->setQueryFragment("Par");
    // Lets the first query finish before the fragment changes, so that both fragments are searched
    // and each gets its own answer.
    runUntilIdle();
    completer->setQueryFragment("Pa");
    runUntilIdle();

    EXPECT_EQ(KQMapSearchTesting::completerQueries(), (std::vector<std::string>{"Par", "Pa"}));
    ASSERT_EQ(delegate->updates.size(), 1u);
    ASSERT_EQ(delegate->updates[0].size(), 1u);
    // The callout title joins title and subtitle with a comma. In the geocoding test the subtitle
    // is empty and the title stands alone, with no comma after it.
    EXPECT_EQ(delegate->updates[0][0]->calloutTitle(), "Paris, France");
    // One entry although there were two answers, since the failure of "Pa" goes to the error
    // callback.
    EXPECT_EQ(delegate->offMain, (std::vector<bool>{true}));
    ASSERT_EQ(delegate->errors.size(), 1u);
    // A failure keeps the previous matches.
    EXPECT_EQ(completer->results().size(), 1u);
}

TEST_F(KQMapSearchTests, GeocodingAnswersInRequestOrderAndFailsWithoutAnAnswer)
{
    KQMapSearchTesting::installMapsLibrary(KQ_TEST_MAPS_LIBRARY);
    // One answer for two requests: the completion takes it, and the coordinate request that
    // follows has to fail for want of another.
    KQMapSearchTesting::addGeocodeAnswer({{"Oslo", {59.9, 10.7}, "Oslo", {}, "Norway", "NO", "Europe/Oslo"}});
    std::vector<std::pair<size_t, KQErrorRef>> answers;
    auto completion = KQLocalSearchCompletion::initWithTitle("Oslo", "", std::nullopt, nullptr);
    KQMapGeocoder::geocodeSearchCompletion(completion, [&](const auto& items, const KQErrorRef& error) {
        answers.emplace_back(items.size(), error);
    });
    KQMapGeocoder::geocodeCoordinate({1, 2}, [&](const auto& items, const KQErrorRef& error) {
        answers.emplace_back(items.size(), error);
    });
    runUntilIdle();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].first, 1u);
    EXPECT_EQ(answers[0].second, nullptr);
    EXPECT_EQ(answers[1].first, 0u);
    ASSERT_NE(answers[1].second, nullptr);
    // A request without an answer still calls its handler, with no items and this error, so a
    // caller is not left waiting.
    EXPECT_EQ(answers[1].second->code(), int64_t(KQLocationError::GeocodeFoundNoResult));
    auto requests = KQMapSearchTesting::geocodeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].completion, "Oslo");
    EXPECT_EQ(requests[1].coordinate, (KQLocationCoordinate2D{1, 2}));
}

TEST_F(KQMapSearchTests, TheCountryConfigurationAnswersItsDefaultUntilSet)
{
    // The default passed is true both times, so the change to false below can come only from the
    // value that was set.
    EXPECT_TRUE(KQMapsCountryConfiguration::boolForKey(KQMapsSupportsGlobalSearchInWeatherKey, true));
    KQMapSearchTesting::setCountryConfiguration(KQMapsSupportsGlobalSearchInWeatherKey, false);
    EXPECT_FALSE(KQMapsCountryConfiguration::boolForKey(KQMapsSupportsGlobalSearchInWeatherKey, true));
}

TEST_F(KQMapSearchTests, OfflineCitiesMatchByPrefixWithTheSearchTextAsAValue)
{
    // A missing database gives no matches, not a failure. The shared manager must also not hold on
    // to that result, since it is asked again once the file is written.
    EXPECT_TRUE(KQOfflineCityManager::sharedManager().citiesMatchingName("Ber", true).empty());  // no database yet
    KQMapSearchTesting::writeOfflineCities(
        {city("Berlin", 52.5f, 13.4f), city("Bern", 46.9f, 7.4f), city("Lisbon", 38.7f, -9.1f),
         city("100%_Town", 1, 1), city("O'Brien", 2, 2)},
        {{"Lisbon", "Lissabon"}});
    auto& manager = KQOfflineCityManager::sharedManager();
    struct Case {
        const char* text;
        bool localized;
        std::vector<std::string> names;
    };
    // "ber" shows that case is ignored. "Liss" finds Lisbon by its localized name and returns that
    // name, but just when localized names are asked for. As wildcards "%" or "_" would match every
    // city, and the quoted text would do so if it became part of the query; here they match
    // literally. An empty text matches nothing, although it is a prefix of every name.
    const Case cases[] = {
        {"ber", true, {"Berlin", "Bern"}},
        {"Liss", true, {"Lissabon"}},
        {"Liss", false, {}},
        {"Lis", false, {"Lisbon"}},
        // Wildcards and quotes in the text match only themselves.
        {"%", true, {}},
        {"_", true, {}},
        {"100%_", true, {"100%_Town"}},
        {"O'B", true, {"O'Brien"}},
        {"x' OR '1'='1", true, {}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(names(manager.citiesMatchingName(c.text, c.localized)), c.names);
    }
    // at(0) throws when there is no match, so a failed search ends the test here and the checks
    // below don't read past the end.
    auto berlin = manager.citiesMatchingName("Berlin", true).at(0);
    EXPECT_EQ(berlin.displayName, "Berlin, Country");
    EXPECT_EQ(berlin.timeZoneName, "Europe/Berlin");
    EXPECT_FLOAT_EQ(berlin.latitude, 52.5f);
}
