/*
 * Provides shared helpers for fitness screens: metric colour sets, date texts, workout totals,
 * right-to-left mirroring, random picks from string tables, fonts and the user's first name.
 * Workout figures are summed in one pass when the statistics object is made; its text methods then
 * read those sums and leave units and number layout to the formatting manager passed in. Colour
 * sets are built on first use and shared for the process. Random picks keep their generator
 * between calls, so each result depends on the picks before it.
 */
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"

#include <algorithm>
#include <random>

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQKeyVariants.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/ui/UXLayoutDirection.h"

KQ_REGISTER_CLASS(KVUIMetricColors)
KQ_REGISTER_CLASS(KVUIWorkoutStatistics)

std::optional<std::pair<uint32_t, uint64_t>> kq_detail_KVUIRandomSeed();

// Derives three shades from one base colour. Light adds 0.1 to each channel, capped at 1.0, dark
// multiplies by 0.8, and text keeps the base. For red 0.98 that gives 1.0, 0.784 and 0.98.
std::shared_ptr<const KVUIMetricColors> KVUIMetricColors::make(const char* identifier, double r, double g, double b) {
    auto colors = std::shared_ptr<KVUIMetricColors>(new KVUIMetricColors());
    colors->identifier_ = identifier;
    colors->light_ = UXColor::colorWithRedGreenBlueAlpha(std::min(1.0, r + 0.1), std::min(1.0, g + 0.1), std::min(1.0, b + 0.1), 1);
    colors->dark_ = UXColor::colorWithRedGreenBlueAlpha(r * 0.8, g * 0.8, b * 0.8, 1);
    colors->text_ = UXColor::colorWithRedGreenBlueAlpha(r, g, b, 1);
    return colors;
}

// Each use defines one accessor around a function-local static, which is initialised once even
// under concurrent first calls, so callers of the same accessor share one object.
#define KVUI_COLORS(name, identifier, r, g, b)                            \
    std::shared_ptr<const KVUIMetricColors> KVUIMetricColors::name() {    \
        static const auto colors = make(identifier, r, g, b);             \
        return colors;                                                    \
    }
UXColorRef KVUISystemGrayColor() { return UXColor::colorWithRedGreenBlueAlpha(142 / 255.0, 142 / 255.0, 147 / 255.0, 1); }

KVUI_COLORS(energyColors, "energy", 0.98, 0.07, 0.31)
KVUI_COLORS(briskColors, "brisk", 0.65, 1.0, 0.0)
KVUI_COLORS(sedentaryColors, "sedentary", 0.0, 0.96, 0.92)
KVUI_COLORS(distanceColors, "distance", 0.0, 0.78, 0.99)
KVUI_COLORS(paceColors, "pace", 0.39, 0.85, 0.47)
KVUI_COLORS(elapsedTimeColors, "elapsedTime", 1.0, 0.9, 0.13)
KVUI_COLORS(heartRateColors, "heartRate", 1.0, 0.2, 0.2)
KVUI_COLORS(keyColors, "key", 0.73, 1.0, 0.2)
KVUI_COLORS(lapColors, "lap", 0.35, 0.78, 0.98)
KVUI_COLORS(elevationColors, "elevation", 0.2, 0.85, 0.6)
KVUI_COLORS(cadenceColors, "cadence", 0.55, 0.6, 1.0)
KVUI_COLORS(flightsClimbedColors, "flightsClimbed", 0.95, 0.55, 0.2)
KVUI_COLORS(stepColors, "step", 0.9, 0.4, 0.9)
KVUI_COLORS(powerColors, "power", 0.3, 0.9, 0.9)
#undef KVUI_COLORS

std::shared_ptr<const KVUIMetricColors> KVUIMetricColors::metricColorsForGoalType(int64_t goalType) {
    // Any value outside 1 to 3, zero and negatives included, falls back to the key colours, so the
    // caller always gets a colour set.
    switch (goalType) {
    case 1: return distanceColors();
    case 2: return elapsedTimeColors();
    case 3: return energyColors();
    default: return keyColors();
    }
}

namespace {
// Starts at Sunday because the Gregorian calendar numbers weekdays from 1 for Sunday; the readers
// below subtract 1. Reordering this table would shift every day name.
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
}  // namespace

std::string KVUIDateFormattingUtilities::todayOrLongDateStringForDate(const KQDate& date) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    if (calendar->isDateInToday(date)) return "Today";
    // Each component read below needs its unit in this mask, since the fields are dereferenced
    // directly.
    auto c = calendar->componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay | KQCalendarUnitWeekday, date);
    // Weekday 4 and month 3 become indexes 3 and 2, giving "Wednesday" and "March". The casts
    // match the %lld conversions.
    return KQFormat("%s, %s %lld, %lld", kWeekdays[(*c.weekday - 1) % 7], kMonths[(*c.month - 1) % 12], (long long)*c.day,
                    (long long)*c.year);
}

std::string KVUIDateFormattingUtilities::dayNameWithShortMonthStringForDate(const KQDate& date) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    auto c = calendar->componentsFromDate(KQCalendarUnitMonth | KQCalendarUnitDay | KQCalendarUnitWeekday, date);
    // The %.3s conversion cuts the month to its first three bytes, so "September" prints as "Sep"
    // and "May" stays whole; this relies on the table holding plain ASCII names.
    return KQFormat("%s, %.3s %lld", kWeekdays[(*c.weekday - 1) % 7], kMonths[(*c.month - 1) % 12], (long long)*c.day);
}

std::shared_ptr<const KVUIWorkoutStatistics> KVUIWorkoutStatistics::initWithWorkouts(const std::vector<XJWorkoutRef>& workouts) {
    auto stats = std::shared_ptr<KVUIWorkoutStatistics>(new KVUIWorkoutStatistics());
    std::optional<KQDate> newest;
    for (const auto& workout : workouts) {
        // Null entries are skipped before the count goes up, so they do not lower the averages. A
        // workout without distance or energy still counts: 5000 m plus one workout without
        // distance averages 2500 m.
        if (!workout) continue;
        ++stats->count_;
        stats->duration_ += workout->duration();
        if (workout->totalDistance()) stats->meters_ += workout->totalDistance()->doubleValueForUnit(*XJUnit::meterUnit());
        if (workout->totalEnergyBurned())
            stats->kilocalories_ += workout->totalEnergyBurned()->doubleValueForUnit(*XJUnit::kilocalorieUnit());
        // Compares end dates rather than taking the last entry, so the list may come in any order.
        if (!newest || *newest < workout->endDate()) newest = workout->endDate();
    }
    // With no usable workout the month stays unset, and formattedMonth answers an empty string.
    if (newest) stats->startOfMonth_ = KQGregorianCalendar::currentCalendar()->startOfMonthForDate(*newest);
    return stats;
}

std::string KVUIWorkoutStatistics::formattedWorkoutCount() const {
    return KVUIFormattingManager::stringWithNumberDecimalPrecision(double(count_), 1);
}

namespace {

// A zero count yields 0 instead of dividing 0 by 0, which would send NaN to the formatters.
double perWorkout(double total, uint64_t count) { return count ? total / double(count) : 0; }

std::string distanceText(const KVUIFormattingManager& formatting, double meters, KVUIDistanceType type) {
    return formatting.localizedStringWithDistanceInMetersDistanceTypeUnitStyle(meters, type, 1);
}

}  // namespace

std::string KVUIWorkoutStatistics::formattedMonth() const {
    if (!startOfMonth_) return "";
    // The lambda runs on the first call only; later calls reuse the same formatter.
    static const auto formatter = [] {
        auto made = KQDateFormatter::init();
        made->setLocalizedDateFormatFromTemplate("MMMM");
        return made;
    }();
    return formatter->stringFromDate(*startOfMonth_).value_or("");
}

std::string KVUIWorkoutStatistics::simpleWorkoutCount() const { return std::to_string(count_); }

std::string KVUIWorkoutStatistics::formattedTotalWorkoutDurationWithFormattingManager(const KVUIFormattingManager& formatting) const {
    return formatting.stringWithDurationDurationFormat(duration_, 4);
}

std::string KVUIWorkoutStatistics::formattedAverageWorkoutDurationWithFormattingManager(const KVUIFormattingManager& formatting) const {
    // Three workouts totalling 5400 s average 1800 s, which format 4 shows in minutes because it
    // is under an hour.
    return formatting.stringWithDurationDurationFormat(perWorkout(duration_, count_), 4);
}

std::string KVUIWorkoutStatistics::formattedTotalActiveEnergyBurnWithFormattingManager(const KVUIFormattingManager& formatting) const {
    return formatting.localizedStringWithEnergyInCaloriesEnergyTypeUnitStyle(kilocalories_, 1, 0);
}

std::string KVUIWorkoutStatistics::formattedAverageActiveEnergyBurnWithFormattingManager(const KVUIFormattingManager& formatting) const {
    return formatting.localizedStringWithEnergyInCaloriesEnergyTypeUnitStyle(perWorkout(kilocalories_, count_), 1, 0);
}

std::string KVUIWorkoutStatistics::formattedTotalWalkRunDistanceWithFormattingManager(const KVUIFormattingManager& formatting) const {
    // The distance type only selects the unit. The walking and cycling methods read the same sum,
    // so the list given to initWithWorkouts decides which activities are measured.
    return distanceText(formatting, meters_, KVUIDistanceType::WalkingRunning);
}

std::string KVUIWorkoutStatistics::formattedAverageWalkRunDistanceWithFormattingManager(const KVUIFormattingManager& formatting) const {
    return distanceText(formatting, perWorkout(meters_, count_), KVUIDistanceType::WalkingRunning);
}

std::string KVUIWorkoutStatistics::formattedTotalCyclingDistanceWithFormattingManager(const KVUIFormattingManager& formatting) const {
    return distanceText(formatting, meters_, KVUIDistanceType::Cycling);
}

std::string KVUIWorkoutStatistics::formattedAverageCyclingDistanceWithFormattingManager(const KVUIFormattingManager& formatting) const {
    return distanceText(formatting, perWorkout(meters_, count_), KVUIDistanceType::Cycling);
}

std::string KVUIWorkoutStatistics::formattedPaceWithFormattingManager(const KVUIFormattingManager& formatting) const {
    // Divides total time by total distance, so longer workouts weigh more. 1000 m in 300 s and
    // 3000 m in 1200 s give 375 s per kilometre, not the 350 s mean of the two paces.
    return formatting.stringWithDistanceOverDurationPaceFormat(meters_, duration_, 1, KVUIDistanceType::WalkingRunning);
}

std::string KVUIWorkoutStatistics::formattedSpeedWithFormattingManager(const KVUIFormattingManager& formatting) const {
    auto speed = formatting.localizedPaceStringWithDistanceOverDurationPaceFormat(
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), meters_), duration_, 0);
    // "--" stands for no value, so it is returned without a unit.
    return speed == "--" ? speed : speed + " " + formatting.localizedSpeedUnitString();
}

bool KVUILocaleIsRightToLeft() { return KQLocale::isRightToLeftLanguage(KQLocale::currentLocale()->localeIdentifier()); }

GRRect KVUIFlipFrameRightToLeftIfNeeded(GRRect frame, double containerWidth) {
    if (!KVUILocaleIsRightToLeft()) return frame;
    // Keeps the frame's distance from the leading edge. In a container 320 wide, a frame at x 20
    // with width 100 moves to x 200, leaving 20 on its right. Both arguments must use the same
    // coordinate space, and a second flip undoes the first.
    frame.origin.x = containerWidth - frame.size.width - frame.origin.x;
    return frame;
}

std::string KVUIRandomStringForPrefix(const std::string& prefix, const std::string& table) {
    return KVUIRandomStringForPrefixInBundle(prefix, KVUIBundle(), table);
}

std::string KVUIRandomStringForPrefixInBundle(const std::string& prefix, const std::shared_ptr<KQBundle>& bundle,
                                              const std::string& table) {
    if (!bundle) return {};
    std::vector<std::string> keys;
    std::vector<std::string> languages = KQLocale::preferredLanguages();
    // English goes last, so it is tried only when no preferred language has a readable table.
    languages.push_back("en");
    for (const auto& language : languages) {
        auto path = bundle->pathForResourceOfTypeForLocalization(table, "strings", language);
        if (!path) continue;
        auto dictionary = KQBundle::dictionaryWithContentsOfFile(*path);
        if (!dictionary) continue;
        for (const auto& [key, value] : *dictionary) {
            std::string name = key.stringValue();
            if (KQIsNumberedVariantOfKey(name, prefix)) keys.push_back(name);
        }
        // Stops at the first table that loads, whether or not it held a matching key, so
        // candidates never mix languages.
        break;
    }
    if (keys.empty()) return {};
    // Sorting makes a given seed pick the same keys regardless of the dictionary's iteration
    // order.
    std::sort(keys.begin(), keys.end());
    static std::mt19937 unseeded{std::random_device{}()};
    size_t index;
    if (auto seed = kq_detail_KVUIRandomSeed()) {
        // A fresh generator per call would repeat one choice; the seed starts a sequence.
        static thread_local std::optional<std::pair<uint64_t, std::mt19937>> seeded;
        // The generator restarts only when the second number of the pair changes; a different seed
        // with the same number continues the running sequence. Being thread-local, each thread has
        // its own sequence.
        if (!seeded || seeded->first != seed->second) seeded.emplace(seed->second, std::mt19937(seed->first));
        // Both bounds are inclusive, and the early return on an empty list keeps size minus 1 from
        // wrapping around.
        index = std::uniform_int_distribution<size_t>(0, keys.size() - 1)(seeded->second);
    } else {
        index = std::uniform_int_distribution<size_t>(0, keys.size() - 1)(unseeded);
    }
    return bundle->localizedStringForKey(keys[index], {}, table);
}

// Exactly 2 answers true; every other value, including 0 and 1, answers false.
bool KVUIIsWheelchairUserForWheelchairUse(int64_t wheelchairUse) { return wheelchairUse == 2; }

UXFontRef KVUIValueFontOfSize(double size) { return UXFont::systemFontOfSizeWeight(size, UXFontWeight::Medium); }

UXFontRef KVUIRoundedDisplayFontOfSize(double size) {
    UXFontDescriptor descriptor;
    descriptor.weight = UXFontWeight::Regular;
    descriptor.features = {KVUIRoundedFeature};
    return UXFont::fontWithDescriptorSize(descriptor, size);
}

UXFontRef KVUILightRoundedDisplayFontOfSize(double size) {
    UXFontDescriptor descriptor;
    descriptor.weight = UXFontWeight::Light;
    descriptor.features = {KVUIRoundedFeature};
    return UXFont::fontWithDescriptorSize(descriptor, size);
}

UXFontRef KVUINumericDisplayFontOfSize(double size) {
    UXFontDescriptor descriptor;
    descriptor.weight = UXFontWeight::Medium;
    // Tabular digits share one width, so a changing number does not shift the text around it.
    descriptor.features = {KVUITabularDigitsFeature};
    return UXFont::fontWithDescriptorSize(descriptor, size);
}

UXFontRef KVUINumericDisplayFontWithShortSlashOfSize(double size) {
    // Builds on the numeric font's own descriptor, so a change of weight or features there carries
    // over here.
    UXFontDescriptor descriptor = KVUINumericDisplayFontOfSize(size)->fontDescriptor().fontDescriptorByAddingFeature(KVUIShortSlashFeature);
    return UXFont::fontWithDescriptorSize(descriptor, size);
}

std::optional<std::string> KVUIUserFirstNameFromOwnContactCard() {
    auto store = PCContactStore::init();
    auto identifier = store->meContactIdentifier();
    if (!identifier) return std::nullopt;
    // Only the given name is requested, so reading another field of this contact would need its
    // key added here. The null error argument means a failed fetch shows up only as a missing
    // contact.
    auto contact = store->unifiedContactWithIdentifierKeysToFetchError(*identifier, {PCContactGivenNameKey}, nullptr);
    // An empty name counts as no name, so a caller that gets a value can use it without checking
    // for empty text.
    if (!contact || !contact->givenName() || contact->givenName()->empty()) return std::nullopt;
    return contact->givenName();
}
