// Internal installs only: the pages' debug overlay, the condition
// simulation, the sun-height scrub, the background-update report and the
// stress class that loads random condition animations.

#include <cmath>
#include <cstdlib>

#include "platform/core/KQFormat.h"
#include "platform/core/KQNumber.h"
#include "platform/core/KQShared.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/kits/weather/WeatherInternalTools.h"
#include "platform/kits/weather/WeatherView.h"
#include "platform/location/KQMapSearch.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "weather/shell/YBCityPickerPresentation.h"
#include "weather/shell/YBPageCollectionViewController.h"

namespace {

constexpr int64_t kCursorNotStarted = 3200;

using Pages = YBPageCollectionViewController;

// Process-wide: the simulation's place in the list.
int64_t& conditionCursor()
{
    static int64_t* cursor = [] {
        auto* made = new int64_t(kCursorNotStarted);
        kq::detail::addTestResetHook([made] { *made = kCursorNotStarted; });
        return made;
    }();
    return *cursor;
}

// Days since 1970-01-01 to the day of the year (1–366).
int64_t dayOfYear(int64_t days)
{
    // Civil date from days (the proleptic Gregorian calendar).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYearFromMarch = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t year = yearOfEra + era * 400 + (dayOfYearFromMarch >= 306 ? 1 : 0);
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // March 1 is day 60 (61 in a leap year) of its year.
    int64_t day = dayOfYearFromMarch + 60 + (leap ? 1 : 0);
    if (dayOfYearFromMarch >= 306) day = dayOfYearFromMarch - 306 + 1;
    return day;
}

std::string localizedTime(double secondsSince1970)
{
    return KQLocalizedStringFromDate(KQDate::dateWithTimeIntervalSince1970(secondsSince1970), KQDateFormatterStyle::Short,
                                     KQDateFormatterStyle::Medium);
}

}  // namespace

std::vector<std::string> _YBDebugSupportedFlintaConditions()
{
    std::vector<std::string> list;
    list.reserve(80);
    for (int code = 0; code <= 26; ++code) {
        list.push_back(std::to_string(code) + "_night");
        list.push_back(std::to_string(code) + "_day");
    }
    for (const char* entry : {"27", "28", "29", "30", "31", "32", "33", "34", "35_night", "35_day", "36_night", "36_day",
                              "37_night",
                              // The slot after 37 by night: its day variant, which the list has nowhere else.
                              "37_day", "38", "39", "40_night", "40_day", "41", "42_night", "42_day", "43_night", "43_day",
                              "45", "46", "47"})
        list.push_back(entry);
    return list;
}

// MARK: - Set-up

void YBPageCollectionViewController::_observeDebugNotification(
    const char* name, std::function<void(YBPageCollectionViewController&, const KQNotification&)> handler)
{
    debugObservers_.push_back(KQNotificationCenter::defaultCenter().addObserver<YBPageCollectionViewController>(
        std::weak_ptr<YBPageCollectionViewController>(pageSelf()), name, nullptr, nullptr, std::move(handler)));
}

void YBPageCollectionViewController::_registerDebugObservers()
{
    if (!WeatherInternalPreferences::isInternalInstall()) return;
    if (WeatherInternalPreferences::boolForKey("EasyConditionToggling")) {
        _observeDebugNotification(
            kYBDebugNextFlintaCondition, [](Pages& self, const KQNotification&) { self._nextCondition(); });
        _observeDebugNotification(
            kYBDebugPreviousFlintaCondition, [](Pages& self, const KQNotification&) { self._previousCondition(); });
        KQLogDebug(YBLogForCategory(0), "EasyConditionToggling ON");
    }
    if (WeatherInternalPreferences::boolForKey("ScrollHourlySunHeight"))
        _observeDebugNotification(kYBUpdateBackgroundSunHeightNotification, [](Pages& self, const KQNotification& note) {
                if (auto number = kq::as<KQNumber>(note.strongObject())) self._updateBackgroundForSunHeightChange(number->value());
                else self._updateBackgroundForSunHeightChange(note.userInfo.get(KQValue("fraction")));
            });
}

void YBPageCollectionViewController::_setupDebugViews()
{
    if (!WeatherInternalPreferences::isInternalInstall()) return;
    auto& root = *view();
    const bool suppress = WeatherInternalPreferences::boolForKey("ModernUIDebugSuppressForeground");
    if (!suppress && !UXApplication::shouldMakeUIForDefaultPNG()) {
        if (!conditionLabel_) {
            conditionLabel_ = UXLabel::initWithFrame({15, 15, 290, 50});
            conditionLabel_->setBackgroundColor(UXColor::clearColor());
            conditionLabel_->setTextAlignment(UXTextAlignment::Center);
            conditionLabel_->setFont(UXFont::systemFontOfSizeWeight(16, UXFontWeight::Bold));
            conditionLabel_->setTextColor(UXColor::colorWithWhiteAlpha(0.5, 0.5));
            conditionLabel_->setNumberOfLines(0);
        }
        if (!descriptionLabel_) {
            descriptionLabel_ = UXLabel::initWithFrame({0, root.bounds().height() - 20, root.bounds().width(), 20});
            descriptionLabel_->setBackgroundColor(UXColor::clearColor());
            descriptionLabel_->setTextAlignment(UXTextAlignment::Center);
            descriptionLabel_->setFont(UXFont::systemFontOfSizeWeight(10, UXFontWeight::Light));
            descriptionLabel_->setTextColor(UXColor::colorWithWhiteAlpha(1, 0.55));
        }
        if (conditionLabel_->superview().get() != &root) root.addSubview(conditionLabel_);
        if (descriptionLabel_->superview().get() != &root) root.addSubview(descriptionLabel_);
    }
    if (debugModeRecognizer_ || !WeatherInternalPreferences::boolForKey("kShowInternalWeatherDetails") ||
        UXApplication::sharedApplication()->launchedToTest())
        return;
    std::weak_ptr<YBPageCollectionViewController> weak = pageSelf();
    debugModeRecognizer_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
        if (auto self = weak.lock()) self->updateLocInformation();
    });
    debugModeRecognizer_->setNumberOfTouchesRequired(2);
    root.addGestureRecognizer(debugModeRecognizer_);
    _observeDebugNotification(
        kWeatherLocationManagerDidBeginTrackingNotification, [](Pages& self, const KQNotification&) { self._setLocationState(); });
    _observeDebugNotification(
        kWeatherDidBeginDataRequestNotification, [](Pages& self, const KQNotification&) { self._setNetworkState(); });
    _observeDebugNotification(
        kWeatherRestStateNotification, [](Pages& self, const KQNotification&) { self._setRestState(); });
}

// MARK: - The overlay

std::string YBPageCollectionViewController::_debugString()
{
    const int32_t page = _documentForOffset(float(collectionView()->contentOffset().x));
    // An over-scrolled page view shows no city: say so.
    if (page < 0 || page >= int32_t(cities().size())) return "No city at this page\n";
    const auto& city = *cities()[size_t(page)];
    const auto& d = city.details();
    const KQDate now = KQDate::now();
    auto zone = KQTimeZone::timeZoneWithName(city.timeZone());
    const int64_t cityOffsetHours = zone ? zone->secondsFromGMTForDate(now) / 3600 : 0;
    const float systemOffsetHours = float(double(KQTimeZone::systemTimeZone()->secondsFromGMTForDate(now)) / 3600.0);
    const double localSeconds = now.timeIntervalSince1970() + double(systemOffsetHours) * 3600;
    const double days = std::floor(localSeconds / 86400);
    const double hour = (localSeconds - days * 86400) / 3600;
    const float altitude = WeatherSunHeight(dayOfYear(int64_t(days)), float(city.latitude()), float(city.longitude()),
                                            systemOffsetHours, hour);
    // The feels-like temperature as the platform writes it, read back as a number.
    const std::string feels = d.feelsLike ? WeatherTemperatureText(*d.feelsLike, WeatherUserTemperatureUnit()) : std::string();
    const char* predicting = d.precipitationForecast == 3 ? "Snow" : d.precipitationForecast == 4 ? "Hail" : "Rain";
    std::string text;
    text += KQFormat("#\u20E3 %@\t\u2B06\u27A1 %.4f, %.4f\n", city.locationID(), city.latitude(), city.longitude());
    text += KQFormat("Condition \uF304 %lu - %@\n", uint64_t(city.conditionCode()), WeatherConditionLine(std::llabs(city.conditionCode())));
    text += KQFormat("Observed \uF554 %lu\tCurrent \uF554 %d\t\uF19A GMT%ld\t\uF305 %lu / %lu\n", d.observationTime,
                     int(d.timeDigit), cityOffsetHours, d.sunriseTime, d.sunsetTime);
    text += KQFormat("Heat Index \u2600 %.0f\tWind Chill \u26C4 %.0f\tFeels Like \uF64C %.0f\n", d.heatIndex, d.windChill,
                     std::strtod(feels.c_str(), nullptr));
    text += KQFormat("Visiblity \uF301 %.1f\tHumidity \u2668 %.0f\tDew Point \uF4A7 %.0f\n", d.visibility, d.humidity, d.dewPoint);
    text += KQFormat("\uF4A8 %.2f\t Sun Altitude \uF506 %.4f\u00B0\n", d.windSpeed, double(altitude));
    text += KQFormat("%@\n", d.naturalLanguageDescription);
    text += KQFormat("Prediciting %@\n", std::string(predicting));
    if (!city.isLocalWeatherCity()) return text;
    text += "**2 Finger Tap - Dismiss** **3 Finger Tap - See Location In Maps**\n\n";
    text += KQFormat("State: %@\n", debugState_);
    auto manager = WeatherLocationManager::sharedWeatherLocationManager();
    const auto simulation = WeatherReadLocationSimulation();
    if (!simulation.enabled) {
        auto current = manager->location();
        text += KQFormat("Used: %@\n", debugLocation_ ? YBWeatherDescription(*debugLocation_) : std::string("(none)"));
        text += KQFormat("Now: %@\n\n", current ? YBWeatherDescription(*current) : std::string("(none)"));
    } else {
        auto number = [](const std::optional<double>& value) { return value ? KQFormat("%g", *value) : std::string("?"); };
        text += KQFormat("Simulating: %@ %@ %@m\n", number(simulation.latitude), number(simulation.longitude),
                         number(simulation.horizontalAccuracy));
    }
    // The manager refreshes a fix older than 15 minutes: that is its next planned update.
    auto last = manager->location();
    const double lastSeconds = last ? last->timestamp().timeIntervalSince1970() : 0;
    text += KQFormat("Last Update: %@\n", localizedTime(lastSeconds));
    text += KQFormat("Next Update: %@", localizedTime(last ? lastSeconds + 15 * 60 : 0));
    return text;
}

void YBPageCollectionViewController::updateLocInformation()
{
    auto& root = *view();
    if (debugLabel_) {
        if (debugShowInMapsRecognizer_) root.removeGestureRecognizer(debugShowInMapsRecognizer_);
        debugShowInMapsRecognizer_.reset();
        debugLabel_->removeFromSuperview();
        debugLabel_.reset();
        return;
    }
    debugLabel_ = UXLabel::initWithFrame({0, 0, root.bounds().width(), 250});
    debugLabel_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.1, 0.75));
    debugLabel_->setFont(UXFont::systemFontOfSize(9.5));
    debugLabel_->setTextColor(UXColor::whiteColor());
    debugLabel_->setNumberOfLines(0);
    debugLabel_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    std::weak_ptr<YBPageCollectionViewController> weak = pageSelf();
    debugShowInMapsRecognizer_ = UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
        if (auto self = weak.lock()) self->_showLocation();
    });
    debugShowInMapsRecognizer_->setNumberOfTouchesRequired(3);
    root.addGestureRecognizer(debugShowInMapsRecognizer_);
    debugLabel_->setText(_debugString());
    KQLogDebug(YBLogForCategory(0), "updated debug string: %@", debugLabel_->text().value_or(""));
    root.addSubview(debugLabel_);
}

void YBPageCollectionViewController::_updateDebugDisplay()
{
    debugLocation_ = WeatherLocationManager::sharedWeatherLocationManager()->location();
    if (!debugLabel_) return;
    debugLabel_->setText(_debugString());
    KQLogDebug(YBLogForCategory(0), "updated debug string: %@", debugLabel_->text().value_or(""));
}

void YBPageCollectionViewController::_setLocationState()
{
    debugState_ = "Locating...";
    _updateDebugDisplay();
}

void YBPageCollectionViewController::_setNetworkState()
{
    debugState_ = "Requesting Weather...";
    _updateDebugDisplay();
}

void YBPageCollectionViewController::_setRestState()
{
    debugState_ = "Done";
    _updateDebugDisplay();
}

void YBPageCollectionViewController::_showLocation()
{
    if (!debugLocation_) return;
    const auto coordinate = debugLocation_->coordinate();
    if (coordinate.latitude == 0 && coordinate.longitude == 0) return;
    KQMapItemFields fields;
    fields.coordinate = coordinate;
    if (auto item = KQMapItem::mapItemWithFields(fields)) WeatherOpenMapItemInMaps(*item);
}

// MARK: - Condition simulation

void YBPageCollectionViewController::_iterateConditions(bool forward)
{
    const auto list = _YBDebugSupportedFlintaConditions();
    const int64_t count = int64_t(list.size());
    int64_t& cursor = conditionCursor();
    if (cursor == kCursorNotStarted) cursor = 0;
    else if (forward) cursor = cursor + 1 >= count ? 0 : cursor + 1;
    else cursor = cursor - 1 < 0 ? count - 1 : cursor - 1;
    const std::string& entry = list[size_t(cursor)];
    const size_t underscore = entry.find('_');
    const int64_t code = std::strtoll(entry.substr(0, underscore).c_str(), nullptr, 10);
    const bool night = underscore != std::string::npos && entry.substr(entry.rfind('_') + 1) == "night";
    const std::string text =
        KQFormat("%@%d %@", std::string(night ? "(Night) " : ""), int(code), WeatherConditionLine(std::llabs(code)));
    setDebugConditionCodeIsNight(code, night);
    if (conditionLabel_) conditionLabel_->setHidden(true);
    if (descriptionLabel_ && !WeatherInternalPreferences::boolForKey("YBHideDescriptionLabel")) descriptionLabel_->setText(text);
    KQLogDebug(YBLogForCategory(0), "conditionString: %@", text);
}

void YBPageCollectionViewController::setDebugConditionCodeIsNight(int64_t code, bool night)
{
    const bool alwaysLow = code < 0 || night || code == 27 || code == 29 || code == 31 || code == 33 || code == 47;
    const double sunHeight = alwaysLow ? -59.0 : 59.0;
    auto page = conditionBackgroundView();
    auto dynamic = page ? page->background() : nullptr;
    if (page && dynamic) {
        const auto layers = page->conditions();
        for (size_t position = 0; position < layers.size(); ++position) {
            const auto& layer = layers[position];
            if (!layer) continue;
            if (position == 1) {
                layer->setForcesCondition(true);
                layer->setForcesNight(night);
                layer->setCondition(code);
                if (layer->city()) layer->city()->setConditionCode(code);
                dynamic->setSunHeightOverride(sunHeight);
                dynamic->setCityAnimated(layer->city(), false);
            } else {
                layer->setAlpha(0);
            }
            dynamic->addSubview(layer);
            auto number = KQNumber::numberWithLongLong(code);
            KQNotificationCenter::defaultCenter().postNotificationName(kYBForceCityConditionCode, number.get());
            if (descriptionLabel_) view()->bringSubviewToFront(descriptionLabel_);
        }
    }
    auto* collection = collectionViewIfLoaded();
    if (!collection) return;
    for (const auto& cell : collection->visibleCells()) {
        auto weather = kq::as<YBWeatherCollectionViewCell>(cell);
        if (!weather || !weather->city()) continue;
        auto city = weather->city();
        city->setConditionCode(std::llabs(code));
        auto forecasts = city->dayForecasts();
        for (auto& forecast : forecasts) forecast.icon = code;
        city->setDayForecasts(std::move(forecasts));
        weather->setCityAndMode(nullptr, 0);
        weather->setCityAndMode(city, 0);
    }
}

void YBPageCollectionViewController::_updateBackgroundForSunHeightChange(const KQValue& object)
{
    double value = object.finiteNumberValue().value_or(0);
    value = std::fmax(0.0, std::fmin(1.0, value));
    auto page = conditionBackgroundView();
    auto dynamic = page ? page->background() : nullptr;
    if (!dynamic) return;
    dynamic->setSunHeightOverride(value * 40 - 20);
    const auto layers = page->conditions();
    if (layers.size() > 1 && layers[1]) dynamic->setCityAnimated(layers[1]->city(), false);
}

void YBPageCollectionViewController::updateCOUPRADebugMessageUserCitiesUpdateErrorLocalWeatherUpdateError(
    int64_t result, const KQErrorRef& userCitiesError, const KQErrorRef& localWeatherError)
{
    const std::string status = result == 0 ? "Found New Data" : result == 2 ? "Failed" : "No New Data";
    auto describe = [](const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); };
    KQLogDebug(YBLogForCategory(5), "COUPRA Debug status: %@", status);
    KQLogDebug(YBLogForCategory(5), "COUPRA Debug: UserCitiesUpdateError %@", describe(userCitiesError));
    KQLogDebug(YBLogForCategory(5), "COUPRA Debug: localWeatherUpdateError %@", describe(localWeatherError));
    std::string message = KQFormat("Background Update: %@", status);
    if (userCitiesError) message += KQFormat("\nuserCitiesUpdateError: %@", userCitiesError->description());
    if (localWeatherError) message += KQFormat("\nlocalWeatherUpdateError: %@", localWeatherError->description());
    // Presence counts, whatever the value.
    if (WeatherInternalPreferences::objectForKey("ExpandedCOUPRALogging").isNil() || !WeatherInternalPreferences::isInternalInstall() ||
        !conditionLabel_)
        return;
    conditionLabel_->setFrame({15, 15, 290, 75});
    conditionLabel_->setTextColor(UXColor::redColor());
    conditionLabel_->setText(message);
    view()->bringSubviewToFront(conditionLabel_);
}

// MARK: - The stress class

std::shared_ptr<YBFenwaCrasher> YBFenwaCrasher::init()
{
    auto made = std::shared_ptr<YBFenwaCrasher>(new YBFenwaCrasher());
    // The timer keeps the object for the life of the process.
    made->timer_ = KQTimer::scheduledTimer(0.1, true, [made](const KQTimerRef&) { made->parseRandomFile(); });
    return made;
}

void YBFenwaCrasher::parseRandomFile()
{
    auto& loader = WeatherAssetLoader::sharedLoader();
    for (int i = 0; i < 10; ++i) {
        const int64_t code = std::rand() % 48;
        loader.loadRootLayerForFileCompletion(loader.filenameForConditionIsDay(code, true), [](const std::string& file, bool) {
            KQLogDefault(YBLogForCategory(0), "Parsed: %@", file);
        });
    }
}

KQ_REGISTER_CLASS(YBFenwaCrasher)
