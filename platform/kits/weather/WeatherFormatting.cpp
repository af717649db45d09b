#include "platform/kits/weather/WeatherFormatting.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/unistr.h>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/intl/KQLocale.h"
#include "platform/notify/KQNotificationCenter.h"

namespace {

constexpr const char* kTemperatureUnitKey = "TemperatureUnit";

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::Locale currentICULocale() { return icu::Locale(KQLocale::currentLocale()->localeIdentifier().c_str()); }

}  // namespace

double WeatherTemperature::valueInUnit(int target) const
{
    double celsius = unit == kWeatherUnitFahrenheit ? (value - 32) * 5 / 9
                     : unit == kWeatherUnitKelvin   ? value - 273.15
                                                    : value;
    if (target == kWeatherUnitFahrenheit) return celsius * 9 / 5 + 32;
    if (target == kWeatherUnitKelvin) return celsius + 273.15;
    return celsius;
}

int WeatherUserTemperatureUnit()
{
    KQValue stored = WeatherPreferences::sharedPreferences()->readDefaultValueForKey(kTemperatureUnitKey);
    if (stored.isNumber()) {
        int64_t unit = stored.integerValue();
        if (unit >= kWeatherUnitFahrenheit && unit <= kWeatherUnitKelvin) return int(unit);
    }
    return KQLocale::currentLocale()->usesMetricSystem() ? kWeatherUnitCelsius : kWeatherUnitFahrenheit;
}

void WeatherSetUserTemperatureUnit(int unit)
{
    WeatherPreferences::sharedPreferences()->writeDefaultValueForKey(KQValue(int64_t(unit)), kTemperatureUnitKey);
    KQNotificationCenter::defaultCenter().postNotificationName(kWeatherUserTemperatureUnitDidUpdateNotification);
}

bool WeatherIsChinaDeviceRunningSimplifiedChinese()
{
    KQValue region = KQDeviceAnswers::copyAnswer("RegionCode");
    if (!region.isString() || region.stringValue() != "CH") return false;
    auto languages = KQLocale::preferredLanguages();
    return !languages.empty() && languages.front().starts_with("zh-Hans");
}

std::optional<std::string> WeatherTemperatureFormatter::stringForTemperature(
    const std::optional<WeatherTemperature>& temperature) const
{
    if (!temperature || !std::isfinite(temperature->value)) return std::nullopt;
    double shown = std::round(temperature->valueInUnit(outputUnit));
    if (shown == 0) shown = 0;  // no "-0"
    return KQFormat("%.0f", shown) + (includeDegreeSymbol ? "\u00B0" : "");
}

std::optional<std::string> WeatherTemperatureFormatter::stringForTemperatureString(const std::string& text) const
{
    std::string trimmed = KQString::trimWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(trimmed.c_str(), &end);
    if (!end || *end != '\0') return std::nullopt;
    return stringForTemperature(WeatherTemperature{value, inputUnit});
}

std::string WeatherTemperatureText(double celsius, int outputUnit)
{
    WeatherTemperatureFormatter formatter;
    formatter.outputUnit = outputUnit;
    formatter.includeDegreeSymbol = !WeatherIsChinaDeviceRunningSimplifiedChinese();
    return formatter.stringForTemperature(WeatherTemperature{celsius, kWeatherUnitCelsius}).value_or("");
}

// MARK: - Times

std::optional<uint32_t> WeatherHHMMFromTimeString(const std::string& text)
{
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
        else if (c != ':') return std::nullopt;
    }
    if (digits.size() < 3 || digits.size() > 4) return std::nullopt;
    uint32_t value = uint32_t(std::stoul(digits));
    if (value / 100 > 23 || value % 100 > 59) return std::nullopt;
    return value;
}

std::string WeatherTimeStringFromHHMM(uint32_t hhmm) { return KQFormat("%02u:%02u", hhmm / 100 % 24, hhmm % 100); }

namespace {
bool twelveHourClockOfLocale(const std::string& identifier);
}  // namespace

bool WeatherLocaleUsesTwelveHourClock()
{
    // The answer per locale, asked of ICU once: its pattern generator is slow to make.
    static std::mutex mutex;
    static std::map<std::string, bool> answers;
    std::string identifier = KQLocale::currentLocale()->localeIdentifier();
    std::lock_guard lock(mutex);
    auto it = answers.find(identifier);
    if (it == answers.end()) it = answers.emplace(identifier, twelveHourClockOfLocale(identifier)).first;
    return it->second;
}

namespace {
bool twelveHourClockOfLocale(const std::string& identifier)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(identifier.c_str()), status));
    if (U_FAILURE(status) || !generator) return false;
    std::string pattern = utf8(generator->getBestPattern(icu::UnicodeString("j"), status));
    // Letters inside quotes are text ("HH 'Uhr'"), not fields.
    bool quoted = false;
    for (char c : pattern) {
        if (c == '\'') quoted = !quoted;
        else if (!quoted && (c == 'h' || c == 'K')) return true;
    }
    return false;
}
}  // namespace

namespace {

UXAttributedStringRef regionalTime(const std::string& time24, const UXFontRef& font, bool condensed)
{
    auto hhmm = WeatherHHMMFromTimeString(time24);
    std::string text = time24;
    if (hhmm) {
        uint32_t hour = *hhmm / 100, minute = *hhmm % 100;
        if (WeatherLocaleUsesTwelveHourClock()) {
            uint32_t shown = hour % 12 == 0 ? 12 : hour % 12;
            const char* meridiem = hour < 12 ? "AM" : "PM";
            text = condensed ? KQFormat("%u %s", shown, meridiem) : KQFormat("%u:%02u %s", shown, minute, meridiem);
        } else {
            text = condensed ? KQFormat("%02u", hour) : KQFormat("%02u:%02u", hour, minute);
        }
    }
    return UXAttributedString::initWithString(text, UXTextAttributes::withFont(font));
}

}  // namespace

UXAttributedStringRef WeatherFullRegionalTimeString(const std::string& time24, const UXFontRef& font)
{
    return regionalTime(time24, font, false);
}

UXAttributedStringRef WeatherCondensedRegionalTimeString(const std::string& time24, const UXFontRef& font)
{
    return regionalTime(time24, font, true);
}

// MARK: - Weekdays

namespace {
std::string weekday(int64_t day, bool shortForm)
{
    if (day < 1 || day > 7) return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(currentICULocale(), status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT,
                            shortForm ? icu::DateFormatSymbols::ABBREVIATED : icu::DateFormatSymbols::WIDE);
    // ICU's table starts with an empty entry: Sunday is 1.
    return day < count ? utf8(names[day]) : std::string();
}
}  // namespace

std::string WeatherFullWeekdayName(int64_t dayOfWeek) { return weekday(dayOfWeek, false); }
std::string WeatherShortWeekdayName(int64_t dayOfWeek) { return weekday(dayOfWeek, true); }

// MARK: - Conditions

namespace {

struct ImageTable {
    std::mutex mutex;
    std::map<std::pair<std::string, int>, UXImageRef> images;
    std::map<const UXImage*, std::string> names;
};

ImageTable& images()
{
    static ImageTable* table = [] {
        auto* made = new ImageTable();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->images.clear();
            made->names.clear();
        });
        return made;
    }();
    return *table;
}

}  // namespace

UXImageRef WeatherConditionImageNamed(const std::string& name, int style)
{
    auto& table = images();
    std::lock_guard lock(table.mutex);
    auto& image = table.images[{name, style}];
    if (!image) {
        double side = style == 4 ? 30 : 40;
        image = UXImage::imageWithOperations({side, side}, 2, false, {});
        table.names[image.get()] = name;
    }
    return image;
}

UXImageRef WeatherConditionImageForCode(int64_t conditionCode, int style)
{
    return WeatherConditionImageNamed(KQFormat("condition-%lld", static_cast<long long>(conditionCode)), style);
}

std::string WeatherConditionImageName(const UXImageRef& image)
{
    auto& table = images();
    std::lock_guard lock(table.mutex);
    auto it = table.names.find(image.get());
    return it == table.names.end() ? std::string() : it->second;
}

int64_t WeatherConditionCodeForDayNight(int64_t code, bool isDay)
{
    static const std::pair<int64_t, int64_t> nightToDay[] = {{31, 32}, {33, 34}, {29, 30}, {27, 28}};
    for (auto [night, day] : nightToDay) {
        if (isDay && code == night) return day;
        if (!isDay && code == day) return night;
    }
    return code;
}

bool WeatherIsPrecipitationCondition(int64_t code)
{
    return (code >= 0 && code <= 18) || code == 35 || (code >= 37 && code <= 43) || (code >= 45 && code <= 47);
}

// MARK: - Hourly parser

std::string WeatherHourlyEntry::description() const
{
    std::string temperatureText = temperature ? KQFormat("%g", temperature->value) : std::string("-");
    return KQFormat("{%@ type %llu temp %@ cond %lld}", time, static_cast<unsigned long long>(eventType),
                    temperatureText, static_cast<long long>(conditionCode));
}

std::vector<WeatherHourlyEntry> WeatherParseHourlyForecasts(const std::vector<WeatherHourlyForecast>& raw,
                                                            std::optional<WeatherTemperature> currentTemperature,
                                                            int64_t currentHourIndex, int64_t currentCondition,
                                                            uint32_t sunrise, uint32_t sunset)
{
    std::vector<WeatherHourlyEntry> entries;
    if (raw.empty()) return entries;
    WeatherHourlyEntry now;
    now.time = "Now";
    now.eventType = 3;
    now.temperature = currentTemperature;
    now.conditionCode = currentCondition;
    entries.push_back(now);
    // The raw hours after the current one, wrapping past midnight, in their order.
    size_t start = raw.size();
    for (size_t i = 0; i < raw.size(); ++i) {
        auto hhmm = WeatherHHMMFromTimeString(raw[i].time);
        if (hhmm && int64_t(*hhmm / 100) > currentHourIndex) {
            start = i;
            break;
        }
    }
    if (start == raw.size()) start = 0;
    bool sunAdded[3] = {false, false, false};
    auto addSun = [&](uint32_t value, uint64_t type, uint32_t hour) {
        if (value == 0 || value / 100 != hour || sunAdded[type]) return;
        sunAdded[type] = true;
        WeatherHourlyEntry sun;
        sun.time = WeatherTimeStringFromHHMM(value);
        sun.eventType = type;
        sun.forecastDetail = type == 1 ? "Sunrise" : "Sunset";
        entries.push_back(sun);
    };
    for (size_t n = 0; n < raw.size() && n < 24; ++n) {
        const auto& hour = raw[(start + n) % raw.size()];
        auto hhmm = WeatherHHMMFromTimeString(hour.time);
        if (!hhmm) continue;
        WeatherHourlyEntry entry;
        entry.time = WeatherTimeStringFromHHMM(*hhmm);
        entry.eventType = 0;
        entry.temperature = WeatherTemperature{hour.temperature, kWeatherUnitCelsius};
        entry.conditionCode = hour.conditionCode;
        entry.percentPrecipitation = float(hour.precipitationChance);
        entries.push_back(entry);
        addSun(sunrise, 1, *hhmm / 100);
        addSun(sunset, 2, *hhmm / 100);
    }
    return entries;
}
