/*
 * Turns a weather URL into a checked Request, and that into a page shown by the container. Parsing
 * is strict: text becomes numbers through decimal(), names and identifiers pass
 * WeatherIsAcceptableCityText, and a single failure yields nullopt before the container is
 * touched. Opening looks for a listed city by identifier first; otherwise it builds a transient
 * city and hands it to displayCityUsingControllerCompletion, which can still settle on a listed
 * duplicate. URLForCity goes the other way and applies the same text and coordinate checks before
 * it writes anything.
 */
#include "platform/kits/weather/WeatherURLHandler.h"

#include <charconv>
#include <cmath>
#include <set>

#include "platform/core/KQFormat.h"

namespace {

// Characters of valid UTF-8, or nullopt.
std::optional<size_t> characterCount(const std::string& text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one. 0xC3
        // shifted right by 5 is 0x6, so it starts two bytes, while a stray continuation byte such
        // as 0xA9 gives 0.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return std::nullopt;
        i += length;
    }
    return count;
}

// A plain decimal: optional sign, digits, optional fraction; nothing else.
std::optional<double> decimal(const std::string& text)
{
    // The empty test must come first, because text[0] is read next.
    if (text.empty() || text.size() > 32) return std::nullopt;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    bool digits = false, point = false;
    // This scan keeps out forms that from_chars would take, such as "1e5", "inf" and "nan". A
    // second sign or a second point fails too.
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] >= '0' && text[k] <= '9') digits = true;
        else if (text[k] == '.' && !point) point = true;
        else return std::nullopt;
    }
    if (!digits) return std::nullopt;
    double value = 0;
    // from_chars accepts a leading minus but no plus, so a plus is stepped over.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string shortest(double value)
{
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

bool WeatherIsAcceptableCityText(const std::string& text)
{
    // The length limit counts characters, not bytes: 256 two-byte letters take 512 bytes and still
    // pass.
    auto count = characterCount(text);
    if (!count || *count == 0 || *count > kWeatherMaximumTextLength) return false;
    // Bytes of multi-byte characters are 0x80 or above, so testing single bytes cannot hit the
    // middle of one.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool WeatherIsAcceptableCoordinate(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90 && longitude >= -180 &&
           longitude <= 180;
}

WeatherURLHandler& WeatherURLHandler::sharedHandler()
{
    // Created on first use and never destroyed, so references to it stay valid through static
    // destruction at exit.
    static WeatherURLHandler* handler = new WeatherURLHandler();
    return *handler;
}

std::optional<WeatherURLHandler::Request> WeatherURLHandler::parse(const KQURL& url)
{
    // A bare trailing '#' leaves no fragment text to find, so the whole URL is searched for the
    // sign as well.
    if (url.scheme() != kWeatherURLScheme || !url.hasAuthority() || url.port() || !url.user().empty() ||
        !url.password().empty() || !url.percentEncodedPath().empty() || !url.fragment().empty() ||
        url.absoluteString().find('#') != std::string::npos)
        return std::nullopt;
    if (url.host() == "location") return parseLocation(url);
    if (url.host() != "city") return std::nullopt;
    Request request;
    std::set<std::string> seen;
    std::optional<double> latitude, longitude;
    for (const auto& [key, value] : url.queryItems()) {
        // insert() reports false for a key already seen, so a repeated item refuses the URL
        // instead of the last one winning.
        if (!seen.insert(key).second) return std::nullopt;
        if (key == "id") request.locationID = value;
        else if (key == "name") request.name = value;
        else if (key == "lat") latitude = decimal(value);
        else if (key == "lon") longitude = decimal(value);
        else return std::nullopt;
    }
    // Unknown and repeated keys have already returned, so a count of four means each expected item
    // came once. A number that decimal() refused leaves its optional empty and fails here.
    if (seen.size() != 4 || !latitude || !longitude) return std::nullopt;
    if (!WeatherIsAcceptableCityText(request.locationID) || !WeatherIsAcceptableCityText(request.name) ||
        !WeatherIsAcceptableCoordinate(*latitude, *longitude))
        return std::nullopt;
    request.latitude = *latitude;
    request.longitude = *longitude;
    return request;
}

std::optional<WeatherURLHandler::Request> WeatherURLHandler::parseLocation(const KQURL& url)
{
    std::set<std::string> seen;
    std::optional<double> latitude, longitude;
    for (const auto& [key, value] : url.queryItems()) {
        if (!seen.insert(key).second) return std::nullopt;
        if (key == "lat") latitude = decimal(value);
        else if (key == "lon") longitude = decimal(value);
        // Which page and whether only the hours show are the watch app's; here the city's page shows.
        else if (key == "destination") {
            // The value is only checked, never converted: one to nine digits, so "12" passes and
            // "-1" does not.
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
        } else if (key == "hourly") {
            if (value != "0" && value != "1") return std::nullopt;
        } else return std::nullopt;
    }
    // Items may be left out here, so the coordinate's presence is tested through the optionals
    // rather than by counting keys.
    if (!latitude || !longitude || !WeatherIsAcceptableCoordinate(*latitude, *longitude)) return std::nullopt;
    Request request;
    request.locationID = WeatherLocationIDForCoordinate(*latitude, *longitude);
    // The link carries no name, so the coordinate serves: 48.8566 and 2.3522 read "48.86, 2.35".
    request.name = KQFormat("%.2f, %.2f", *latitude, *longitude);
    request.latitude = *latitude;
    request.longitude = *longitude;
    return request;
}

std::optional<KQURL> WeatherURLHandler::URLForCity(const City& city) const
{
    if (!WeatherIsAcceptableCityText(city.locationID()) || !WeatherIsAcceptableCityText(city.name()) ||
        !WeatherIsAcceptableCoordinate(city.latitude(), city.longitude()))
        return std::nullopt;
    return KQURL::URLWithString(KQFormat("%@://city?id=%@&name=%@&lat=%@&lon=%@", std::string(kWeatherURLScheme),
                                         KQURL::percentEncodeQueryValue(city.locationID()),
                                         KQURL::percentEncodeQueryValue(city.name()), shortest(city.latitude()),
                                         shortest(city.longitude())));
}

bool WeatherURLHandler::handleOpenURLWithContainerViewController(const KQURL& url, WeatherCityContainer& container)
{
    auto request = parse(url);
    if (!request) {
        KQLogError(YBLogForCategory(0), "Refused a weather URL outside the grammar");
        return false;
    }
    const auto& cities = container.cities();
    // Only the identifier is compared; the URL's name and coordinate do not alter a city already
    // listed.
    for (size_t i = 0; i < cities.size(); ++i)
        if (cities[i]->locationID() == request->locationID) {
            container.showPageForCityAtIndexAnimatedCompletion(static_cast<int64_t>(i), true, {});
            return true;
        }
    auto city = City::initWithNameLatitudeLongitude(request->name, request->latitude, request->longitude);
    city->setLocationID(request->locationID);
    // Marked before the city is handed over, because the container must know when adding it that
    // it is not to be saved.
    city->setTransient(true);
    displayCityUsingControllerCompletion(city, container, {});
    return true;
}

void WeatherURLHandler::displayCityUsingControllerCompletion(const std::shared_ptr<City>& city, WeatherCityContainer& container,
                                                             std::function<void()> completion)
{
    // Without a city nothing is shown and the completion does not run.
    if (!city) return;
    // Fetches the list anew on each call, because adding a city below changes it and may move its
    // elements.
    auto find = [&]() -> std::optional<int64_t> {
        const auto& cities = container.cities();
        for (size_t i = 0; i < cities.size(); ++i)
            if (cities[i] == city || cities[i]->isDuplicateOfCity(*city)) return static_cast<int64_t>(i);
        return std::nullopt;
    };
    auto index = find();
    if (!index) {
        container.addAndUpdateViewsForCity(city);
        // The position is looked up again rather than assumed to be the last. If the container did
        // not list the city, no page is asked for, yet the completion still runs.
        index = find();
    }
    if (index) container.showPageForCityAtIndexAnimatedCompletion(*index, true, {});
    if (completion) completion();
}
