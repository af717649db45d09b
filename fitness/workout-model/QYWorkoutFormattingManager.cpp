/*
 * Turns a workout record into attributed strings ready for display. A caller passes a context
 * name, which resolves to a display context supplying fonts and the value-and-unit layout; numbers
 * come from the workout or its metadata, localized text and units from the formatting manager, and
 * colours from the metric palettes. Metric text is then assembled by valueAndUnit or plainValue,
 * and goal sentences by goalSentence. Several methods return null when there is nothing to show,
 * so callers must test the result. The date formatters are process-wide state behind one mutex,
 * while the formatting manager and calculator are set once at creation.
 */
#include "fitness/workout-model/QYWorkoutFormattingManager.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutData.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXLayoutDirection.h"

KQ_REGISTER_CLASS(QYWorkoutFormattingManager)

namespace {

using Context = QYWorkoutDisplayContextRef;

// Shown in place of a heart rate that has no whole beat to display; it is used without a unit.
constexpr const char kPlaceholder[] = "\u2013\u2013";

// The five formatters are shared by every caller and are not thread-safe.
std::mutex& formattersMutex() {
    // A function-local static is constructed on first call, and the language makes that
    // construction thread-safe, so no separate setup step is needed before the first date is
    // formatted.
    static std::mutex mutex;
    return mutex;
}

// Each value names one cached configuration and serves as its key in the map inside formatDate. A
// new value needs a matching case in makeFormatter, otherwise it would yield a formatter with no
// style set.
enum class Formatter { Detail, List, Today, Day, Time };

// Made on first use in the locale of that moment, then kept for the process.
std::shared_ptr<KQDateFormatter> makeFormatter(Formatter which) {
    auto formatter = KQDateFormatter::init();
    switch (which) {
    // A template names the fields to show, while their order and punctuation follow the locale, so
    // the result need not read in the order written here.
    case Formatter::Detail: formatter->setLocalizedDateFormatFromTemplate("EEE, MMM d"); break;
    case Formatter::List: formatter->setDateStyle(KQDateFormatterStyle::Short); break;
    // Relative formatting replaces the date with a localized word such as "Today". The list view
    // asks for this one after it has established that the workout started today.
    case Formatter::Today:
        formatter->setDateStyle(KQDateFormatterStyle::Short);
        formatter->setDoesRelativeDateFormatting(true);
        break;
    case Formatter::Day: formatter->setLocalizedDateFormatFromTemplate("EEEE"); break;
    case Formatter::Time: formatter->setTimeStyle(KQDateFormatterStyle::Short); break;
    }
    return formatter;
}

// Looks up the cached formatter and creates it if the slot is still null. The lock covers the
// lookup, the creation and the formatting itself, because the map and the formatters are both
// shared. The mutex is not recursive, so nothing called from here may call formatDate again. A
// date that the formatter cannot render becomes an empty string.
std::string formatDate(Formatter which, const KQDate& date) {
    static std::map<Formatter, std::shared_ptr<KQDateFormatter>> formatters;
    std::lock_guard lock(formattersMutex());
    // Indexing inserts a null pointer for a kind not seen before, and the reference lets the next
    // line fill that same slot, so later calls find the formatter ready.
    auto& formatter = formatters[which];
    if (!formatter) formatter = makeFormatter(which);
    return formatter->stringFromDate(date).value_or("");
}

// Either argument may be null, which leaves that attribute unset in the result.
UXTextAttributes attributes(UXFontRef font, UXColorRef color = nullptr) {
    UXTextAttributes out;
    out.font = std::move(font);
    out.foregroundColor = std::move(color);
    return out;
}

// Value and unit joined by the context's unit format; the unit's first
// occurrence in the unit font.
UXAttributedStringRef valueAndUnit(const Context& context, const std::string& value, const std::string& unit,
                                   const UXColorRef& color, UXFontRef unitFont = nullptr) {
    // The context decides the order and spacing of value and unit, so the unit's position is not
    // known in advance and has to be found by searching the finished string.
    std::string whole = KQFormat(context->unitFormatString(), value, unit);
    auto text = UXMutableAttributedString::initWithString(whole, attributes(context->valueFont(), color));
    // The added attributes carry just a font, and the colour set over the whole string in the line
    // above applies to value and unit alike. A null unitFont selects the context's goal
    // description font.
    text->addAttributesForString(UXTextAttributes::withFont(unitFont ? unitFont : context->goalDescriptionFont()), unit);
    return text->immutableCopy();
}

UXAttributedStringRef plainValue(const Context& context, const std::string& value, const UXColorRef& color) {
    return UXAttributedString::initWithString(value, attributes(context->valueFont(), color));
}

// A whole number without grouping, in the locale's digits.
std::string wholeNumber(double value) {
    // A new formatter is built on each call, so unlike the date formatters this needs no lock and
    // follows a locale change at once. If formatting fails, the fallback rounds to the nearest
    // integer and prints plain digits, for example 149.6 as 150.
    auto formatter = KQNumberFormatter::init();
    formatter->setLocale(KQLocale::currentLocale());
    formatter->setNumberStyle(KQNumberFormatterStyle::None);
    formatter->setMaximumFractionDigits(0);
    return formatter->stringFromNumber(KQDecimalNumber::fromDouble(value)).value_or(KQFormat("%lld", (long long)std::llround(value)));
}

// A null quantity and one that is not a length both give 0, which then formats like a real zero
// distance. Callers that must tell "absent" from "zero" have to test the quantity before calling
// this.
double meters(const XJQuantityRef& quantity) {
    return quantity && quantity->isCompatibleWithUnit(*XJUnit::meterUnit()) ? quantity->doubleValueForUnit(*XJUnit::meterUnit()) : 0;
}

UXColorRef systemGray() { return UXColor::systemGrayColor(); }

}  // namespace

// A null formatting manager is accepted here and gives the calculator null units, but the methods
// that format through formatting_ dereference it directly, so they require a real one.
std::shared_ptr<QYWorkoutFormattingManager> QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(
    std::shared_ptr<KVUIFormattingManager> formatting, std::shared_ptr<XJHealthStore> store) {
    auto manager = std::shared_ptr<QYWorkoutFormattingManager>(new QYWorkoutFormattingManager());
    // The unit manager has to be read before the next line moves the pointer away; after the move,
    // formatting is empty and the calculator would get no units.
    auto units = formatting ? formatting->unitManager() : nullptr;
    manager->formatting_ = std::move(formatting);
    manager->calculator_ = QYWorkoutDataCalculator::initWithHealthStoreUnitManager(std::move(store), std::move(units));
    return manager;
}

// Absent metadata and a stored zero give the same answer, false. The cadence, step count and power
// methods use this test to decide between text and null, so a recorded value of 0 is not
// displayed.
bool QYWorkoutFormattingManager::nonZeroMetadataExistsInWorkoutWithKey(const XJWorkout& workout, const std::string& key) const {
    auto quantity = kvui_metadataQuantity(workout, key.c_str());
    return quantity && kvui_isNonzero(*quantity);
}

bool QYWorkoutFormattingManager::workoutHasElevationData(const XJWorkout& workout) const {
    // Elevation may be stored under either of two keys, and a nonzero value under one of them is
    // enough.
    return nonZeroMetadataExistsInWorkoutWithKey(workout, _XJPrivateMetadataKeyWorkoutElevationAscended) ||
           nonZeroMetadataExistsInWorkoutWithKey(workout, XJMetadataKeyElevationAscended);
}

bool QYWorkoutFormattingManager::workoutHasAveragePower(const XJWorkout& workout) const {
    return nonZeroMetadataExistsInWorkoutWithKey(workout, _XJPrivateMetadataKeyWorkoutAveragePower);
}

bool QYWorkoutFormattingManager::workoutHasStepCount(const XJWorkout& workout) const {
    return nonZeroMetadataExistsInWorkoutWithKey(workout, _XJPrivateMetadataKeyWorkoutStepCount);
}

bool QYWorkoutFormattingManager::workoutHasAverageCadence(const XJWorkout& workout) const {
    return nonZeroMetadataExistsInWorkoutWithKey(workout, _XJPrivateMetadataKeyWorkoutAverageCadence);
}

// A brand name stored in the metadata takes precedence over the activity name. If it is missing,
// not a string or empty, the localized name is built from the activity type, the swimming location
// and the indoor flag.
UXAttributedStringRef QYWorkoutFormattingManager::formattedTypeForWorkoutContext(const XJWorkout& workout,
                                                                                 const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    KQValue brand = workout.metadata().objectForKey(std::string(XJMetadataKeyWorkoutBrandName));
    std::string text = brand.isString() ? brand.stringValue() : std::string();
    if (text.empty())
        text = KVUILocalizedNameForActivityType(uint64_t(workout.workoutActivityType()), kvui_swimmingLocationType(workout),
                                                kvui_isIndoor(workout));
    return UXAttributedString::initWithString(text, attributes(context->workoutTypeFont(), UXColor::whiteColor()));
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedSwimmingStrokeTypeForWorkoutContext(const XJWorkout& workout,
                                                                                               const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    int64_t style = kvui_strokeStyle(workout);
    // Style 0 has no text, and the caller gets null rather than an empty string.
    if (style == 0) return nullptr;
    return UXAttributedString::initWithString(KVUILocalizedNameForStrokeStyle(style),
                                              attributes(context->dateFont(), UXColor::whiteColor()));
}

// Builds one line per stroke style, shortest distance first. An empty map skips the loop and gives
// an empty string, not null.
UXAttributedStringRef QYWorkoutFormattingManager::formattedDistanceByStrokeStyleIsPoolSwimContext(
    const std::map<int64_t, XJQuantityRef>& distances, bool isPoolSwim, const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    std::vector<std::pair<int64_t, double>> sorted;
    for (const auto& [style, quantity] : distances) sorted.emplace_back(style, meters(quantity));
    // The map delivers styles in ascending key order and the stable sort keeps that order for
    // equal distances. For example, {2: 100 m, 3: 50 m, 4: 100 m} is listed as 3, 2, 4.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    auto type = isPoolSwim ? KVUIDistanceType::Swimming : KVUIDistanceType(4);
    std::string format = qy::detail::localizedAppString("SWIMMING_STROKE_STYLE_DISTANCE_%@_%@");
    std::string text;
    // Pool swims are formatted for the swimming distance type, while other swims go through the
    // natural-scale call, which picks the unit itself. The unit it reports is not needed because
    // the string already contains it, hence the null last argument.
    for (const auto& [style, distanceMeters] : sorted) {
        std::string distance =
            isPoolSwim ? formatting_->localizedStringWithDistanceInMetersDistanceTypeUnitStyle(distanceMeters, type, 1)
                       : formatting_->localizedNaturalScaleStringWithDistanceInMetersDistanceTypeUnitStyleUsedUnit(distanceMeters, type,
                                                                                                              1, nullptr);
        // Map keys are unique, so comparing with the first style identifies the first line. The
        // break goes before each later line, which leaves none at the end of the text.
        if (style != sorted.front().first) text += "\n";
        text += KQFormat(format, KVUILocalizedNameForStrokeStyle(style), distance);
    }
    return UXAttributedString::initWithString(text, attributes(context->dateFont(), UXColor::whiteColor()));
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedTimeRangeForWorkoutContext(const XJWorkout& workout,
                                                                                      const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    // The two formatDate calls each take and release the mutex in turn. Neither runs inside the
    // other, so using the same formatter twice in one expression cannot deadlock.
    std::string text = KQFormat("%@ - %@", formatDate(Formatter::Time, workout.startDate()), formatDate(Formatter::Time, workout.endDate()));
    return UXAttributedString::initWithString(text, attributes(context->dateFont(), systemGray()));
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedDateForWorkoutContext(const XJWorkout& workout,
                                                                                 const std::string& name) const {
    (void)QYWorkoutDisplayContext::displayContextWithName(name);
    // The list has its own date style, and any other context name gets the detail form, including
    // the detail context's font.
    if (name == QYWorkoutListDisplayContext) return _formattedDateForListViewWithWorkout(workout);
    return _formattedDateForDetailWithWorkout(workout);
}

UXAttributedStringRef QYWorkoutFormattingManager::_formattedDateForDetailWithWorkout(const XJWorkout& workout) const {
    auto context = QYWorkoutDisplayContext::_workoutDetailDisplayContext();
    return UXAttributedString::initWithString(formatDate(Formatter::Detail, workout.startDate()),
                                              UXTextAttributes::withFont(context->dateFont()));
}

// Picks the shortest unambiguous label: the relative word for today, the weekday name for the six
// days before, and an uppercase short date for anything older. A start later than today also falls
// into the weekday branch, since it is not before the limit.
UXAttributedStringRef QYWorkoutFormattingManager::_formattedDateForListViewWithWorkout(const XJWorkout& workout) const {
    auto calendar = KQGregorianCalendar::currentCalendar();
    const KQDate& start = workout.startDate();
    // The current time is read once, so the start of today and the six-day limit derive from the
    // same instant even if midnight passes while this runs.
    KQDate now = KQDate::now();
    std::string text;
    if (calendar->isDateInToday(start)) {
        KQLogDefault(XJLogActivity(), "KQCalendar reported that date %{public}@ is in today %{public}@", start.description(),
                     now.description());
        KQDate startOfToday = calendar->startOfDayForDate(now);
        // The calendar's answer is checked against a start of day computed from now. If the two
        // disagree, the weekday name is used, so a workout from before midnight is not labelled as
        // today's.
        if (start < startOfToday) {
            KQLogDefault(XJLogActivity(), "Found workout start date:%{public}@ to be before the start of today:%{public}@",
                         start.description(), startOfToday.description());
            text = formatDate(Formatter::Day, start);
        } else {
            text = formatDate(Formatter::Today, start);
        }
        KQLogDefault(XJLogActivity(), "Workout date string: %@", text);
    } else {
        // Calendar arithmetic keeps the step at six days across clock changes. If the calendar
        // gives no result, a fixed 6 * 86400 = 518400 seconds is subtracted instead.
        KQDate sixDaysBack = calendar->dateByAddingUnit(KQCalendarUnitDay, -6, now).value_or(now.dateByAddingTimeInterval(-6 * 86400));
        // Taking the start of that day includes the whole of it. If today is Wednesday the 14th,
        // the limit is midnight on Thursday the 8th: a workout on the 8th shows its weekday, while
        // one on Wednesday the 7th shows a date, so no weekday name can mean two different days.
        KQDate limit = calendar->startOfDayForDate(sixDaysBack);
        text = start < limit ? KQLocalizedUppercaseString(formatDate(Formatter::List, start)) : formatDate(Formatter::Day, start);
    }
    auto context = QYWorkoutDisplayContext::_workoutListDisplayContext();
    return UXAttributedString::initWithString(text, UXTextAttributes::withFont(context->dateFont()));
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedHeartRateContext(double beatsPerMinute, const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    auto color = KVUIMetricColors::heartRateColors()->nonGradientTextColor();
    // The integer value: fractions below 1 and negative rates have none to show.
    if (!(std::trunc(beatsPerMinute) >= 1)) return plainValue(context, kPlaceholder, color);
    return valueAndUnit(context, wholeNumber(beatsPerMinute), qy::detail::localizedAppString("BPM"), color);
}

// Shared by the active, basal and total energy methods, which differ just in the quantity they
// pass. The quantity may be null and is handed to the formatting manager as it is.
UXAttributedStringRef QYWorkoutFormattingManager::formattedEnergyBurnContext(const XJQuantityRef& energy, const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    return valueAndUnit(context, formatting_->localizedStringWithActiveEnergy(energy), formatting_->localizedShortActiveEnergyUnitString(),
                        KVUIMetricColors::energyColors()->nonGradientTextColor());
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedActiveEnergyForWorkoutContext(const XJWorkout& workout,
                                                                                         const std::string& name) const {
    return formattedEnergyBurnContext(workout.totalEnergyBurned(), name);
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedDurationForWorkoutContext(const XJWorkout& workout,
                                                                                     const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    return plainValue(context, formatting_->stringWithDurationDurationFormat(kvui_duration(workout), 2),
                      KVUIMetricColors::elapsedTimeColors()->nonGradientTextColor());
}

// Produces the distance and its unit as separate strings so that the caller can style them
// differently. Either output pointer may be null if that part is not wanted.
void QYWorkoutFormattingManager::_formattedDistanceStringForWorkoutDistanceStringUnitString(const XJWorkout& workout,
                                                                                           std::string* distance,
                                                                                           std::string* unit) const {
    auto type = KVUIDistanceTypeForActivityType(int64_t(kvui_activityType(workout)->identifier()));
    // The natural-scale call chooses the unit and reports it through this pointer. The unit string
    // must therefore be requested after the distance has been formatted, or it could name a
    // different unit from the one the number is in.
    std::shared_ptr<const XJUnit> used;
    std::string text = formatting_->localizedNaturalScaleStringWithDistanceInMetersDistanceTypeUnitStyleUsedUnit(
        meters(kvui_totalDistance(workout)), type, 0, &used);
    std::string unitText = formatting_->localizedShortUnitStringForDistanceUnit(used);
    if (distance) *distance = text;
    if (unit) *unit = unitText;
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedDistanceForWorkoutContext(const XJWorkout& workout,
                                                                                     const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    std::string distance, unit;
    _formattedDistanceStringForWorkoutDistanceStringUnitString(workout, &distance, &unit);
    return valueAndUnit(context, distance, unit, KVUIMetricColors::distanceColors()->nonGradientTextColor());
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedPoolLengthForWorkoutContext(const XJWorkout& workout,
                                                                                       const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    auto lapLength = kvui_lapLength(workout);
    // A workout without a lap length has no pool length to show, and this test keeps it from being
    // formatted as a zero distance.
    if (!lapLength) return nullptr;
    // The distance type is taken from a fixed pool-swimming activity and not from the workout's
    // own, so the length is formatted as a pool distance whatever activity the workout reports.
    auto pool = KVUIWorkoutActivityType::initWithIdentifier(KVUIActivityIdentifier::Swimming, false, KVUISwimmingLocationType::Pool);
    auto type = KVUIDistanceTypeForActivityType(int64_t(pool->identifier()));
    std::shared_ptr<const XJUnit> used;
    std::string text =
        formatting_->localizedNaturalScaleStringWithDistanceInMetersDistanceTypeUnitStyleUsedUnit(meters(lapLength), type, 0, &used);
    return valueAndUnit(context, text, formatting_->localizedShortUnitStringForDistanceUnit(used),
                        KVUIMetricColors::lapColors()->nonGradientTextColor());
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedElevationGainForWorkoutContext(const XJWorkout& workout,
                                                                                          const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    auto elevation = kvui_metadataQuantity(workout, XJMetadataKeyElevationAscended);
    // The private key is consulted when the public one is absent.
    if (!elevation) elevation = kvui_metadataQuantity(workout, _XJPrivateMetadataKeyWorkoutElevationAscended);
    // The unit test matters because meters() turns an incompatible quantity into 0, which would
    // then be shown as a real elevation gain of zero.
    if (!elevation || !elevation->isCompatibleWithUnit(*XJUnit::meterUnit())) return nullptr;
    // Unlike the distance methods, which let the formatter choose a unit, elevation uses the
    // user's elevation unit for both the number and its label, so the two stay in step.
    auto unit = formatting_->unitManager()->userDistanceElevationUnit();
    std::string value = formatting_->localizedStringWithDistanceInMetersDistanceUnitUnitStyleDecimalPrecision(meters(elevation), unit, 0, 1);
    return valueAndUnit(context, value, formatting_->localizedShortUnitStringForDistanceUnit(unit),
                        KVUIMetricColors::elevationColors()->nonGradientTextColor());
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedAverageCadenceForWorkoutContext(const XJWorkout& workout,
                                                                                           const std::string& name) const {
    // Missing or zero cadence returns null before any context is looked up; step count and power
    // follow the same pattern.
    if (!workoutHasAverageCadence(workout)) return nullptr;
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    return valueAndUnit(context, KVUIFormattingManager::stringWithNumberDecimalPrecision(kvui_averageCadence(workout), 1),
                        KVUIFormattingManager::localizedShortCadenceUnitStringForActivityType(workout.workoutActivityType()),
                        KVUIMetricColors::cadenceColors()->nonGradientTextColor());
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedStepCountForWorkoutContext(const XJWorkout& workout,
                                                                                      const std::string& name) const {
    if (!workoutHasStepCount(workout)) return nullptr;
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    return plainValue(context, wholeNumber(kvui_totalStepCount(workout)), KVUIMetricColors::stepColors()->nonGradientTextColor());
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedAveragePowerForWorkoutContext(const XJWorkout& workout,
                                                                                         const std::string& name) const {
    if (!workoutHasAveragePower(workout)) return nullptr;
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    return valueAndUnit(context, wholeNumber(kvui_averagePower(workout)), KVUIFormattingManager::localizedShortPowerUnitString(),
                        KVUIMetricColors::powerColors()->nonGradientTextColor());
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedLapCountForWorkoutContext(const XJWorkout& workout,
                                                                                     const std::string& name) const {
    // Laps are not stored as a number but counted from the workout's lap events, and a workout
    // with none gives null instead of "0".
    auto laps = kvui_eventsOfType(workout, XJWorkoutEventType::Lap).size();
    if (laps == 0) return nullptr;
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    return plainValue(context, wholeNumber(double(laps)), KVUIMetricColors::lapColors()->nonGradientTextColor());
}

// Builds the pace or speed text in stages: the value, an optional replacement by the gym machine's
// own average, the unit, and finally a direction attribute for right-to-left layouts. The pace
// format number derived from the activity steers both the value and the form of the unit.
UXAttributedStringRef QYWorkoutFormattingManager::formattedPaceOrSpeedForWorkoutContext(const XJWorkout& workout,
                                                                                        const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    auto type = kvui_activityType(workout);
    auto distanceType = KVUIDistanceTypeForActivityType(int64_t(type->identifier()));
    int64_t paceFormat = KVUIPaceFormatForWorkoutActivityType(*type);
    // This is computed for each workout from total distance over duration, and stays in use unless
    // the gym machine branch below replaces it. There, an average of 2.5 is passed as 2.5 m over
    // 1.0 s, so the same formatter handles both cases.
    std::string pace = formatting_->localizedPaceStringWithDistanceOverDurationPaceFormat(workout.totalDistance(), workout.duration(),
                                                                                       paceFormat);
    // The machine's average pace is metres per second: that distance over one second.
    if (kvui_isConnectedGymWorkout(workout) && kvui_hasAveragePace(workout))
        pace = formatting_->localizedPaceStringWithDistanceOverDurationPaceFormat(
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), kvui_averagePace(workout)), 1.0, paceFormat);
    // Cycling is labelled with a speed unit; other activities start from the user's distance unit
    // in uppercase, which the pace format may then wrap or change to lowercase.
    std::string unit = workout.workoutActivityType() == int64_t(KVUIActivityIdentifier::Cycling)
                           ? formatting_->localizedSpeedUnitString()
                           : KQLocalizedUppercaseString(formatting_->localizedShortUnitStringForDistanceUnit(
                                 formatting_->unitManager()->userDistanceUnitForDistanceType(distanceType)));
    UXFontRef unitFont = context->goalDescriptionFont();
    // Format 1 wraps the unit in the localized pace pattern. Format 2 uses a different pattern,
    // lowercases the unit first and switches to the dedicated font. Any other format keeps the
    // unit and font chosen above.
    if (paceFormat == 1) {
        unit = KQFormat(qy::detail::localizedAppString("FITNESS_PACE_UNIT_FORMAT_%@"), unit);
    } else if (paceFormat == 2) {
        unitFont = context->pace100UnitFont();
        unit = KQFormat(qy::detail::localizedAppString("FITNESS_CENT_YARD_METER_UNIT_FORMAT_%@"), KQLocalizedLowercaseString(unit));
    }
    auto text = valueAndUnit(context, pace, unit, KVUIMetricColors::paceColors()->nonGradientTextColor(), unitFont);
    if (!UXIsRightToLeft()) return text;
    // The direction applies to the pace value alone, so its range is looked up in the combined
    // text. If it cannot be found, the text is returned without the extra attribute.
    auto range = text->rangeOfString(pace);
    if (!range) return text;
    // The finished text is immutable, so it is rebuilt from its plain string and its runs. The
    // runs must be copied before the direction is added, because setting a run's attributes
    // afterwards would replace it.
    auto mutableText = UXMutableAttributedString::initWithString(text->string());
    for (const auto& run : text->runs()) mutableText->setAttributesRange(run.attributes, run.range);
    UXTextAttributes leftToRight;
    leftToRight.writingDirection = {2};
    mutableText->addAttributesRange(leftToRight, *range);
    return mutableText->immutableCopy();
}

namespace {

// The answer depends on the device as well as on the workout: the metrics version follows the
// system version, and elevation support follows the hardware. The same workout can therefore give
// different results on two devices.
bool supportsMetric(const XJWorkout& workout, uint64_t metric) {
    auto type = kvui_activityType(workout);
    auto provider = KVUIWorkoutDefaultMetricsProvider::initWithMetricsVersionActivityTypeDeviceSupportsElevationMetrics(
        KVUIDeviceMeetsMinimumOSVersionGleven() ? 2 : 0, type, KVUIDeviceSupportsElevationGain());
    return provider->isMetricTypeSupportedIsMachineWorkoutActivityType(metric, kvui_isConnectedGymWorkout(workout), type);
}

// The sentence in `font`, its value part (when it has one) in the value font.
UXAttributedStringRef goalSentence(const std::string& sentence, const std::string& value, const UXFontRef& font,
                                   const UXFontRef& valueFont, const UXColorRef& color) {
    // The base font and colour go over the whole sentence first, and the value's font is laid on
    // top. In the reverse order the base font would not be overridden.
    auto text = UXMutableAttributedString::initWithString(sentence, attributes(font, color));
    text->addAttributesForString(UXTextAttributes::withFont(valueFont), value);
    return text->immutableCopy();
}

}  // namespace

bool QYWorkoutFormattingManager::workoutSupportsDistance(const XJWorkout& workout) const { return supportsMetric(workout, 1); }

bool QYWorkoutFormattingManager::workoutSupportsPace(const XJWorkout& workout) const { return supportsMetric(workout, 8); }

bool QYWorkoutFormattingManager::workoutHasFlightsClimbed(const XJWorkout& workout) const {
    // Presence alone counts here, unlike the metadata checks that also reject zero, so a workout
    // with a recorded count of 0 flights is still formatted as zero.
    return workout.totalFlightsClimbed() != nullptr;
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedBasalEnergyForWorkoutContext(const XJWorkout& workout,
                                                                                        const std::string& name) const {
    return formattedEnergyBurnContext(workout._totalBasalEnergyBurned(), name);
}

// With 300 kcal active and 80 kcal basal this shows 380 kcal. If both exist but one is not an
// energy quantity, the active part is shown alone, and if neither exists a null quantity is passed
// on.
UXAttributedStringRef QYWorkoutFormattingManager::formattedTotalEnergyForWorkoutContext(const XJWorkout& workout,
                                                                                        const std::string& name) const {
    const auto& active = workout.totalEnergyBurned();
    const auto& basal = workout._totalBasalEnergyBurned();
    // Either part alone is the total; the sum needs both in energy units.
    XJQuantityRef total = active ? active : basal;
    if (active && basal && active->isCompatibleWithUnit(*XJUnit::kilocalorieUnit()) &&
        basal->isCompatibleWithUnit(*XJUnit::kilocalorieUnit()))
        total = active->_quantityByAddingQuantity(*basal);
    return formattedEnergyBurnContext(total, name);
}

UXAttributedStringRef QYWorkoutFormattingManager::formattedFlightsClimbedForWorkoutContext(const XJWorkout& workout,
                                                                                           const std::string& name) const {
    if (!workoutHasFlightsClimbed(workout)) return nullptr;
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    const auto& flights = workout.totalFlightsClimbed();
    // A count in an incompatible unit is shown as 0 instead of being converted.
    double count = flights->isCompatibleWithUnit(*XJUnit::countUnit()) ? flights->doubleValueForUnit(*XJUnit::countUnit()) : 0;
    return plainValue(context, wholeNumber(count), KVUIMetricColors::flightsClimbedColors()->nonGradientTextColor());
}

// Descriptions exist for the day view and the list view; any other context name gives null.
UXAttributedStringRef QYWorkoutFormattingManager::formattedDescriptionForWorkoutContext(const XJWorkout& workout,
                                                                                        const std::string& name) const {
    (void)QYWorkoutDisplayContext::displayContextWithName(name);
    if (name == QYDayViewDisplayContext) return _formattedDescriptionForDayViewWithWorkout(workout);
    if (name == QYWorkoutListDisplayContext) return _formattedDescriptionForListViewWithWorkout(workout);
    return nullptr;
}

UXAttributedStringRef QYWorkoutFormattingManager::_formattedDescriptionForDayViewWithWorkout(const XJWorkout& workout) const {
    auto context = QYWorkoutDisplayContext::_dayViewDisplayContext();
    std::string value;
    // The call also fills value with the part of the sentence to emphasize, so it must run before
    // goalSentence. The final true asks for the activity type to be included in the sentence.
    std::string sentence = formatting_->localizedGoalDescriptionForWorkoutWithValueAppendActivityType(workout, &value, true);
    return goalSentence(sentence, value, context->goalDescriptionFont(), context->valueFont(), UXColor::whiteColor());
}

// Composes date, activity name and goal into one string, then styles each part by its range. The
// date keeps the system font given to the whole string, at the size of the date font.
UXAttributedStringRef QYWorkoutFormattingManager::_formattedDescriptionForListViewWithWorkout(const XJWorkout& workout) const {
    auto context = QYWorkoutDisplayContext::_workoutListDisplayContext();
    auto white = UXColor::whiteColor();
    std::string date = formatDate(Formatter::List, workout.startDate());
    std::string type = ' ' +
                       KVUILocalizedNameForActivityType(uint64_t(workout.workoutActivityType()), kvui_swimmingLocationType(workout),
                                                        kvui_isIndoor(workout)) +
                       "\n";
    // This cannot be null for the list context, because that name leads to goalSentence, which
    // returns a new string; the result is therefore dereferenced without a test.
    auto goal = formattedGoalForWorkoutContext(workout, QYWorkoutListDisplayContext);
    auto text = UXMutableAttributedString::initWithString(date + type + goal->string(),
                                                          attributes(UXFont::systemFontOfSize(context->dateFont()->pointSize()), white));
    // This range is counted in UTF-8 bytes, which is what std::string::size() returns.
    text->setAttributesUTF8Range(attributes(context->dateFont(), white), date.size(), type.size());
    // Runs are positioned in UTF-16 units, so the goal's offset is measured in those and not in
    // bytes. With the 6-character date "3/4/24" and the type " Vélo\n", the goal starts at unit 12
    // although it starts at byte 13; using the byte count would shift its styling by one.
    const size_t goalStart = KQString::utf16Length(date + type);
    for (const auto& run : goal->runs())
        text->setAttributesRange(run.attributes, {goalStart + run.range.location, run.range.length});
    return text->immutableCopy();
}

// The detail view shows the degree of completion, and other contexts show the goal as a sentence.
// Here the activity type is left out of the sentence, since the list description already places it
// in front of the goal.
UXAttributedStringRef QYWorkoutFormattingManager::formattedGoalForWorkoutContext(const XJWorkout& workout,
                                                                                 const std::string& name) const {
    auto context = QYWorkoutDisplayContext::displayContextWithName(name);
    if (name == QYWorkoutDetailDisplayContext) return _formattedGoalForDetailViewWithWorkout(workout);
    std::string value;
    std::string sentence = formatting_->localizedGoalDescriptionForWorkoutWithValueAppendActivityType(workout, &value, false);
    // The day view draws the goal in white, and the remaining contexts take the colour that
    // belongs to the goal's type.
    UXColorRef color = name == QYDayViewDisplayContext
                           ? UXColor::whiteColor()
                           : KVUIMetricColors::metricColorsForGoalType(kvui_goalType(workout))->nonGradientTextColor();
    return goalSentence(sentence, value, context->goalDescriptionFont(), context->valueFont(), color);
}

UXAttributedStringRef QYWorkoutFormattingManager::_formattedGoalForDetailViewWithWorkout(const XJWorkout& workout) const {
    auto context = QYWorkoutDisplayContext::_workoutDetailDisplayContext();
    // std::round rounds halves away from zero.
    double rounded = std::round(kvui_completionFactor(workout) * 100) / 100;
    std::string text = KQFormat(qy::detail::localizedAppString("WORKOUT_COMPLETION_FORMAT_%@"),
                                formatting_->percentStringWithNumber(rounded));
    std::shared_ptr<const KVUIMetricColors> colors;
    // The goal type selects the colour, and colors is assigned on each path before it is
    // dereferenced below.
    switch (kvui_goalType(workout)) {
    case 1: colors = KVUIMetricColors::distanceColors(); break;
    case 2: colors = KVUIMetricColors::elapsedTimeColors(); break;
    case 3: colors = KVUIMetricColors::energyColors(); break;
    default: {
        // For any other goal type the percentage has no meaning, so the text built above is
        // replaced by the open-goal label. If the bundle is unavailable, the lookup key itself is
        // shown.
        auto bundle = KVUIBundle();
        text = bundle ? bundle->localizedStringForKey("WORKOUT_OPEN_GOAL", {}, "Localizable") : std::string("WORKOUT_OPEN_GOAL");
        colors = KVUIMetricColors::keyColors();
    }
    }
    return UXAttributedString::initWithString(text, attributes(context->dateFont(), colors->nonGradientTextColor()));
}
