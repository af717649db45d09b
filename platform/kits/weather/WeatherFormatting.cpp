/*
 * Turns weather values into what a city page shows: temperature and time texts, weekday names,
 * drawn condition glyphs and the list of hourly entries. Temperatures pass through Celsius on the
 * way to the output unit and are rounded only when they become text. Clock times travel as one
 * number, hours × 100 + minutes, which the regional texts and the hourly list both get from the
 * same parser. Glyphs are drawn on first request and kept in a locked table that also leads from
 * an image back to its name. The answer about the locale's clock is kept in a second locked table.
 */
#include "platform/kits/weather/WeatherFormatting.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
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

// Goes through Celsius, so three units need no table of pairs: 212 °F becomes 180 × 5 / 9 = 100
// °C, then 373.15 K. A source or target code other than Fahrenheit or Kelvin counts as Celsius.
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
        // A stored number outside 1–3 is passed over for the locale's choice, so callers get one
        // of the three known codes whatever the preferences hold.
        if (unit >= kWeatherUnitFahrenheit && unit <= kWeatherUnitKelvin) return int(unit);
    }
    return KQLocale::currentLocale()->usesMetricSystem() ? kWeatherUnitCelsius : kWeatherUnitFahrenheit;
}

void WeatherSetUserTemperatureUnit(int unit)
{
    // The write comes before the notification, so an observer that reads the unit again when told
    // finds the new one. The notification goes out even if the unit is the same as before.
    WeatherPreferences::sharedPreferences()->writeDefaultValueForKey(KQValue(int64_t(unit)), kTemperatureUnitKey);
    KQNotificationCenter::defaultCenter().postNotificationName(kWeatherUserTemperatureUnitDidUpdateNotification);
}

bool WeatherIsChinaDeviceRunningSimplifiedChinese()
{
    KQValue region = KQDeviceAnswers::copyAnswer("RegionCode");
    if (!region.isString() || region.stringValue() != "CH") return false;
    auto languages = KQLocale::preferredLanguages();
    // The prefix test also accepts longer tags such as "zh-Hans-CN". Only the first preferred
    // language counts.
    return !languages.empty() && languages.front().starts_with("zh-Hans");
}

std::optional<std::string> WeatherTemperatureFormatter::stringForTemperature(
    const std::optional<WeatherTemperature>& temperature) const
{
    if (!temperature || !std::isfinite(temperature->value)) return std::nullopt;
    // Rounding comes after the conversion: 21.5 °C is 70.7 °F and shows as 71, while rounding
    // first would give 22 °C, 71.6 °F and so 72.
    double shown = std::round(temperature->valueInUnit(outputUnit));
    // Rounding -0.4 gives negative zero, which equals 0 in the comparison but would print its
    // sign; the assignment replaces it with plain zero.
    if (shown == 0) shown = 0;  // no "-0"
    return KQFormat("%.0f", shown) + (includeDegreeSymbol ? "\u00B0" : "");
}

std::optional<std::string> WeatherTemperatureFormatter::stringForTemperatureString(const std::string& text) const
{
    std::string trimmed = KQString::trimWhitespace(text);
    // Without this test an empty text would pass as 0, because strtod reads nothing and leaves
    // `end` on the terminator.
    if (trimmed.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(trimmed.c_str(), &end);
    // The number must reach the end of the text, so "12abc" gives none. strtod also reads "inf"
    // and "nan"; those get past here and are turned away by the finite test in
    // stringForTemperature.
    if (!end || *end != '\0') return std::nullopt;
    return stringForTemperature(WeatherTemperature{value, inputUnit});
}

std::string WeatherTemperatureText(double celsius, int outputUnit)
{
    WeatherTemperatureFormatter formatter;
    formatter.outputUnit = outputUnit;
    formatter.includeDegreeSymbol = !WeatherIsChinaDeviceRunningSimplifiedChinese();
    // A value that is not finite ends up as an empty text here, not as nullopt.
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
    // Three digits stand for a one-digit hour, so "5:45" and "545" both give 545. The limit of
    // four also keeps std::stoul far from overflow, which would throw.
    if (digits.size() < 3 || digits.size() > 4) return std::nullopt;
    uint32_t value = uint32_t(std::stoul(digits));
    // Hours and minutes are tested apart, since a plain upper limit would let 1260 through: 1260 /
    // 100 is 12, but 1260 % 100 is 60.
    if (value / 100 > 23 || value % 100 > 59) return std::nullopt;
    return value;
}

// The hour wraps at 24, so 2400 gives "00:00"; the minutes are printed as they come.
std::string WeatherTimeStringFromHHMM(uint32_t hhmm) { return KQFormat("%02u:%02u", hhmm / 100 % 24, hhmm % 100); }

namespace {
// Declared ahead of its definition, because the cached lookup that follows calls it.
bool twelveHourClockOfLocale(const std::string& identifier);
}  // namespace

bool WeatherLocaleUsesTwelveHourClock()
{
    // The answer per locale, asked of ICU once: its pattern generator is slow to make.
    static std::mutex mutex;
    static std::map<std::string, bool> answers;
    std::string identifier = KQLocale::currentLocale()->localeIdentifier();
    // The lock stays held while ICU is asked, so two threads that meet a new locale together do
    // not both build a generator. Answers are keyed by identifier, so a change of locale gets its
    // own entry.
    std::lock_guard lock(mutex);
    auto it = answers.find(identifier);
    if (it == answers.end()) it = answers.emplace(identifier, twelveHourClockOfLocale(identifier)).first;
    return it->second;
}

namespace {
bool twelveHourClockOfLocale(const std::string& identifier)
{
    // Asks ICU for the best pattern of the skeleton "j", which stands for the locale's preferred
    // hour format. An h or K field in the answer means a 12-hour clock, H or k a 24-hour one. If
    // the generator cannot be made, the answer is the 24-hour clock.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(identifier.c_str()), status));
    if (U_FAILURE(status) || !generator) return false;
    std::string pattern = utf8(generator->getBestPattern(icu::UnicodeString("j"), status));
    // Letters inside quotes are text ("HH 'Uhr'"), not fields.
    bool quoted = false;
    // A doubled quote flips the flag twice and so changes nothing. Walking bytes is enough for
    // UTF-8, as the bytes of a longer character never equal an ASCII letter.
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
    // Starts as the given text, which is what shows if the time could not be read.
    std::string text = time24;
    if (hhmm) {
        uint32_t hour = *hhmm / 100, minute = *hhmm % 100;
        if (WeatherLocaleUsesTwelveHourClock()) {
            // Midnight and noon both show as 12: 0030 gives "12:30 AM" and 1200 gives "12:00 PM".
            uint32_t shown = hour % 12 == 0 ? 12 : hour % 12;
            const char* meridiem = hour < 12 ? "AM" : "PM";
            // The condensed form drops the minutes without rounding, so 13:59 stays "1 PM".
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
    // The array belongs to `symbols`, so the name has to be copied out before this function
    // returns.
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

// Images are found by name and style, names by the address of an image held in the first map. The
// two maps have to be cleared together, or an old address could later give its name to a different
// image. Both are touched only with the mutex held.
struct ImageTable {
    std::mutex mutex;
    std::map<std::pair<std::string, int>, UXImageRef> images;
    std::map<const UXImage*, std::string> names;
};

ImageTable& images()
{
    // The table is made on first use and not deleted, so it stays usable while other static
    // objects are torn down at exit. The hook is added in the same initialiser and so is
    // registered once.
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

// What a condition's glyph is made of.
enum class Sky { None, Sun, Moon, Cloud, SunCloud, MoonCloud, Rain, Snow, Thunder, Fog, Wind, Sunrise, Sunset };

// Sorts an image name into the kind of glyph to draw: "condition-32" gives the code 32 and so Sun.
// A name that is neither a sun event nor starts with the prefix gives None.
Sky skyOfName(const std::string& name)
{
    if (name == "sunrise") return Sky::Sunrise;
    if (name == "sunset") return Sky::Sunset;
    constexpr std::string_view prefix = "condition-";
    if (name.rfind(prefix, 0) != 0) return Sky::None;
    const int64_t code = std::atoll(name.c_str() + prefix.size());
    switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 37: case 38: case 47: return Sky::Thunder;
    case 5: case 7: case 13: case 14: case 15: case 16: case 17: case 18: case 41: case 42: case 43: case 46: return Sky::Snow;
    case 6: case 8: case 9: case 10: case 11: case 12: case 35: case 39: case 40: case 45: return Sky::Rain;
    case 19: case 20: case 21: case 22: return Sky::Fog;
    case 23: case 24: return Sky::Wind;
    case 25: case 26: return Sky::Cloud;
    case 27: case 29: return Sky::MoonCloud;
    case 28: case 30: return Sky::SunCloud;
    case 31: case 33: return Sky::Moon;
    case 32: case 34: case 36: return Sky::Sun;
    // Within 0–47 only 44 lands here; it and codes outside that range draw nothing.
    default: return Sky::None;
    }
}

void disc(UXGraphicsContext& context, GRPoint centre, double radius, const UXColorRef& color)
{
    // The circle is a rounded square of side 2 × radius whose corners use the full radius.
    context.setFillColor(color);
    context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(
        {centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, radius));
}

// A cloud of three puffs on a flat base, in a side × side square, its base at `bottom` (a fraction of the side).
void cloud(UXGraphicsContext& context, double side, double left, double bottom, double scale)
{
    const auto white = UXColor::colorWithWhiteAlpha(1, 1);
    // Only the cloud's own size is scaled; `left` and `bottom` stay fractions of the full side.
    // For side 40, bottom 0.84 and scale 0.85 the cloud measures 34 and its base lies at 33.6.
    // Since y grows downwards, the puffs are placed by subtracting from the base.
    const double s = side * scale, x = side * left, y = side * bottom;
    disc(context, {x + s * 0.30, y - s * 0.22}, s * 0.20, white);
    disc(context, {x + s * 0.55, y - s * 0.32}, s * 0.26, white);
    disc(context, {x + s * 0.78, y - s * 0.20}, s * 0.18, white);
    context.setFillColor(white);
    context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius({x + s * 0.10, y - s * 0.24, s * 0.86, s * 0.24}, s * 0.12));
}

// End points are fractions of the side, so one set of lines serves both glyph sizes, but `width`
// is in the context's own units and is not scaled here.
void strokes(UXGraphicsContext& context, double side, const UXColorRef& color, double width,
             std::initializer_list<std::pair<GRPoint, GRPoint>> lines)
{
    context.setStrokeColor(color);
    context.setLineWidth(width);
    for (const auto& [from, to] : lines)
        context.strokeLineSegment({from.x * side, from.y * side}, {to.x * side, to.y * side});
}

// A small glyph of the sky the name stands for, white and sun yellow on the page's sky.
std::vector<UXDrawOperation> conditionGlyph(const std::string& name, double side)
{
    UXGraphicsContext context({side, side}, false, 2);
    const auto sun = UXColor::colorWithRedGreenBlueAlpha(1, 0.84, 0.25, 1);
    const auto moon = UXColor::colorWithRedGreenBlueAlpha(0.96, 0.94, 0.82, 1);
    const auto rain = UXColor::colorWithRedGreenBlueAlpha(0.85, 0.93, 1, 1);
    const auto white = UXColor::colorWithWhiteAlpha(1, 1);
    // The line width follows the glyph's size: 2 for a side of 30, about 2.7 for 40.
    const double w = side / 15;
    switch (skyOfName(name)) {
    case Sky::None: break;
    case Sky::Sun: disc(context, {side / 2, side / 2}, side * 0.3, sun); break;
    case Sky::Moon: disc(context, {side / 2, side / 2}, side * 0.26, moon); break;
    case Sky::Cloud: cloud(context, side, 0, 0.78, 1); break;
    case Sky::SunCloud:
        // The disc is drawn first so that the cloud covers its lower part; the other order would
        // put the sun in front.
        disc(context, {side * 0.62, side * 0.36}, side * 0.22, sun);
        cloud(context, side, 0, 0.84, 0.85);
        break;
    case Sky::MoonCloud:
        disc(context, {side * 0.62, side * 0.36}, side * 0.2, moon);
        cloud(context, side, 0, 0.84, 0.85);
        break;
    case Sky::Rain:
        cloud(context, side, 0, 0.62, 1);
        strokes(context, side, rain, w, {{{0.32, 0.72}, {0.26, 0.9}}, {{0.52, 0.72}, {0.46, 0.9}}, {{0.72, 0.72}, {0.66, 0.9}}});
        break;
    case Sky::Snow:
        cloud(context, side, 0, 0.62, 1);
        // The middle flake sits lower than its neighbours. Comparing doubles with == holds here
        // because both sides are the same literal.
        for (double x : {0.3, 0.5, 0.7}) disc(context, {side * x, side * (x == 0.5 ? 0.86 : 0.76)}, side * 0.05, white);
        break;
    case Sky::Thunder:
        cloud(context, side, 0, 0.62, 1);
        strokes(context, side, sun, w * 1.3, {{{0.56, 0.64}, {0.44, 0.8}}, {{0.44, 0.8}, {0.58, 0.8}}, {{0.58, 0.8}, {0.46, 0.96}}});
        break;
    case Sky::Fog:
        strokes(context, side, white, w, {{{0.15, 0.35}, {0.85, 0.35}}, {{0.1, 0.5}, {0.9, 0.5}}, {{0.15, 0.65}, {0.85, 0.65}}});
        break;
    case Sky::Wind:
        strokes(context, side, white, w, {{{0.1, 0.38}, {0.75, 0.38}}, {{0.2, 0.52}, {0.9, 0.52}}, {{0.1, 0.66}, {0.65, 0.66}}});
        break;
    case Sky::Sunrise:
    case Sky::Sunset:
        // Half a sun on the horizon, the arrow pointing where it goes.
        disc(context, {side / 2, side * 0.62}, side * 0.24, sun);
        strokes(context, side, white, w, {{{0.1, 0.64}, {0.9, 0.64}}});
        if (skyOfName(name) == Sky::Sunrise)
            strokes(context, side, white, w, {{{0.5, 0.1}, {0.5, 0.3}}, {{0.42, 0.18}, {0.5, 0.1}}, {{0.58, 0.18}, {0.5, 0.1}}});
        else
            strokes(context, side, white, w, {{{0.5, 0.1}, {0.5, 0.3}}, {{0.42, 0.22}, {0.5, 0.3}}, {{0.58, 0.22}, {0.5, 0.3}}});
        break;
    }
    return context.operations();
}

}  // namespace

UXImageRef WeatherConditionImageNamed(const std::string& name, int style)
{
    auto& table = images();
    std::lock_guard lock(table.mutex);
    // A missing key gets an empty reference, which is then filled in place. Looking up and drawing
    // under one lock is what gives two callers at once the same object.
    auto& image = table.images[{name, style}];
    if (!image) {
        // Any style but 4 draws at 40 points, yet the key holds the style itself, so two such
        // styles give separate images.
        double side = style == 4 ? 30 : 40;
        image = UXImage::imageWithOperations({side, side}, 2, false, conditionGlyph(name, side));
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
    // The match is by object, not by content: a copy of a condition image has no name here.
    auto it = table.names.find(image.get());
    return it == table.names.end() ? std::string() : it->second;
}

// Swaps between the two codes of a pair: 32 becomes 31 at night, and 31 becomes 32 by day. A code
// that already fits, or has no partner, such as 11, comes back unchanged.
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
    // These are exactly the codes that skyOfName draws as Rain, Snow or Thunder, so a change to
    // one list needs the same change in the other.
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
    // Looks for the first raw hour later than the current one. With raw hours 00:00 to 23:00 and a
    // current hour of 21, the list starts at 22:00 and wraps round to end at 21:00.
    for (size_t i = 0; i < raw.size(); ++i) {
        auto hhmm = WeatherHHMMFromTimeString(raw[i].time);
        if (hhmm && int64_t(*hhmm / 100) > currentHourIndex) {
            start = i;
            break;
        }
    }
    // No later hour was found, as at 23 with a list from 00:00 to 23:00; the list then starts from
    // its first item, here midnight.
    if (start == raw.size()) start = 0;
    // Indexed by event type, 1 for sunrise and 2 for sunset; slot 0 is not used.
    bool sunAdded[3] = {false, false, false};
    auto addSun = [&](uint32_t value, uint64_t type, uint32_t hour) {
        // A sunrise of 545 has the hour 5 and so belongs to the 05:00 entry. The flag keeps it
        // from being added again if that hour occurs twice in the raw list.
        if (value == 0 || value / 100 != hour || sunAdded[type]) return;
        sunAdded[type] = true;
        WeatherHourlyEntry sun;
        sun.time = WeatherTimeStringFromHHMM(value);
        sun.eventType = type;
        sun.forecastDetail = type == 1 ? "Sunrise" : "Sunset";
        entries.push_back(sun);
    };
    // The limit counts raw items, including those skipped for an unreadable time. With "Now" and
    // both sun events the result has at most 27 entries.
    for (size_t n = 0; n < raw.size() && n < 24; ++n) {
        const auto& hour = raw[(start + n) % raw.size()];
        auto hhmm = WeatherHHMMFromTimeString(hour.time);
        if (!hhmm) continue;
        WeatherHourlyEntry entry;
        entry.time = WeatherTimeStringFromHHMM(*hhmm);
        entry.eventType = 0;
        // Raw forecast temperatures are taken as Celsius; conversion to the user's unit is left to
        // the formatter.
        entry.temperature = WeatherTemperature{hour.temperature, kWeatherUnitCelsius};
        entry.conditionCode = hour.conditionCode;
        entry.percentPrecipitation = float(hour.precipitationChance);
        entries.push_back(entry);
        // Called after the hour entry is pushed, which puts the sun event behind it. If both fall
        // in the same hour, sunrise comes first.
        addSun(sunrise, 1, *hhmm / 100);
        addSun(sunset, 2, *hhmm / 100);
    }
    return entries;
}
