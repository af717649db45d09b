// The three ways in from outside: weather URLs, home-screen quick actions and
// continued user activities (the app's own viewed city, the watch's
// handover), and the list of quick actions. Everything from outside is
// checked before it reaches the list.

#include <charconv>
#include <cmath>

#include "platform/fs/KQBundle.h"
#include "platform/kits/weather/WeatherPageBackground.h"
#include "platform/kits/weather/WeatherURLHandler.h"
#include "platform/ui/UXScreen.h"
#include "weather/shell/Application.h"

namespace {

// A missing key, a value of another type and a text that fails the check all give nullopt, so
// callers treat unusable input just like absent input.
std::optional<std::string> acceptableText(const KQDictionary& info, const char* key)
{
    KQValue value = info.get(KQValue(key));
    if (!value.isString() || !WeatherIsAcceptableCityText(value.stringValue())) return std::nullopt;
    return value.stringValue();
}

// A number, or the decimal text the app's own viewed-city activity stores; the whole text must be the number.
std::optional<double> finiteNumber(const KQDictionary& info, const char* key)
{
    KQValue value = info.get(KQValue(key));
    if (!value.isString()) return value.finiteNumberValue();
    const std::string text = value.stringValue();
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Each test covers its own case: "51.5" is read to its end and accepted, while "51.5N" stops
    // at the N and is refused. A leading space or plus sign is an error to from_chars, but "inf"
    // and "nan" parse without one, hence the finite check.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) return std::nullopt;
    return number;
}

}  // namespace

bool Application::applicationOpenURLOptions(UXApplication&, const KQURL& url, const KQDictionary&) { return _handleOpenURL(url); }

// Shared by opened URLs and the quick actions that carry a URL. containerViewController_ must be
// set by then, and the local city is reloaded before the handler is given the container.
bool Application::_handleOpenURL(const KQURL& url)
{
    WeatherPreferences::sharedPreferences()->synchronizeStateToDisk();
    containerViewController_->reloadLocalCity();
    return WeatherURLHandler::sharedHandler().handleOpenURLWithContainerViewController(url, *containerViewController_);
}

void Application::applicationPerformActionForShortcutItemCompletionHandler(UXApplication&, const UXApplicationShortcutItem& item,
                                                                          std::function<void(bool)> completion)
{
    bool handled = _handleShortcutItem(item);
    if (completion) completion(handled);
}

bool Application::_handleShortcutItem(const UXApplicationShortcutItem& item)
{
    // Both types take the same route, because the city is named by the stored URL and not by the
    // type. An item without user info leaves an empty value, which fails the string test and
    // counts as not handled.
    if (item.type() == YBShortcutItemTypeCurrentLocation || item.type() == YBShortcutItemTypeShowCity) {
        KQValue text = item.userInfo() ? item.userInfo()->get(KQValue(YBShortcutItemUserInfoURLKey)) : KQValue();
        if (!text.isString()) return false;
        auto url = KQURL::URLWithString(text.stringValue());
        return url && _handleOpenURL(*url);
    }
    if (item.type() == YBShortcutItemTypeAddCity) {
        containerViewController_->showLocationPickerAnimated(true);
        return true;
    }
    return false;
}

void Application::_updateShortcutItems()
{
    // Leaves before setShortcutItems, so on such a screen the existing quick actions stay as they
    // are.
    if (!UXDevice::currentDevice()->hasPressureSensitiveScreen()) return;
    auto& handler = WeatherURLHandler::sharedHandler();
    std::vector<std::shared_ptr<UXApplicationShortcutItem>> items;
    auto prefs = WeatherPreferences::sharedPreferences();
    // Set only when the local item is really added. The loop below then skips a listed city of the
    // same name, which would otherwise appear twice.
    std::optional<std::string> localName;
    if (prefs->isLocalWeatherEnabled())
        if (auto local = prefs->localWeatherCity()) {
            auto url = handler.URLForCity(*local);
            if (!local->name().empty() && url) {
                localName = local->name();
                items.push_back(UXApplicationShortcutItem::initWithTypeLocalizedTitle(
                    YBShortcutItemTypeCurrentLocation, local->name(), std::nullopt,
                    UXApplicationShortcutIcon::iconWithType(UXApplicationShortcutIcon::Type::Location),
                    KQDictionary{{KQValue(YBShortcutItemUserInfoURLKey), KQValue(url->absoluteString())}}));
            }
        }
    // Counts added cities, not visited ones, so skipped entries use up no place. With the local
    // city, Paris, a nameless city, Rome and Oslo listed, Paris and Rome are added. With the local
    // and the add item the list holds at most four.
    int cityItems = 0;
    for (const auto& city : containerViewController_->cities()) {
        if (cityItems >= 2) break;
        auto url = handler.URLForCity(*city);
        if (city->name().empty() || !url || city->isLocalWeatherCity() || (localName && city->name() == *localName)) continue;
        items.push_back(UXApplicationShortcutItem::initWithTypeLocalizedTitle(
            YBShortcutItemTypeShowCity, city->name(), std::nullopt,
            UXApplicationShortcutIcon::iconWithTemplateImageName("shortcut-icon-city"),
            KQDictionary{{KQValue(YBShortcutItemUserInfoURLKey), KQValue(url->absoluteString())}}));
        ++cityItems;
    }
    items.push_back(UXApplicationShortcutItem::initWithTypeLocalizedTitle(
        YBShortcutItemTypeAddCity,
        KQBundle::mainBundle()->localizedStringForKey("ADD_CITY_HOME_SCREEN_QUICK_ACTION_TITLE", {}, "Localizable"),
        std::nullopt, UXApplicationShortcutIcon::iconWithType(UXApplicationShortcutIcon::Type::Add)));
    setShortcutItems(std::move(items));
}

// The result tells whether the activity type is known, not whether anything was shown: false comes
// only from an unknown type with non-empty info, while unusable requests still return true.
bool Application::applicationContinueUserActivityRestorationHandler(UXApplication&, const UXUserActivity& activity,
                                                                     UXRestorationHandler)
{
    const KQDictionary& info = activity.userInfo;
    if (info.empty()) return true;
    std::optional<std::string> destination, name, identifier;
    if (activity.activityType == kWeatherWatchUserActivityType) {
        identifier = acceptableText(info, kWeatherUserActivityLocationIDKey);
        // A watch activity thus always has a destination: the city page with a usable identifier,
        // the city list without one.
        destination = identifier ? kWeatherUserActivityCityDetailValue : kWeatherUserActivityCityListValue;
    } else if (activity.activityType == kWeatherUserActivityType) {
        // An unknown destination is dropped instead of ending the request, since the city name
        // alone is enough to go on.
        if (auto view = acceptableText(info, kWeatherUserActivityDestinationViewKey);
            view && (*view == kWeatherUserActivityCityDetailValue || *view == kWeatherUserActivityCityListValue))
            destination = view;
        name = acceptableText(info, kWeatherUserActivityCityNameKey);
    } else {
        return false;
    }
    if (!name && !destination) return true;
    auto& container = *containerViewController_;
    // The list wins even when a city name came along. With no active page the index is
    // YBNotFoundIndex, and the list opens from city 0 instead.
    if (destination == kWeatherUserActivityCityListValue) {
        uint64_t active = container.pageController()->activeCityIndex();
        container.showCardListFromCityAtIndexAnimatedCompletion(active == uint64_t(YBNotFoundIndex) ? 0 : int64_t(active), true, {});
        return true;
    }
    const CityList& cities = container.cities();
    if (cities.empty()) return true;
    const bool localAsked = name == kWeatherLocalCityMarker || identifier == kLocalWeatherCityID;
    // Enabling and reloading come before page 0 is asked for, so that the page is chosen from the
    // rebuilt list. With local weather off, the request falls through to the search below.
    if (localAsked && WeatherPreferences::sharedPreferences()->isLocalWeatherEnabled()) {
        container.setLocalWeatherEnabled(true);
        container.reloadCities();
        container.showPageForCityAtIndexAnimatedCompletion(0, true, {});
        return true;
    }
    // The first match wins, by exact name or identifier. The index counts the skipped local city
    // too: with local, Paris and Rome listed, "Rome" opens page 2.
    for (size_t i = 0; i < cities.size(); ++i) {
        const auto& city = cities[i];
        if (city->isLocalWeatherCity()) continue;
        if ((name && city->name() == *name) || (identifier && city->locationID() == *identifier)) {
            container.showPageForCityAtIndexAnimatedCompletion(int64_t(i), true, {});
            return true;
        }
    }
    // Not listed: a transient city from the activity, only from a sound request.
    auto latitude = finiteNumber(info, kWeatherUserActivityCityLatitudeKey);
    auto longitude = finiteNumber(info, kWeatherUserActivityCityLongitudeKey);
    // The name is required, and only the app's own activity sets it, so a watch identifier that
    // matches no listed city ends here. The coordinates are checked as doubles, before being
    // narrowed to float.
    if (!name || !latitude || !longitude || !WeatherIsAcceptableCoordinate(*latitude, *longitude)) {
        KQLogError(YBLogForCategory(0), "Continued activity names no listed city and no valid place; nothing shown");
        return true;
    }
    auto city = City::initWithNameLatitudeLongitude(*name, static_cast<float>(*latitude), static_cast<float>(*longitude));
    city->setTransient(true);
    WeatherURLHandler::sharedHandler().displayCityUsingControllerCompletion(city, container, {});
    return true;
}
