// The workout display contexts and the value texts of the formatting
// manager, against the recording fitness formatter and an app string table.

#include <gtest/gtest.h>

#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/RingViewFactory.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/kits/fitnessinterface/KVUIRingImageFactory.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

using Calls = std::vector<KVUITesting::FormattingCall>;

// Shared ground for the tests below. SetUp builds a temporary app and kit bundle, fixes the
// distance units, and makes one manager over them. The tests then compare either the attributed
// text the manager returns or the calls that the recording formatter kept.
class WorkoutFormattingTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        // The base fixture goes first because the bundle and the kit strings are written under its
        // root().
        KQTestEnvironment::SetUp();
        // Contexts read the screen once for the process: scale 3 throughout.
        UXScreenTesting::configureMainScreen({414, 896}, 3);
        // These formats decide the expected texts. "%@%@" joins value and unit without a space, so
        // 11 and KCAL read "11KCAL". "/100%@" turns m into "/100m", and "%@ done" turns 100% into
        // "100% done".
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"FITNESS_UNIT_FORMAT_NO_SPACE", "%@%@"},
                                                        {"BPM", "BPM"},
                                                        {"SWIMMING_STROKE_STYLE_DISTANCE_%@_%@", "%@: %@"},
                                                        {"FITNESS_PACE_UNIT_FORMAT_%@", "/%@"},
                                                        {"FITNESS_CENT_YARD_METER_UNIT_FORMAT_%@", "/100%@"},
                                                        {"WORKOUT_COMPLETION_FORMAT_%@", "%@ done"}}}}));
        // The kit has a string table of its own, apart from the app's. The word "Open", which the
        // detail goal shows for an open goal, comes from here. The folder must exist before the
        // table can be written into it.
        std::string kit = root() + KVUIBundlePath;
        ASSERT_TRUE(KQFileManager::defaultManager()->createDirectoryAtPath(kit + "/en.lang", true, {}));
        ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{"WORKOUT_OPEN_GOAL", "Open"}}), kit + "/en.lang/Localizable.strings"));
        // The recorded calls are not members of the fixture, so they are cleared here. Several
        // tests compare the whole list of calls of one name, and leftovers of an earlier test
        // would break them.
        KVUITesting::reset();
        store = XJHealthStore::init();
        units = KVUIUnitManager::initWithHealthStore(store);
        // Running and cycling distances are pinned to kilometres and swimming to metres, so that
        // texts such as "5.00KM" and "25M" hold on any machine. The elevation unit is left alone,
        // and the elevation tests meet it as feet until they set it.
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnitWithMetricPrefixKilo(), KVUIDistanceType::WalkingRunning);
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnitWithMetricPrefixKilo(), KVUIDistanceType::Cycling);
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnit(), KVUIDistanceType::Swimming);
        // The manager formats through the same unit manager that the fixture keeps, so a test can
        // change a unit later and see it in the next text.
        manager = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(KVUIFormattingManager::initWithUnitManager(units),
                                                                                          store);
    }
    void TearDown() override {
        // Takes back the main bundle set for the test before the base fixture tears down the rest.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }

    static XJQuantityRef q(const char* unit, double value) {
        return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value);
    }
    // The end is the start plus the given seconds, so the length of the workout is exactly that
    // number. The device slot is null; tests that need gym equipment call the XJWorkout factory
    // themselves.
    static XJWorkoutRef workout(int64_t type, KQDate start, double seconds, KQDictionary metadata = {}, XJWorkout::Totals totals = {},
                                std::vector<XJWorkoutEventRef> events = {}) {
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(type, start, start.dateByAddingTimeInterval(seconds), std::move(events),
                                                                  totals, {nullptr, std::move(metadata), nullptr, std::nullopt});
    }
    // A run, type 37, that began an hour ago and lasted 1800 seconds. The totals are filled by
    // position: active energy first, then distance, so {nullptr, q("m", 5000)} is a run of 5 km
    // without energy.
    static XJWorkoutRef run(KQDictionary metadata = {}, XJWorkout::Totals totals = {}) {
        return workout(37, KQDate::now().dateByAddingTimeInterval(-3600), 1800, std::move(metadata), totals);
    }
    // Picks the recorded calls of one selector and keeps their order, so front(), back() and at(1)
    // count among calls of that name alone. Comparing the whole result also proves how many calls
    // were made.
    static Calls calls(const std::string& name) {
        Calls out;
        for (const auto& call : KVUITesting::formattingCalls())
            if (call.name == name) out.push_back(call);
        return out;
    }
    static UXTextAttributes at(const UXAttributedStringRef& text, size_t index) { return text->attributesAtIndex(index); }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<KVUIUnitManager> units;
    std::shared_ptr<QYWorkoutFormattingManager> manager;
};

// Checks the sizes of the named contexts, that a name gives back the same object each time, and
// which context answers for a name that is not known.
TEST_F(WorkoutFormattingTest, ContextsHoldTheirTableAndAreSharedByName) {
    struct Row {
        const char* name;
        double diameter, thickness, appIcon, rigwell, valueSize, paceSize;
    };
    // The numbers follow the order of the fields in Row. The day view, for example, has a ring of
    // 22 with a thickness of 3.5, an app icon of 66, a value font of 22 and a font of 18 for the
    // unit of a pace per 100.
    for (const Row& row : {Row{"DayViewDisplayContext", 22, 3.5, 66, 22, 22, 18}, Row{"WorkoutListDisplayContext", 48, 6, 144, 48, 45, 32},
                           Row{"FriendDetailDisplayContext", 28, 4, 84, 40, 30, 24},
                           Row{"WorkoutDetailDisplayContext", 85, 10, 186, 60, 30, 16},
                           Row{"WorkoutDetailOpenGoalDisplayContext", 62, 11, 186, 60, 30, 16}}) {
        SCOPED_TRACE(row.name);
        auto context = QYWorkoutDisplayContext::displayContextWithName(row.name);
        ASSERT_TRUE(context);
        // This compares pointers, not contents: the second lookup must return the very same
        // object. Other tests rely on it when they compare fonts by identity.
        EXPECT_EQ(context, QYWorkoutDisplayContext::displayContextWithName(row.name));
        EXPECT_EQ(context->ringDiameter(), row.diameter);
        EXPECT_EQ(context->ringThickness(), row.thickness);
        EXPECT_EQ(context->appIconWidth(), row.appIcon);
        EXPECT_EQ(context->rigwellIconWidth(), row.rigwell);
        EXPECT_EQ(context->valueFont()->pointSize(), row.valueSize);
        EXPECT_EQ(context->pace100UnitFont()->pointSize(), row.paceSize);
        EXPECT_EQ(context->unitFormatString(), "%@%@");
        ASSERT_TRUE(context->dateFont());
        ASSERT_TRUE(context->workoutTypeFont());
        // Every context but the day view's shows units in small capitals of the value face.
        auto goal = context->goalDescriptionFont();
        // The day view is the exception. Its goal font is 18 against a value font of 22, and its
        // workout type and date share one font object.
        if (std::string(row.name) == "DayViewDisplayContext") {
            EXPECT_EQ(goal->pointSize(), 18);
            EXPECT_EQ(context->workoutTypeFont(), context->dateFont());
        } else {
            EXPECT_EQ(goal->pointSize(), row.valueSize);
            // The goal font is the value font with one feature appended: the count grows by one,
            // the new feature stands last, and size and weight stay as they were.
            auto features = goal->features();
            EXPECT_EQ(features.size(), context->valueFont()->features().size() + 1);
            EXPECT_EQ(features.back(), (UXFontFeature{38, 1}));
            EXPECT_EQ(goal->weight(), context->valueFont()->weight());
        }
    }
    auto list = QYWorkoutDisplayContext::_workoutListDisplayContext();
    // The lookup is exact and minds the case. An empty name, an unknown one and a lower-case
    // spelling all give the list context rather than null.
    for (const char* other : {"", "Nowhere", "dayviewdisplaycontext"}) EXPECT_EQ(QYWorkoutDisplayContext::displayContextWithName(other), list);
    // The list's large fonts are the large text-size category's, whatever the user chose.
    EXPECT_EQ(list->dateFont()->pointSize(), 13);
    EXPECT_EQ(list->workoutTypeFont()->pointSize(), 17);
}

// The manager builds one string and then styles the unit inside it, so the tests look at single
// characters. In "11KCAL" the value covers 0 and 1, and the unit begins at 2.
TEST_F(WorkoutFormattingTest, ValueAndUnitTakeTheUnitFontOnTheFirstOccurrenceOnly) {
    // A unit text that also ends the value: only its first occurrence is the unit's.
    auto text = manager->formattedEnergyBurnContext(q("kcal", 11), "WorkoutDetailDisplayContext");
    auto context = QYWorkoutDisplayContext::_workoutDetailDisplayContext();
    EXPECT_EQ(text->string(), "11KCAL");
    EXPECT_EQ(at(text, 0).font, context->valueFont());
    EXPECT_EQ(at(text, 2).font, context->goalDescriptionFont());
    // The unit takes the metric's colour as well as its own font.
    EXPECT_EQ(at(text, 2).foregroundColor, KVUIMetricColors::energyColors()->nonGradientTextColor());
    // The formatter is asked once and gets the bare number in kilocalories, without the unit.
    EXPECT_EQ(calls("localizedStringWithActiveEnergy:"), (Calls{{"localizedStringWithActiveEnergy:", {"11"}}}));

    // The manager was built before this line, so the text below shows that the elevation unit is
    // read when the text is made. Without this line the climb would be given in feet.
    units->setUserDistanceElevationUnit(XJUnit::meterUnit());
    auto climbing = run({{XJMetadataKeyElevationAscended, KQValue(q("m", 1))}});
    auto elevation = manager->formattedElevationGainForWorkoutContext(*climbing, "WorkoutListDisplayContext");
    // "1M": the value never contains the unit here; "M" starts at 1.
    EXPECT_EQ(elevation->string(), "1M");
    EXPECT_EQ(at(elevation, 1).font, QYWorkoutDisplayContext::_workoutListDisplayContext()->goalDescriptionFont());
}

// The limit is 1. A rate of 0.99 still gives two en dashes, and 1 is the first value to be shown
// with its unit. Zero and negative rates are treated like a missing one.
TEST_F(WorkoutFormattingTest, HeartRateBelowOneIsThePlaceholder) {
    auto detail = QYWorkoutDisplayContext::_workoutDetailDisplayContext();
    for (double bpm : {0.0, -5.0, 0.99}) {
        auto text = manager->formattedHeartRateContext(bpm, "WorkoutDetailDisplayContext");
        EXPECT_EQ(text->string(), "\u2013\u2013") << bpm;
        // A single run means that the placeholder has no unit after it and no second style.
        EXPECT_EQ(text->runs().size(), 1u);
        EXPECT_EQ(at(text, 0).font, detail->valueFont());
    }
    EXPECT_EQ(manager->formattedHeartRateContext(1, "WorkoutDetailDisplayContext")->string(), "1BPM");
    // The decimals are dropped from the text: 142.4 beats read as 142.
    EXPECT_EQ(manager->formattedHeartRateContext(142.4, "WorkoutDetailDisplayContext")->string(), "142BPM");
}

// Tells apart three cases: a count that is there, a value that is missing and so gives a null
// text, and a value stored in a unit that does not fit.
TEST_F(WorkoutFormattingTest, CountsAreWholeNumbersWithoutGroupingAndNilWhenAbsent) {
    // 12345 is large enough that a grouping separator would show in the text. The average power is
    // stored but zero, which the manager treats as having none.
    auto stepping = run({{_XJPrivateMetadataKeyWorkoutStepCount, KQValue(q("count", 12345))},
                         {_XJPrivateMetadataKeyWorkoutAveragePower, KQValue(q("count", 0))}});
    EXPECT_EQ(manager->formattedStepCountForWorkoutContext(*stepping, "WorkoutDetailDisplayContext")->string(), "12345");
    EXPECT_FALSE(manager->workoutHasAveragePower(*stepping));
    EXPECT_EQ(manager->formattedAveragePowerForWorkoutContext(*stepping, "WorkoutDetailDisplayContext"), nullptr);
    // None of the values asked for from here on is in the metadata of this run. Callers get a null
    // pointer, not an empty text, and must check for it.
    EXPECT_EQ(manager->formattedAverageCadenceForWorkoutContext(*stepping, "WorkoutDetailDisplayContext"), nullptr);
    EXPECT_EQ(manager->formattedLapCountForWorkoutContext(*stepping, "WorkoutDetailDisplayContext"), nullptr);
    EXPECT_EQ(manager->formattedPoolLengthForWorkoutContext(*stepping, "WorkoutDetailDisplayContext"), nullptr);
    EXPECT_EQ(manager->formattedSwimmingStrokeTypeForWorkoutContext(*stepping, "WorkoutDetailDisplayContext"), nullptr);
    EXPECT_EQ(manager->formattedElevationGainForWorkoutContext(*stepping, "WorkoutDetailDisplayContext"), nullptr);

    KQDate start = KQDate::now().dateByAddingTimeInterval(-3600);
    auto lap = XJWorkoutEvent::workoutEventWithTypeStartEnd(XJWorkoutEventType::Lap, start, start);
    auto pause = XJWorkoutEvent::workoutEventWithTypeStartEnd(XJWorkoutEventType::Pause, start, start);
    // Laps are counted from the events, and the pause between them does not count, so three events
    // give 2.
    auto laps = workout(46, start, 600, {}, {}, {lap, pause, lap});
    EXPECT_EQ(manager->formattedLapCountForWorkoutContext(*laps, "WorkoutDetailDisplayContext")->string(), "2");

    // Metadata in a unit of the wrong kind is no value, not a crash.
    auto odd = run({{_XJPrivateMetadataKeyWorkoutStepCount, KQValue(q("m", 3))}, {XJMetadataKeyElevationAscended, KQValue(q("s", 3))}});
    // The two values react differently to a wrong unit. Steps stored in metres read as 0, while an
    // ascent stored in seconds gives no text at all.
    EXPECT_EQ(manager->formattedStepCountForWorkoutContext(*odd, "WorkoutDetailDisplayContext")->string(), "0");
    EXPECT_EQ(manager->formattedElevationGainForWorkoutContext(*odd, "WorkoutDetailDisplayContext"), nullptr);
}

// The manager exists before the locale changes, so these texts show that the digits follow the
// current locale at the time of the call.
TEST_F(WorkoutFormattingTest, WholeNumbersAreInTheLocalesDigits) {
    auto stepping = run({{_XJPrivateMetadataKeyWorkoutStepCount, KQValue(q("count", 12345))}});
    // Works out the expected text with a plain number formatter in the current locale, so that no
    // foreign digits have to be written into the test.
    auto localDigits = [](int64_t value) {
        auto formatter = KQNumberFormatter::init();
        formatter->setLocale(KQLocale::currentLocale());
        formatter->setNumberStyle(KQNumberFormatterStyle::None);
        return *formatter->stringFromNumber(KQDecimalNumber::fromInteger(value));
    };
    KQIntlTesting::setCurrentLocaleIdentifier("ar_EG");
    // Guards the test itself. If this locale wrote 12345 in Western digits, the checks below would
    // pass even if the manager ignored the locale.
    ASSERT_NE(localDigits(12345), "12345");
    EXPECT_EQ(manager->formattedStepCountForWorkoutContext(*stepping, "WorkoutDetailDisplayContext")->string(), localDigits(12345));
    // The text goes on with the unit after the number, so only its beginning is compared.
    EXPECT_TRUE(manager->formattedHeartRateContext(150, "WorkoutDetailDisplayContext")->string().starts_with(localDigits(150)));
    // The locale is shared by the whole process, and other tests expect plain texts such as
    // "12345", so it is put back here.
    KQIntlTesting::resetCurrentLocale();
}

TEST_F(WorkoutFormattingTest, TimeRangeIsTheSystemGrey) {
    auto text = manager->formattedTimeRangeForWorkoutContext(*run(), "WorkoutDetailDisplayContext");
    ASSERT_TRUE(text);
    // Compares the colours by value, since the system grey need not be the same object on each
    // request.
    EXPECT_TRUE(UXColorEqual(at(text, 0).foregroundColor, UXColor::systemGrayColor()));
}

// Having elevation data and having a text for it are two questions. An ascent of 0 m answers no to
// the first and still gives a text, so a caller that wants to hide a zero must ask
// workoutHasElevationData.
TEST_F(WorkoutFormattingTest, ZeroElevationIsFormattedThoughTheWorkoutHasNone) {
    auto flat = run({{XJMetadataKeyElevationAscended, KQValue(q("m", 0))}});
    EXPECT_FALSE(manager->workoutHasElevationData(*flat));
    auto text = manager->formattedElevationGainForWorkoutContext(*flat, "WorkoutDetailDisplayContext");
    ASSERT_TRUE(text);
    // No elevation unit was set in this test, so the ascent is in feet.
    EXPECT_EQ(text->string(), "0FT");
    // The formatter gets the ascent in metres together with the target unit, a unit style of 0 and
    // one decimal. The conversion is left to it.
    EXPECT_EQ(calls("localizedStringWithDistanceInMeters:distanceUnit:unitStyle:decimalPrecision:"),
              (Calls{{"localizedStringWithDistanceInMeters:distanceUnit:unitStyle:decimalPrecision:", {"0", "ft", "0", "1"}}}));
    // The private key is enough by itself; the public one is not needed for the workout to have
    // elevation.
    auto privateOnly = run({{_XJPrivateMetadataKeyWorkoutElevationAscended, KQValue(q("m", 12))}});
    EXPECT_TRUE(manager->workoutHasElevationData(*privateOnly));
}

// The manager hands over raw metres and the distance type, and the formatter picks the scale: 5000
// m come back as "5.00KM".
TEST_F(WorkoutFormattingTest, DistanceAskTheNaturalScaleOfTheActivitysDistanceType) {
    auto longRun = run({}, {nullptr, q("m", 5000), nullptr, std::nullopt});
    auto text = manager->formattedDistanceForWorkoutContext(*longRun, "WorkoutDetailDisplayContext");
    EXPECT_EQ(text->string(), "5.00KM");
    // The selector has four parts but three recorded arguments, as usedUnit is not among them. The
    // "1" is the distance type passed for a run.
    EXPECT_EQ(calls("localizedNaturalScaleStringWithDistanceInMeters:distanceType:unitStyle:usedUnit:"),
              (Calls{{"localizedNaturalScaleStringWithDistanceInMeters:distanceType:unitStyle:usedUnit:", {"5000", "1", "0"}}}));
    EXPECT_EQ(at(text, 0).foregroundColor, KVUIMetricColors::distanceColors()->nonGradientTextColor());

    // The length of the pool comes from the lap length in the metadata and not from the totals,
    // which are empty here.
    auto pool = workout(46, KQDate::now(), 600, {{XJMetadataKeyLapLength, KQValue(q("m", 25))}});
    EXPECT_EQ(manager->formattedPoolLengthForWorkoutContext(*pool, "WorkoutDetailDisplayContext")->string(), "25M");
}

// The strokes are sorted by distance, not by their number: 50 m of stroke 3 come first, then 100 m
// of stroke 4, then 300 m of stroke 2. The lines are joined by a line break, with none at the end.
TEST_F(WorkoutFormattingTest, DistanceByStrokeStyleRunsFromSmallestToLargest) {
    // Nothing swum gives an empty text, not a null one as the other formatters return for a
    // missing value.
    EXPECT_EQ(manager->formattedDistanceByStrokeStyleIsPoolSwimContext({}, true, "WorkoutDetailDisplayContext")->string(), "");
    EXPECT_EQ(manager->formattedDistanceByStrokeStyleIsPoolSwimContext({{2, q("m", 100)}}, true, "WorkoutDetailDisplayContext")->string(),
              KVUILocalizedNameForStrokeStyle(2) + ": 100 M");
    auto lines = manager->formattedDistanceByStrokeStyleIsPoolSwimContext({{2, q("m", 300)}, {3, q("m", 50)}, {4, q("m", 100)}}, true,
                                                                          "WorkoutDetailDisplayContext");
    EXPECT_EQ(lines->string(), KVUILocalizedNameForStrokeStyle(3) + ": 50 M\n" + KVUILocalizedNameForStrokeStyle(4) + ": 100 M\n" +
                                   KVUILocalizedNameForStrokeStyle(2) + ": 300 M");
    // The single-stroke text above made call 0, so call 1 is the first line of the three, the
    // smallest distance. A pool swim is asked with distance type 3.
    EXPECT_EQ(calls("localizedStringWithDistanceInMeters:distanceType:unitStyle:").at(1).arguments, (std::vector<std::string>{"50", "3", "1"}));
    // Clears the pool calls before the same question is put for open water, which goes through the
    // natural-scale method with distance type 4.
    KVUITesting::reset();
    manager->formattedDistanceByStrokeStyleIsPoolSwimContext({{2, q("m", 300)}}, false, "WorkoutDetailDisplayContext");
    EXPECT_EQ(calls("localizedNaturalScaleStringWithDistanceInMeters:distanceType:unitStyle:usedUnit:").front().arguments,
              (std::vector<std::string>{"300", "4", "1"}));
}

// A brand name replaces the name of the activity. Without one the name is built from the activity
// type and the indoor flag.
TEST_F(WorkoutFormattingTest, TypeShowsTheBrandAndStrokeShowsItsName) {
    auto branded = run({{XJMetadataKeyWorkoutBrandName, "Treadmaker"}});
    auto type = manager->formattedTypeForWorkoutContext(*branded, "WorkoutDetailDisplayContext");
    EXPECT_EQ(type->string(), "Treadmaker");
    EXPECT_EQ(at(type, 0).font, QYWorkoutDisplayContext::_workoutDetailDisplayContext()->workoutTypeFont());
    // An empty brand counts as no brand, otherwise the text would be blank.
    auto indoor = run({{XJMetadataKeyWorkoutBrandName, ""}, {XJMetadataKeyIndoorWorkout, true}});
    // The name "x" is no known context. The text is still made, because an unknown name falls back
    // to the list context.
    EXPECT_EQ(manager->formattedTypeForWorkoutContext(*indoor, "x")->string(), KVUILocalizedNameForActivityType(37, 0, true));
    auto swim = workout(46, KQDate::now(), 60, {{XJMetadataKeySwimmingStrokeStyle, 5}});
    EXPECT_EQ(manager->formattedSwimmingStrokeTypeForWorkoutContext(*swim, "x")->string(), KVUILocalizedNameForStrokeStyle(5));
}

// The list has three forms: "Today", the weekday for a workout up to six days back, and a short
// date with slashes from the seventh day on.
TEST_F(WorkoutFormattingTest, ListDatesByDistanceFromToday) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    KQDate today = calendar->startOfDayForDate(KQDate::now());
    // Goes back by calendar days and not by multiples of 86400 seconds, so the result stays at
    // midnight when the clocks change in between.
    auto day = [&](int64_t back) { return *calendar->dateByAddingUnit(KQCalendarUnitDay, -back, today); };
    auto listDate = [&](KQDate start) {
        return manager->formattedDateForWorkoutContext(*workout(37, start, 60), "WorkoutListDisplayContext")->string();
    };
    EXPECT_EQ(listDate(today.dateByAddingTimeInterval(1)), "Today");
    std::string sixth = listDate(day(6));
    // The English weekday names all end in "day", so the check holds whatever day the test runs
    // on.
    EXPECT_NE(sixth.find("day"), std::string::npos) << sixth;
    // The first and the last second of a day give the same text, so whole calendar days are
    // counted and not the hours since the workout.
    EXPECT_EQ(listDate(day(6).dateByAddingTimeInterval(86399)), sixth);
    // This start lies one second before the sixth day back begins, and it already gets the short
    // date.
    std::string seventh = listDate(day(7).dateByAddingTimeInterval(86399));
    EXPECT_NE(seventh.find('/'), std::string::npos) << seventh;
    // The detail date whatever the name, in the detail context's date font.
    auto detail = manager->formattedDateForWorkoutContext(*workout(37, day(7), 60), "DayViewDisplayContext");
    EXPECT_EQ(at(detail, 0).font, QYWorkoutDisplayContext::_workoutDetailDisplayContext()->dateFont());
    // The detail date carries no colour of its own and leaves that to the view that shows it.
    EXPECT_EQ(at(detail, 0).foregroundColor, nullptr);
}

// The activity decides the form: a run has a time per kilometre, a ride has a speed, and a swim
// has a time per 100 metres.
TEST_F(WorkoutFormattingTest, PaceAndSpeedUnitsByActivity) {
    KQDate start = KQDate::now().dateByAddingTimeInterval(-3600);
    // 5000 m in 1500 s make 300 s for a kilometre, which is 5'00".
    auto running = workout(37, start, 1500, {}, {nullptr, q("m", 5000), nullptr, std::nullopt});
    auto pace = manager->formattedPaceOrSpeedForWorkoutContext(*running, "WorkoutDetailDisplayContext");
    EXPECT_EQ(pace->string(), "5'00\"/KM");
    EXPECT_EQ(calls("localizedPaceStringWithDistance:overDuration:paceFormat:").front().arguments,
              (std::vector<std::string>{"5000", "1500", "1"}));

    // 30000 m in 3600 s are 30 km in one hour.
    auto cycling = workout(13, start, 3600, {}, {nullptr, q("m", 30000), nullptr, std::nullopt});
    EXPECT_EQ(manager->formattedPaceOrSpeedForWorkoutContext(*cycling, "WorkoutDetailDisplayContext")->string(), "30.0KM/H");

    // 100 m in 200 s are 3'20" for 100 m.
    auto pool = workout(46, start, 200, {{XJMetadataKeySwimmingLocationType, 1}}, {nullptr, q("m", 100), nullptr, std::nullopt});
    auto swim = manager->formattedPaceOrSpeedForWorkoutContext(*pool, "WorkoutDetailDisplayContext");
    EXPECT_EQ(swim->string(), "3'20\"/100m");
    auto context = QYWorkoutDisplayContext::_workoutDetailDisplayContext();
    // The unit of a swim has a smaller font of its own, 16 against 30 in this context. The last
    // character belongs to the unit, the first to the value.
    EXPECT_EQ(at(swim, swim->length() - 1).font, context->pace100UnitFont());
    EXPECT_EQ(at(swim, 0).font, context->valueFont());
}

// ---- ring icon, weather and place

XJWorkoutRef goalWorkout(int64_t goalType, XJQuantityRef goal, XJWorkout::Totals totals) {
    // The workout lasts 1800 seconds. For a goal of type 2, which is a time, that is the progress:
    // 1800 of 3600 seconds are one half.
    KQDate start = KQDate::now().dateByAddingTimeInterval(-7200);
    KQDictionary metadata{{_XJPrivateMetadataKeyWorkoutGoalType, goalType}};
    // The goal is stored only when there is one, so an open goal, type 0, has a type in its
    // metadata but no quantity.
    if (goal) metadata.setObjectForKey(KQValue(goal), std::string(_XJPrivateMetadataKeyWorkoutGoal));
    return XJWorkout::workoutWithActivityTypeStartDateEndDate(37, start, start.dateByAddingTimeInterval(1800), {}, totals,
                                                              {nullptr, std::move(metadata), nullptr, std::nullopt});
}

// Two rings of different size and colour are drawn from a single view. The records keep the
// arguments of each render, so the second ring does not hide what the first was drawn with.
TEST_F(WorkoutFormattingTest, RingsShareOneTemplateWithTheDarkColourOnTop) {
    // The renders are recorded for the whole process, so they are cleared before they are counted.
    KVUIRingImageFactory::resetRecordedRenders();
    auto factory = RingViewFactory::sharedFactory();
    EXPECT_EQ(factory, RingViewFactory::sharedFactory());
    auto energy = KVUIMetricColors::energyColors(), distance = KVUIMetricColors::distanceColors();
    auto first = factory->workoutRingWithPercentColorsDiameterThickness(0.5, energy, 48, 6);
    // 1.2 stands for a goal that was passed by a fifth. It reaches the renderer as it is and is
    // not cut down to 1.
    auto second = factory->workoutRingWithPercentColorsDiameterThickness(1.2, distance, 22, 3.5);
    auto renders = KVUIRingImageFactory::recordedRenders();
    ASSERT_EQ(renders.size(), 2u);
    EXPECT_EQ(renders[0].view, factory->singleRingView());
    EXPECT_EQ(renders[1].view, renders[0].view);
    // The shared view is a template for still images, so it stays paused and holds one group with
    // one ring.
    EXPECT_TRUE(renders[0].view->isPaused());
    ASSERT_EQ(renders[0].view->ringGroups().size(), 1u);
    EXPECT_EQ(renders[0].view->ringGroups()[0]->numberOfRings(), 1);
    EXPECT_EQ(renders[0].topColor, energy->gradientDarkColor());
    EXPECT_EQ(renders[0].bottomColor, energy->gradientLightColor());
    EXPECT_EQ(renders[1].topColor, distance->gradientDarkColor());
    EXPECT_EQ((std::vector<double>{renders[1].percentages}), (std::vector<double>{1.2}));
    EXPECT_EQ(renders[1].diameter, 22);
    EXPECT_EQ(renders[1].thickness, 3.5);
    // The caller gets the rendered image itself, and its size is the diameter in both directions.
    EXPECT_EQ(first, renders[0].image);
    EXPECT_EQ(second->size(), (GRSize{22, 22}));
}

TEST_F(WorkoutFormattingTest, OpenGoalIsTheGradientCircleOutsideTheDayViewAndAFriendsList) {
    // Two workouts cover the cases: an open goal with nothing done, and 5000 m of a 10000 m goal,
    // which is 0.5.
    auto open = goalWorkout(0, nullptr, {});
    auto half = goalWorkout(1, q("m", 10000), {nullptr, q("m", 5000), nullptr, std::nullopt});
    struct Row {
        XJWorkoutRef workout;
        const char* context;
        bool ring;
        double percent;
    };
    for (const Row& row : {Row{open, "WorkoutListDisplayContext", false, 0}, Row{open, "WorkoutDetailDisplayContext", false, 0},
                           Row{open, "DayViewDisplayContext", true, 0}, Row{open, "FriendDetailDisplayContext", true, 0},
                           Row{half, "WorkoutListDisplayContext", true, 0.5}}) {
        SCOPED_TRACE(row.context);
        // Clearing inside the loop makes the count below that of this row alone: one render for a
        // ring, none for the gradient circle, which does not go through the ring factory.
        KVUIRingImageFactory::resetRecordedRenders();
        auto context = QYWorkoutDisplayContext::displayContextWithName(row.context);
        auto image = manager->_ringImageForWorkoutContext(*row.workout, context);
        ASSERT_TRUE(image);
        // Circle and ring have the same size, so a list can mix them without a shift in its
        // layout.
        EXPECT_EQ(image->size(), (GRSize{context->ringDiameter(), context->ringDiameter()}));
        auto renders = KVUIRingImageFactory::recordedRenders();
        ASSERT_EQ(renders.size(), row.ring ? 1u : 0u);
        if (!row.ring) continue;
        EXPECT_EQ(renders[0].percentages, (std::vector<double>{row.percent}));
        EXPECT_EQ(renders[0].thickness, context->ringThickness());
        // The ring takes the colours of its goal type, also when the goal is open.
        EXPECT_EQ(renders[0].topColor, KVUIMetricColors::metricColorsForGoalType(kvui_goalType(*row.workout))->gradientDarkColor());
    }
}

TEST_F(WorkoutFormattingTest, WeatherConditionsByScaleAndTimeOfDay) {
    // Builds a run that began an hour ago. Rows whose code depends on the time of day carry the
    // daytime flag, or the result would change with the hour at which the test runs.
    auto weather = [&](KQDictionary metadata) { return manager->weatherConditionForWorkout(*run(std::move(metadata))); };
    const char* priv = _XJPrivateMetadataKeyWeatherCondition;
    const char* pub = XJMetadataKeyWeatherCondition;
    const char* day = _XJPrivateMetadataKeyWorkoutDaytime;
    struct Row {
        KQDictionary metadata;
        int64_t code;
    };
    // A private code wins over a public one, even when it is out of range: private 40 with public
    // 5 gives 3200. The tables end at 39 for private and 27 for public codes, and a number past
    // the end or below zero gives 3200. No code at all gives 44. With private code 2 the flag
    // chooses between 34 by day and 33 by night.
    for (const Row& row : {Row{{}, 44}, Row{{{priv, 39}}, 0}, Row{{{priv, 16}}, 14}, Row{{{priv, 30}}, 41}, Row{{{priv, 32}}, 47},
                           Row{{{priv, 0}}, 44}, Row{{{pub, 22}}, 45}, Row{{{pub, 27}}, 0}, Row{{{priv, 40}, {pub, 5}}, 3200},
                           Row{{{priv, -1}}, 3200}, Row{{{pub, 28}}, 3200}, Row{{{pub, -3}}, 3200}, Row{{{priv, 2}, {day, true}}, 34},
                           Row{{{priv, 2}, {day, false}}, 33}, Row{{{pub, 4}, {day, false}}, 27}, Row{{{pub, 1}, {day, true}}, 32},
                           Row{{{priv, 26}, {day, false}}, 5}}) {
        SCOPED_TRACE(KQValue(row.metadata).description());
        EXPECT_EQ(weather(row.metadata), row.code);
    }

    // Without the flag: the start hour in the workout's own zone, 6:00 to 18:59 by day.
    auto zone = KQTimeZone::timeZoneWithName("Asia/Tokyo");
    // The start is built in the zone of the workout, so the result does not depend on the zone of
    // the machine. 19:00 in Tokyo is 10:00 UTC and would pass for day if the stored zone were
    // ignored.
    auto tokyo = KQGregorianCalendar::calendarWithTimeZone(zone);
    // The four times sit on both sides of the two limits: 6:00 and 18:59 are day, 5:59 and 19:00
    // are night.
    for (auto [hour, minute, isDay] : {std::tuple{18, 59, true}, std::tuple{6, 0, true}, std::tuple{19, 0, false}, std::tuple{5, 59, false}}) {
        KQDateComponents components;
        components.year = 2026, components.month = 6, components.day = 1, components.hour = hour, components.minute = minute;
        auto start = *tokyo->dateFromComponents(components);
        auto local = workout(37, start, 600, {{XJMetadataKeyTimeZone, "Asia/Tokyo"}, {priv, 1}});
        EXPECT_EQ(manager->workoutWasInDayTime(*local), isDay) << hour << ":" << minute;
        // The same private code 1 gives 32 or 31, so the hour alone makes the difference when the
        // flag is missing.
        EXPECT_EQ(manager->weatherConditionForWorkout(*local), isDay ? 32 : 31);
    }
}

// First the stored values are read back, then the manager is switched to fake data and the same
// workout is asked again.
TEST_F(WorkoutFormattingTest, WeatherValuesZoneAndPlace) {
    auto plain = run({{XJMetadataKeyWeatherTemperature, KQValue(q("degF", 50))},
                      {XJMetadataKeyTimeZone, "Europe/Paris"},
                      {_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLatitude, 48.85},
                      {_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLongitude, 2.35}});
    EXPECT_EQ(manager->weatherTemperatureForWorkout(*plain)->doubleValueForUnit(*XJUnit::degreeFahrenheitUnit()), 50);
    // A value that is not in the metadata is null and is not replaced by a default.
    EXPECT_EQ(manager->weatherHumidityForWorkout(*plain), nullptr);
    EXPECT_EQ(manager->timeZoneForWorkout(*plain)->name(), "Europe/Paris");
    auto location = manager->locationForWorkout(*plain);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->coordinate().latitude, 48.85);
    EXPECT_EQ(location->coordinate().longitude, 2.35);
    // Half a coordinate is no place: both latitude and longitude must be there.
    EXPECT_EQ(manager->locationForWorkout(*run({{_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLatitude, 48.85}})), nullptr);
    // A zone name that cannot be resolved, or an empty one, gives null, just as no name does.
    for (const char* name : {"Nowhere/Atlantis", ""}) EXPECT_EQ(manager->timeZoneForWorkout(*run({{XJMetadataKeyTimeZone, name}})), nullptr);
    EXPECT_EQ(manager->timeZoneForWorkout(*run()), nullptr);

    // From here on the fake values win over the stored ones: the 50 degrees above become 72, and
    // Europe/Paris gives way to the system's zone.
    manager->setShouldFakeData(true);
    EXPECT_EQ(manager->weatherConditionForWorkout(*plain), 34);
    EXPECT_EQ(manager->weatherTemperatureForWorkout(*plain)->doubleValueForUnit(*XJUnit::degreeFahrenheitUnit()), 72);
    // The percent unit counts in fractions, so 0.23 means 23 percent.
    EXPECT_EQ(manager->weatherHumidityForWorkout(*plain)->doubleValueForUnit(*XJUnit::percentUnit()), 0.23);
    EXPECT_EQ(manager->timeZoneForWorkout(*plain)->name(), KQTimeZone::systemTimeZone()->name());
    // The place is never faked.
    EXPECT_TRUE(manager->locationForWorkout(*plain));
    EXPECT_EQ(manager->locationForWorkout(*run()), nullptr);
}

TEST_F(WorkoutFormattingTest, DemonstrationRouteSpreadsItsPointsEvenly) {
    KQDate start = KQDate::now().dateByAddingTimeInterval(-3600);
    auto city = workout(37, start, 1200);
    // Without the file there is no route, and the answer is an empty list rather than an error.
    EXPECT_TRUE(manager->fakeLocationDataForWorkout(*city).empty());
    std::string file = root() + "/Rorovuz.app/CityRunFakedLocationCoordinates.json";
    auto bytes = [](std::string text) { return KQData(text.begin(), text.end()); };
    // The first number of a point is its latitude and the last its longitude. In [1.5, 9, 2.5] the
    // 9 between them is skipped, and the shorter points work the same way.
    ASSERT_TRUE(KQFileManager::defaultManager()->writeData(bytes("[[1.5, 9, 2.5], [3, 4], [5, 6]]"), file));
    auto route = manager->fakeLocationDataForWorkout(*city);
    ASSERT_EQ(route.size(), 3u);
    // The length is divided by the number of points: 1200 s over 3 points give steps of 400 s. The
    // points lie at 0, 400 and 800 s, so the last one comes before the end of the workout.
    for (size_t i = 0; i < route.size(); ++i) EXPECT_EQ(route[i]->timestamp(), start.dateByAddingTimeInterval(400.0 * double(i)));
    EXPECT_EQ(route[0]->coordinate().latitude, 1.5);
    EXPECT_EQ(route[0]->coordinate().longitude, 2.5);
    EXPECT_EQ(route[2]->altitude(), 0);
    // The file is read again on each call, as the new content takes effect at once. Text that is
    // not JSON gives an empty route, like a missing file.
    ASSERT_TRUE(KQFileManager::defaultManager()->writeData(bytes("not json"), file));
    EXPECT_TRUE(manager->fakeLocationDataForWorkout(*city).empty());
}

// ---- supports tests, descriptions and goals

TEST_F(WorkoutFormattingTest, SupportsTestsAskANewProviderWithTheWorkoutsType) {
    EXPECT_TRUE(manager->workoutSupportsDistance(*run()));
    // The provider is set up with version 2 of the metrics, the activity type and the elevation
    // support of the device. All three are recorded as text.
    EXPECT_EQ(calls("initWithMetricsVersion:activityType:deviceSupportsElevationMetrics:"),
              (Calls{{"initWithMetricsVersion:activityType:deviceSupportsElevationMetrics:",
                      {"2", kvui_activityType(*run())->description(), "1"}}}));
    // The metric type is the first argument: 1 asks for distance and 8, further down, for pace.
    EXPECT_EQ(calls("isMetricTypeSupported:isMachineWorkout:activityType:").front().arguments.at(0), "1");
    EXPECT_TRUE(manager->workoutSupportsPace(*run()));
    EXPECT_EQ(calls("isMetricTypeSupported:isMachineWorkout:activityType:").back().arguments.at(0), "8");
    // Two questions made two providers, so no answer is kept from one question to the next.
    EXPECT_EQ(calls("initWithMetricsVersion:activityType:deviceSupportsElevationMetrics:").size(), 2u);

    // Gym equipment is a machine workout; older watches get version 0 of the table.
    auto gym = XJDevice::initWithProperties({.name = "Glider", .localIdentifier = XJDeviceConnectedGymIdentifier});
    KQDate start = KQDate::now().dateByAddingTimeInterval(-3600);
    auto elliptical = XJWorkout::workoutWithActivityTypeStartDateEndDate(16, start, start.dateByAddingTimeInterval(600), {}, {},
                                                                         {gym, {}, nullptr, std::nullopt});
    EXPECT_TRUE(manager->workoutSupportsDistance(*elliptical));
    EXPECT_EQ(calls("isMetricTypeSupported:isMachineWorkout:activityType:").back().arguments.at(1), "1");
    // Cleared first, so that front() below is the first call made under the changed device
    // settings.
    KVUITesting::reset();
    KVUITesting::setMeetsMinimumOSVersionGleven(false);
    KVUITesting::setDeviceSupportsElevationGain(false);
    EXPECT_FALSE(manager->workoutSupportsPace(*elliptical));
    EXPECT_EQ(calls("initWithMetricsVersion:activityType:deviceSupportsElevationMetrics:").front().arguments.at(0), "0");
    EXPECT_EQ(calls("initWithMetricsVersion:activityType:deviceSupportsElevationMetrics:").front().arguments.at(2), "0");
    // Type 57 has no distance, so the answer can be no for the activity itself and not just for
    // the equipment.
    EXPECT_FALSE(manager->workoutSupportsDistance(*workout(57, start, 600)));
}

TEST_F(WorkoutFormattingTest, EnergiesAndFlights) {
    KQDate start = KQDate::now().dateByAddingTimeInterval(-3600);
    // Three totals with separate roles: active energy of 300, basal energy of 50, and a flight
    // count that is present but zero.
    XJWorkout::Totals totals;
    totals.totalEnergyBurned = q("kcal", 300);
    totals.totalBasalEnergyBurned = q("kcal", 50);
    totals.totalFlightsClimbed = q("count", 0);
    auto climb = workout(37, start, 1800, {}, totals);
    EXPECT_EQ(manager->formattedBasalEnergyForWorkoutContext(*climb, "WorkoutDetailDisplayContext")->string(), "50KCAL");
    // The total is the sum of both energies, 300 and 50.
    EXPECT_EQ(manager->formattedTotalEnergyForWorkoutContext(*climb, "WorkoutDetailDisplayContext")->string(), "350KCAL");
    // Zero flights are a value.
    EXPECT_TRUE(manager->workoutHasFlightsClimbed(*climb));
    auto flights = manager->formattedFlightsClimbedForWorkoutContext(*climb, "WorkoutDetailDisplayContext");
    EXPECT_EQ(flights->string(), "0");
    EXPECT_EQ(at(flights, 0).foregroundColor, KVUIMetricColors::flightsClimbedColors()->nonGradientTextColor());
    // A run without the flights total gives null, whereas the zero above gives "0".
    EXPECT_EQ(manager->formattedFlightsClimbedForWorkoutContext(*run(), "WorkoutDetailDisplayContext"), nullptr);
    // Without basal energy the total is the active energy.
    EXPECT_EQ(manager->formattedTotalEnergyForWorkoutContext(*run({}, {q("kcal", 12)}), "WorkoutDetailDisplayContext")->string(),
              "12KCAL");
}

TEST_F(WorkoutFormattingTest, GoalsByContextAndTheRoundedCompletion) {
    // 9960 of 10000 m are 0.996, just enough to round up to a full goal.
    auto distanceGoal = goalWorkout(1, q("m", 10000), {nullptr, q("m", 9960), nullptr, std::nullopt});
    auto list = QYWorkoutDisplayContext::_workoutListDisplayContext();
    auto goal = manager->formattedGoalForWorkoutContext(*distanceGoal, "WorkoutListDisplayContext");
    EXPECT_EQ(goal->string(), "10 KM Goal");
    // Only the appendActivityType flag is recorded. It is "0" here, since the list shows the goal
    // without the name of the activity.
    EXPECT_EQ(calls("localizedGoalDescriptionForWorkout:withValue:appendActivityType:").back().arguments,
              (std::vector<std::string>{"0"}));
    EXPECT_EQ(at(goal, 0).font, list->valueFont());
    EXPECT_EQ(at(goal, goal->length() - 1).font, list->goalDescriptionFont());
    EXPECT_EQ(at(goal, 0).foregroundColor, KVUIMetricColors::distanceColors()->nonGradientTextColor());
    // The day view draws the value in white where the list uses the colour of the metric.
    EXPECT_TRUE(UXColorEqual(at(manager->formattedGoalForWorkoutContext(*distanceGoal, "DayViewDisplayContext"), 0).foregroundColor,
                             UXColor::whiteColor()));
    auto open = manager->formattedGoalForWorkoutContext(*goalWorkout(0, nullptr, {}), "FriendDetailDisplayContext");
    EXPECT_EQ(open->string(), "Open Goal");
    // An open goal has no number to set apart, so the whole text is in one style.
    EXPECT_EQ(open->runs().size(), 1u);
    // An open goal with something done tells it: the distance, else the active energy, as the value.
    const struct {
        XJWorkout::Totals totals;
        const char* text;
    } done[] = {{{nullptr, q("m", 4925), nullptr, std::nullopt}, "4.93 KM"}, {{q("kcal", 318.4), nullptr, nullptr, std::nullopt}, "318 KCAL"}};
    // 4925 m are shown with two decimals as 4.93 KM, and 318.4 kcal as a whole number. The first
    // character must be in the value font, as with a goal that has a number.
    for (const auto& c : done) {
        auto line = manager->formattedGoalForWorkoutContext(*goalWorkout(0, nullptr, c.totals), "WorkoutListDisplayContext");
        EXPECT_EQ(line->string(), c.text);
        EXPECT_EQ(at(line, 0).font, list->valueFont()) << c.text;
    }

    // The detail goal rounds to two decimals before the percent text.
    struct Row {
        XJWorkoutRef workout;
        const char* percent;
        std::string text;
        std::shared_ptr<const KVUIMetricColors> colors;
    };
    // 0.996 rounds to 1 and reads "100% done", so a goal can read as complete slightly before it
    // is; 0.994 rounds to 0.99. Energy is 100 of 200 kcal, and time is 1800 of 3600 s. The open
    // goal has a share of 0 and shows the kit's word instead of a percentage.
    for (const Row& row : {Row{distanceGoal, "1", "100% done", KVUIMetricColors::distanceColors()},
                           Row{goalWorkout(1, q("m", 10000), {nullptr, q("m", 9940), nullptr, std::nullopt}), "0.99", "99% done",
                               KVUIMetricColors::distanceColors()},
                           Row{goalWorkout(3, q("kcal", 200), {q("kcal", 100)}), "0.5", "50% done", KVUIMetricColors::energyColors()},
                           Row{goalWorkout(2, q("s", 3600), {}), "0.5", "50% done", KVUIMetricColors::elapsedTimeColors()},
                           Row{goalWorkout(0, nullptr, {}), "0", "Open", KVUIMetricColors::keyColors()}}) {
        SCOPED_TRACE(row.text);
        // Clears the calls of the previous row, so that the list compared below must hold exactly
        // one.
        KVUITesting::reset();
        auto detail = manager->formattedGoalForWorkoutContext(*row.workout, "WorkoutDetailDisplayContext");
        // The argument is the share after rounding. The open goal makes the call too, although its
        // text does not show the result.
        EXPECT_EQ(calls("percentStringWithNumber:"), (Calls{{"percentStringWithNumber:", {row.percent}}}));
        EXPECT_EQ(detail->string(), row.text);
        EXPECT_EQ(at(detail, 0).foregroundColor, row.colors->nonGradientTextColor());
        EXPECT_EQ(at(detail, 0).font, QYWorkoutDisplayContext::_workoutDetailDisplayContext()->dateFont());
    }
}

// The day view puts goal and activity on one line. The list has two: the date and the activity,
// then the goal.
TEST_F(WorkoutFormattingTest, DescriptionsOfTheDayViewAndTheList) {
    auto branded = goalWorkout(1, q("m", 5000), {});
    auto day = manager->formattedDescriptionForWorkoutContext(*branded, "DayViewDisplayContext");
    std::string name = KVUILocalizedNameForActivityType(37, 0, false);
    EXPECT_EQ(day->string(), "5 KM Goal " + name);
    // The "1" asks the formatter to append the name of the activity, which the plain goal text
    // leaves out.
    EXPECT_EQ(calls("localizedGoalDescriptionForWorkout:withValue:appendActivityType:").back().arguments,
              (std::vector<std::string>{"1"}));
    auto dayContext = QYWorkoutDisplayContext::_dayViewDisplayContext();
    EXPECT_EQ(at(day, 0).font, dayContext->valueFont());
    EXPECT_EQ(at(day, day->length() - 1).font, dayContext->goalDescriptionFont());

    auto list = manager->formattedDescriptionForWorkoutContext(*branded, "WorkoutListDisplayContext");
    auto listContext = QYWorkoutDisplayContext::_workoutListDisplayContext();
    std::string text = list->string();
    // The first space marks the end of the date, which is why the rest can be compared exactly
    // while the date itself changes from day to day.
    auto space = text.find(' ');
    ASSERT_NE(space, std::string::npos);
    EXPECT_EQ(text.substr(space), " " + name + "\n5 KM Goal");
    EXPECT_NE(text.find('/'), std::string::npos) << text;  // the short date style, never "Today"
    EXPECT_EQ(at(list, 0).font->pointSize(), listContext->dateFont()->pointSize());
    // The date is in a different font object of the same size as the context's date font, while
    // the name after it uses that font itself.
    EXPECT_NE(at(list, 0).font, listContext->dateFont());
    EXPECT_EQ(at(list, space + 1).font, listContext->dateFont());
    EXPECT_EQ(at(list, list->length() - 1).font, listContext->goalDescriptionFont());
    // Descriptions exist for two contexts. The empty name gives null here, although the context
    // lookup would answer it with the list.
    for (const char* other : {"WorkoutDetailDisplayContext", "FriendDetailDisplayContext", ""})
        EXPECT_EQ(manager->formattedDescriptionForWorkoutContext(*branded, other), nullptr) << other;
}

// A gym machine's own average pace goes before distance and time, and in a right-to-left layout
// the value of a pace is marked with a writing direction.
TEST_F(WorkoutFormattingTest, GymPaceAndRightToLeftPace) {
    KQDate start = KQDate::now().dateByAddingTimeInterval(-3600);
    auto gym = XJDevice::initWithProperties({.name = "Belt", .localIdentifier = XJDeviceConnectedGymIdentifier});
    // The two sources disagree on purpose. 5000 m in 1500 s would be 5'00" for a kilometre, but
    // the stored 2.5 m/s make 1000 / 2.5 = 400 s, which is 6'40".
    auto treadmill = XJWorkout::workoutWithActivityTypeStartDateEndDate(
        37, start, start.dateByAddingTimeInterval(1500), {}, {nullptr, q("m", 5000), nullptr, std::nullopt},
        {gym, {{_XJPrivateMetadataKeyWorkoutAveragePace, 2.5}}, nullptr, std::nullopt});
    auto pace = manager->formattedPaceOrSpeedForWorkoutContext(*treadmill, "WorkoutDetailDisplayContext");
    // The stored speed is passed as a distance of 2.5 m over 1 s, so the same formatter method
    // serves both sources.
    EXPECT_EQ(calls("localizedPaceStringWithDistance:overDuration:paceFormat:").back().arguments,
              (std::vector<std::string>{"2.5", "1", "1"}));
    EXPECT_EQ(pace->string(), "6'40\"/KM");
    EXPECT_TRUE(at(pace, 0).writingDirection.empty());

    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    auto mirrored = manager->formattedPaceOrSpeedForWorkoutContext(*treadmill, "WorkoutDetailDisplayContext");
    // The direction belongs to the whole application, so it is set back as soon as the text is
    // made.
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
    // The characters are the same in both layouts. The direction is an attribute of the text, not
    // an extra mark inside it.
    EXPECT_EQ(mirrored->string(), pace->string());
    // The value 6'40" covers the characters 0 to 4, and these carry the direction. The unit starts
    // at 5 and has none.
    EXPECT_EQ(at(mirrored, 0).writingDirection, (std::vector<int64_t>{2}));
    EXPECT_EQ(at(mirrored, 4).writingDirection, (std::vector<int64_t>{2}));
    EXPECT_TRUE(at(mirrored, 5).writingDirection.empty());
    EXPECT_EQ(at(mirrored, 5).font, QYWorkoutDisplayContext::_workoutDetailDisplayContext()->goalDescriptionFont());
}

// The shared text names the distance when the activity supports one and the duration otherwise.
// The second half follows the icon of a gym machine's maker.
TEST_F(WorkoutFormattingTest, ShareTextByDistanceSupportAndTheGymIcon) {
    KQDate start = KQDate::now().dateByAddingTimeInterval(-7200);
    auto running = workout(37, start, 1800, {}, {nullptr, q("m", 5000), nullptr, std::nullopt});
    manager->shareTextForWorkout(*running);
    // The shared value has a space before its unit, unlike the texts for the display contexts.
    EXPECT_EQ(calls("localizedShareTextWithWorkout:shareValue:").back().arguments, (std::vector<std::string>{"37", "5.00 KM"}));
    // Yoga has no distance: its duration in format 4.
    manager->shareTextForWorkout(*workout(57, start, 1800));
    EXPECT_EQ(calls("stringWithDuration:durationFormat:").back().arguments, (std::vector<std::string>{"1800", "4"}));
    EXPECT_EQ(calls("localizedShareTextWithWorkout:shareValue:").back().arguments, (std::vector<std::string>{"57", "30 min"}));
    auto image = manager->shareImageForWorkout(*running);
    ASSERT_TRUE(image);
    // Size times scale gives pixels, so the shared image is 1200 pixels wide whatever the scale of
    // the screen.
    EXPECT_EQ(image->size().width * image->scale(), 1200);

    auto device = XJDevice::initWithProperties({.name = "Belt", .manufacturer = "Stridemaker", .localIdentifier = XJDeviceConnectedGymIdentifier});
    auto treadmill = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, start, start.dateByAddingTimeInterval(600), {}, {},
                                                                        {device, {}, nullptr, std::nullopt});
    // The maker is known from the device, but no icon is registered for it yet, so the answer is
    // no.
    EXPECT_FALSE(manager->hasConnectedGymVendorIconForWorkout(*treadmill));
    XJHealthInterfaceTesting::setConnectedGymIcon("Stridemaker", UXImage::imageWithOperations({10, 10}, 1, false, {}));
    EXPECT_TRUE(manager->hasConnectedGymVendorIconForWorkout(*treadmill));
    // Both questions looked for an icon of width 60, the one that failed as well as the one that
    // succeeded.
    EXPECT_EQ(XJHealthInterfaceTesting::connectedGymIconWidths(), (std::vector<double>{60, 60}));
    // A workout without a device has no maker to look up.
    EXPECT_FALSE(manager->hasConnectedGymVendorIconForWorkout(*running));

    // The gym path answers before it returns: the maker's icon at the context's width, else the goal ring.
    UXImageRef answered;
    manager->_fetchIconForConnectedGymWorkoutContextCompletion(*treadmill, "FriendDetailDisplayContext",
                                                               [&](UXImageRef icon) { answered = icon; });
    ASSERT_TRUE(answered);
    // 40 is the gym icon width of this context, so the icon of 10 by 10 registered above is
    // delivered at the size the context asks for.
    EXPECT_EQ(answered->size(), (GRSize{40, 40}));
    XJHealthInterfaceTesting::setConnectedGymIcon("Stridemaker", nullptr);
    KVUIRingImageFactory::resetRecordedRenders();
    // Emptied again, so that the check below proves that the second request answered too.
    answered = nullptr;
    manager->_fetchIconForConnectedGymWorkoutContextCompletion(*treadmill, "FriendDetailDisplayContext",
                                                               [&](UXImageRef icon) { answered = icon; });
    ASSERT_TRUE(answered);
    // 28 is the ring diameter of this context. With no icon for the maker the answer is a ring,
    // and the single render below confirms it.
    EXPECT_EQ(answered->size(), (GRSize{28, 28}));
    EXPECT_EQ(KVUIRingImageFactory::recordedRenders().size(), 1u);
}

}  // namespace
