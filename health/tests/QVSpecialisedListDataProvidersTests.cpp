// The specialised lists: sleep by night, blood pressure by reading, and the
// row texts of quantities, categories and sexual activity.

#include <gtest/gtest.h>

#include <map>

#include "health/Utilities/QVCancellationToken.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/DataLists/QVSpecialisedListDataProviders.h"
#include "health/tests/QVPageTestSupport.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJSleepDates.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/health/XJEntryMetadataKeys.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/_XJQueryUtilities.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJUIStrings.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "health/QVProfile.h"

namespace {

// Saves hand-made samples into the profile's store, lets a list provider load them, and checks the
// sections, rows, titles and deletions that result. Sample times are hours from the test clock's
// now, which is midnight, so the night or day of a sample can be read off its numbers. The usual
// path is `save`, then `collect`, then the checks, then `stopCollectingData`. Tests of row texts
// alone use a provider that was not started. Deletions are checked in the store too, by a new
// query or by the recorded options.
constexpr double kHour = 3600;

class QVSpecialisedListDataProvidersTest : public QVPageTest {
protected:
    static XJDisplayTypeRef type(int64_t id) { return XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(id); }
    // The completion writes into a local string by reference, so the queues must be drained before
    // this returns. A refused save then fails the test with the store's own message instead of
    // showing up later as a missing row.
    void save(std::vector<XJObjectRef> objects) {
        std::string failure;
        profile->healthStore()->saveObjectsWithCompletion(std::move(objects), [&](bool ok, KQErrorRef error) {
            if (!ok) failure = error ? error->description() : "failed";
        });
        runUntilIdle();
        EXPECT_EQ(failure, "");
    }
    // Starts the provider and drains the queues, so the first results are in when it returns. The
    // provider is still collecting at that point, which is why its callers end with
    // `stopCollectingData`.
    template <class Provider>
    std::shared_ptr<Provider> collect(int64_t id) {
        auto made = Provider::initWithDisplayTypeProfile(type(id), profile);
        made->startCollectingDataWithUpdateHandler([] {});
        runUntilIdle();
        return made;
    }
    // Hours from midnight of January 1 (the tests' now): negative is the evening and night before.
    static KQDate at(double hours) { return KQDate::now().dateByAddingTimeInterval(hours * kHour); }
    // The values used with a label are 0 for in bed, 1 for asleep and 2 for awake. For example,
    // `sleep(1, -5, -4)` is asleep from 19:00 to 20:00 on December 31.
    static XJSampleRef sleep(int64_t value, double from, double to) {
        return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
            XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis), value, at(from), at(to));
    }
    // Starts and ends at 23:00 on December 31, the same instant `reading` gives its correlation,
    // so members and reading agree in time.
    static XJSampleRef pressure(const char* identifier, double mmHg) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(identifier), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("mmHg"), mmHg),
            at(-1), at(-1));
    }
    // Takes whatever members it is given, so a reading with only a systolic value can be made as
    // well.
    static std::shared_ptr<const XJCorrelation> reading(std::vector<XJSampleRef> members) {
        return XJCorrelation::correlationWithTypeStartDateEndDateObjects(
            XJCorrelationType::correlationTypeForIdentifier(XJCorrelationTypeIdentifierBloodPressure), at(-1), at(-1), std::move(members));
    }
};

// The night or day of the sample before is reused only while a sample falls inside it.
TEST_F(QVSpecialisedListDataProvidersTest, NightsAndDaysHoldTheirOwnSamplesWhateverTheOrderTheyComeIn) {
    // -6 is 18:00 of December 31, so -6.01 belongs to the night before; -30 is 18:00 of December 30.
    const std::vector<XJSampleRef> mixed{sleep(1, -5, -4), sleep(1, -6.01, -6), sleep(1, -6, -5.5), sleep(1, -29, -28), sleep(1, -3, -2),
                                         sleep(1, -30.5, -30)};
    // In list order the samples jump between nights: -5 belongs to the night from -6, -6.01 to the
    // one from -30, -6 to -6 again, -29 to -30, -3 to -6 and -30.5 to -54. Reusing the previous
    // night without checking its bounds would put some of them in the wrong group.
    const auto nights = QVSleepListDataProvider::_sleepDataDictionaryFromSamples(mixed);
    std::map<double, size_t> counts;
    // Each night is named by its start in hours from now. Nights start at 18:00, so the keys are
    // whole numbers and can be compared exactly.
    for (const auto& [night, samples] : nights) counts[night->startDate().timeIntervalSinceDate(at(0)) / kHour] = samples.size();
    EXPECT_EQ(counts, (std::map<double, size_t>{{-6, 3}, {-30, 2}, {-54, 1}}));

    // Days run from midnight to midnight, unlike the nights above. The sample at -6.01 therefore
    // counts for December 31 here, though its night began on December 30.
    const auto totals = _XJQueryUtilities::totalDurationsByDay(mixed, at(-100), at(100));
    std::map<double, double> hours;
    for (const auto& [day, seconds] : totals) hours[day.first.timeIntervalSinceDate(at(0)) / kHour] = seconds / kHour;
    ASSERT_EQ(hours.size(), 2u);
    // The four samples of December 31 last 1, 0.01, 0.5 and 1 hours, 2.51 in all. The sum goes
    // through seconds and fractions, hence the tolerance.
    EXPECT_NEAR(hours[-24], 1 + 0.01 + 0.5 + 1, 1e-9) << "December 31";
    EXPECT_NEAR(hours[-48], 1 + 0.5, 1e-9) << "December 30";
}

// The samples are saved out of time order, so the order of the sections and of the rows within
// them has to come from the provider.
TEST_F(QVSpecialisedListDataProvidersTest, SleepGroupsByNightLatestNightFirstAndEarliestSampleFirst) {
    // Night of December 31 (from 18:00): in bed, then asleep, then awake; night of December 30: asleep before 18:00 the
    // day after belongs to it; a nap at 17:00 on December 30 belongs to the night of December 29.
    save({sleep(2, -2, -1), sleep(0, -5, -4), sleep(1, -4, -2), sleep(1, -24, -20), sleep(1, -31, -30)});
    EXPECT_EQ(XJSleepStartDateForDate(at(-2)), at(-6));
    EXPECT_EQ(XJSleepStartDateForDate(at(-6)), at(-6)) << "18:00 itself starts its night";
    // -20 is 04:00 on December 31, which still belongs to the night that began at 18:00 the
    // evening before, at -30.
    EXPECT_EQ(XJSleepStartDateForDate(at(-20)), at(-30));
    auto list = collect<QVSleepListDataProvider>(58);
    ASSERT_EQ(list->samples()->count(), 5u);
    ASSERT_EQ(list->numberOfSections(), 3u);
    EXPECT_EQ(list->orderedKeys()[0]->startDate(), at(-6));
    // A night spans a full 24 hours, from 18:00 to the next 18:00 (-6 to 18). An afternoon nap
    // thus falls into the night that began the evening before.
    EXPECT_EQ(list->orderedKeys()[0]->endDate(), at(18));
    EXPECT_EQ(list->orderedKeys()[1]->startDate(), at(-30));
    EXPECT_EQ(list->orderedKeys()[2]->startDate(), at(-54));
    EXPECT_EQ(list->titleForSection(0), XJFormattedStringForDate(at(-6)) + " \u2013 " + XJFormattedStringForDate(at(18)));
    EXPECT_EQ(list->cellStyle(), QVDataListCellStyleSubtitle);
    ASSERT_EQ(list->numberOfObjectsForSection(0), 3u);
    EXPECT_EQ(list->numberOfObjectsForSection(1), 1u);
    EXPECT_EQ(list->numberOfObjectsForSection(2), 1u) << "the nap at 17:00 (-31) started before 18:00 of December 30";
    // In order of start: the sample at -5 has value 0, the one at -4 value 1 and the one at -2
    // value 2.
    const char* labels[] = {"IN_BED", "ASLEEP", "AWAKE"};
    for (uint64_t i = 0; i < 3; ++i) {
        auto sample = std::dynamic_pointer_cast<const XJSample>(list->objectAtIndexForSection(i, 0));
        ASSERT_TRUE(sample);
        if (i) { EXPECT_LT(std::dynamic_pointer_cast<const XJSample>(list->objectAtIndexForSection(i - 1, 0))->startDate(), sample->startDate()); }
        EXPECT_EQ(list->secondaryTextForObject(sample), XJHealthFrameworkLocalizedString(labels[i]));
    }

    // Removing one of several keeps the night; removing the last one removes it.
    bool removed = true;
    list->removeObjectAtIndexForSectionSectionRemoved(0, 0, &removed);
    EXPECT_FALSE(removed);
    EXPECT_EQ(list->numberOfObjectsForSection(0), 2u);
    EXPECT_EQ(list->samples()->count(), 4u);
    // Section 1 holds only the sample at -24, so the section goes with it and the oldest night
    // moves up from 2 to 1.
    list->removeObjectAtIndexForSectionSectionRemoved(0, 1, &removed);
    EXPECT_TRUE(removed);
    EXPECT_EQ(list->numberOfSections(), 2u);
    list->deleteAllData();
    EXPECT_EQ(list->numberOfSections(), 0u);
    // With no sections left, asking for the title of section 0 must give an empty text and not
    // reach into an empty list.
    EXPECT_EQ(list->titleForSection(0), "");
    list->stopCollectingData();
}

// The duration is brief hours and minutes, the two times are the locale's own (12- or 24-hour).
TEST_F(QVSpecialisedListDataProvidersTest, ASleepRowsTitleWritesItsDurationAndTimesAsTheLocaleDoes) {
    // The list is not started: a row's title needs only the sample handed in.
    auto list = QVSleepListDataProvider::initWithDisplayTypeProfile(type(58), profile);
    struct Case {
        const char* locale;
        double from, to;
        const char* title;
    } cases[] = {
        {"en_US", -1.5, 5.5 + 5.0 / 60, "7h 5m (10:30\u202fPM \u2013 5:35\u202fAM)"},
        {"de_DE", -1.5, 5.5 + 5.0 / 60, "7h 5m (22:30 \u2013 05:35)"},
        {"de_DE", -2, 6, "8h (22:00 \u2013 06:00)"},
        {"en_US", 1, 1.75, "45m (1:00\u202fAM \u2013 1:45\u202fAM)"},
    };
    // From -1.5 to 5.5 hours plus 5 minutes is 22:30 to 05:35, so 7h 5m. A part that is zero is
    // left out: 8 hours has no minutes and 45 minutes has no hours.
    for (const auto& c : cases) {
        // The locale changes while the same provider lives on, so its times must follow the locale
        // in force at each call, not the one at its creation.
        KQIntlTesting::setCurrentLocaleIdentifier(c.locale);
        EXPECT_EQ(list->textForObject(sleep(1, c.from, c.to)), c.title) << c.locale << " " << c.from;
    }
}

TEST_F(QVSpecialisedListDataProvidersTest, BloodPressureShowsOneRowPerReadingAndDeletesItWithItsMembers) {
    auto full = reading({pressure(XJQuantityTypeIdentifierBloodPressureSystolic, 120), pressure(XJQuantityTypeIdentifierBloodPressureDiastolic, 80)});
    auto halfMissing = reading({pressure(XJQuantityTypeIdentifierBloodPressureSystolic, 118)});
    // The store now holds three systolic samples: 120 and 118 inside readings, and 200 on its own.
    // The count after the deletion rests on this.
    save({full, halfMissing, pressure(XJQuantityTypeIdentifierBloodPressureSystolic, 200)});
    auto list = collect<QVBloodPressureListDataProvider>(13);
    // The correlation type is loaded without a predicate, while a member type gets one.
    EXPECT_FALSE(list->predicateForType(XJCorrelationType::correlationTypeForIdentifier(XJCorrelationTypeIdentifierBloodPressure)));
    EXPECT_TRUE(list->predicateForType(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBloodPressureSystolic)));
    ASSERT_EQ(list->numberOfObjectsForSection(0), 2u) << "a lone systolic sample is no reading";
    EXPECT_EQ(list->textForObject(full), "120/80");
    EXPECT_EQ(list->textForObject(halfMissing), "118/" + XJNoDataString());

    // Both readings have the same time, so their order is not assumed; the row to delete is found
    // by comparing the object itself.
    for (uint64_t row = 0; row < 2; ++row)
        if (list->objectAtIndexForSection(row, 0) == full) {
            bool done = false;
            list->deleteObjectsAtIndexPathHealthStoreOptionsCompletion({0, int64_t(row)}, profile->healthStore(), 0,
                                                                       [&](bool ok, KQErrorRef) { done = ok; });
            runUntilIdle();
            EXPECT_TRUE(done);
        }
    // Optional, so that a query that was not answered differs from one that found nothing. Of the
    // three systolic samples, the one with 120 goes with its reading and two are left.
    std::optional<size_t> systolicLeft;
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBloodPressureSystolic), std::nullopt, 0, {},
        [&](auto&, const std::optional<std::vector<XJSampleRef>>& results, KQErrorRef) { systolicLeft = results ? results->size() : 0; });
    profile->healthStore()->executeQuery(query);
    runUntilIdle();
    EXPECT_EQ(systolicLeft, 2u) << "the deleted reading took its systolic member along";
    list->stopCollectingData();
}

TEST_F(QVSpecialisedListDataProvidersTest, RowTextsOfQuantitiesCategoriesAndSexualActivity) {
    try {
        QVQuantityListDataProvider::initWithDisplayTypeProfile(type(58), profile);
        // Records the failure and goes on, so the row texts below are still checked if the
        // initialiser does not throw.
        ADD_FAILURE() << "a category type must be refused";
    } catch (const KQException& e) {
        EXPECT_EQ(e.reason(), "Attempt to create a quantity list provider with a non-quantity data group");
    }
    auto weight = QVQuantityListDataProvider::initWithDisplayTypeProfile(type(5), profile);
    EXPECT_FALSE(weight->textForObject(XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                                           XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBodyMass),
                                           XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kg"), 70), at(-1), at(-1)))
                     .empty());

    // Minutes read as durations, which name their unit: no title above them; kilograms are titled.
    save({XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
              XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierOrvaneExerciseTime),
              XJQuantity::quantityWithUnitDoubleValue(XJUnit::minuteUnit(), 65), at(-2), at(-1)),
          XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBodyMass),
                                                                          XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("kg"), 70),
                                                                          at(-1), at(-1))});
    auto minutes = collect<QVQuantityListDataProvider>(85);
    ASSERT_EQ(minutes->numberOfObjectsForSection(0), 1u);
    EXPECT_EQ(minutes->titleForSection(0), "");
    auto kilograms = collect<QVQuantityListDataProvider>(4);
    ASSERT_EQ(kilograms->numberOfObjectsForSection(0), 1u);
    EXPECT_EQ(kilograms->titleForSection(0), profile->unitController()->localizedLongDisplayNameForDisplayType(*type(4)));
    minutes->stopCollectingData();
    kilograms->stopCollectingData();

    auto sleepLabels = QVCategoryListDataProvider::initWithDisplayTypeProfile(type(58), profile);
    auto sexual = QVSexualActivityListDataProvider::initWithDisplayTypeProfile(type(79), profile);
    // All these samples carry the value 0. The row text depends on the metadata alone, so that is
    // the only thing the cases vary.
    auto activity = [](KQDictionary metadata) {
        return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
            XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSexualActivity), 0, at(-1), at(-1), {{}, std::move(metadata), {}, {}});
    };
    struct Case {
        const char* name;
        std::shared_ptr<QVSampleListDataProvider> list;
        XJSampleRef sample;
        std::string text;
    };
    // A missing entry differs from false: without the protection key the row shows the no-data
    // text, not "not used". Likewise a sleep value without a label, such as 7, gives an empty text
    // and no error.
    const Case cases[] = {
        {"a labelled value", sleepLabels, sleep(2, -2, -1), "Awake"},
        {"a value without a label", sleepLabels, sleep(7, -2, -1), ""},
        {"protection used", sexual, activity({{XJMetadataKeySexualActivityProtectionUsed, true}}), QVLocalizedString("PROTECTION_USED")},
        {"protection not used", sexual, activity({{XJMetadataKeySexualActivityProtectionUsed, false}}), QVLocalizedString("PROTECTION_NOT_USED")},
        {"not said", sexual, activity({}), XJNoDataString()},
    };
    for (const auto& c : cases) EXPECT_EQ(c.list->textForObject(c.sample), c.text) << c.name;
}

TEST_F(QVSpecialisedListDataProvidersTest, HeartEventsGetTheRangeOfRatesWhollyInsideThemOnly) {
    auto event = [](const char* identifier, double from, double to) -> XJObjectRef {
        return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(XJCategoryType::categoryTypeForIdentifier(identifier), 0, at(from),
                                                                            at(to));
    };
    auto rate = [](double bpm, double from, double to) -> XJObjectRef {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count/min"), bpm), at(from), at(to));
    };
    // High events: one holding two rates, one crossed by a rate that starts before it, one with none; a low event.
    save({event(XJCategoryTypeIdentifierHighHeartRateEvent, -10, -9), rate(120, -9.8, -9.7), rate(140, -9.5, -9.4),
          event(XJCategoryTypeIdentifierHighHeartRateEvent, -6, -5), rate(130, -6.5, -5.5),
          event(XJCategoryTypeIdentifierHighHeartRateEvent, -3, -2), event(XJCategoryTypeIdentifierLowHeartRateEvent, -1, -0.5)});
    // The event from -10 to -9 holds both its rates, 120 and 140. The rate from -6.5 to -5.5
    // overlaps the event from -6 to -5 but starts before it, so that event gets no range, just
    // like the one from -3 to -2.
    auto high = collect<QVTachycardiaListDataProvider>(101);
    ASSERT_EQ(high->numberOfObjectsForSection(0), 3u) << "the low event is not listed";
    EXPECT_EQ(high->titleForSection(0), XJHealthFrameworkLocalizedString("LONG_BEATS_PER_MINUTE"));
    EXPECT_EQ(high->cellStyle(), QVDataListCellStyleCustom);
    const std::string none = QVLocalizedString("HEART_RATE_NO_VALUE");
    std::vector<bool> ranged;
    for (uint64_t i = 0; i < 3; ++i) {
        auto sample = std::dynamic_pointer_cast<const XJSample>(high->objectAtIndexForSection(i, 0));
        // The events were saved without metadata, so a range found here was added on the way into
        // the list. The row text must be the no-value text exactly when that entry is missing.
        ranged.push_back(!sample->metadata().get(XJPrivateMetadataKeyHeartRateEventMinMaxHeartRates).isNil());
        EXPECT_EQ(high->textForObject(sample) == none, !ranged.back()) << i;
    }
    // Newest first: the empty event, the crossed one, the one holding its rates.
    EXPECT_EQ(ranged, (std::vector<bool>{false, false, true}));
    // No rates give an empty text, not a minimum and maximum of nothing.
    EXPECT_EQ(high->_minMaxHeartStringForHeartRates({}), "");
    high->stopCollectingData();

    auto low = collect<QVBradycardiaListDataProvider>(105);
    EXPECT_EQ(low->numberOfObjectsForSection(0), 1u);
    low->stopCollectingData();
    auto empty = QVTachycardiaListDataProvider::initWithDisplayTypeProfile(type(101), profile);
    EXPECT_EQ(empty->titleForSection(0), "") << "no title before a sample is loaded";
}

TEST_F(QVSpecialisedListDataProvidersTest, WorkoutMindfulAndInsulinRowsAndTheirTitlesOnceLoaded) {
    auto insulin = [](double units, KQDictionary metadata) -> XJObjectRef {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierInsulinDelivery),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), units), at(-1), at(-1), {{}, std::move(metadata), {}, {}});
    };
    // The three providers are made before anything is saved and are started only at the end, so
    // the same objects show both the empty title and the loaded one.
    auto workouts = QVWorkoutListDataProvider::initWithDisplayTypeProfile(type(72), profile);
    auto mindful = QVMindfulSessionListDataProvider::initWithDisplayTypeProfile(type(90), profile);
    auto insulinList = QVInsulinDeliveryListDataProvider::initWithDisplayTypeProfile(type(96), profile);
    for (const auto& list : std::vector<std::shared_ptr<QVSampleListDataProvider>>{workouts, mindful, insulinList})
        EXPECT_EQ(list->titleForSection(0), "") << list->className() << ": no title while nothing is loaded";
    // Two calls must return the same object: the formatter is shared, not made anew for each row.
    EXPECT_EQ(&QVWorkoutListDataProvider::timePeriodFormatter(), &QVWorkoutListDataProvider::timePeriodFormatter());

    // 3727 seconds are 1 hour, 2 minutes and 7 seconds, shown as 1:02:07. The 307 seconds of the
    // next one are 5:07, with no hour part.
    const XJObjectRef workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, at(-2), at(-2).dateByAddingTimeInterval(3727));
    const XJObjectRef shortWorkout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, at(-4), at(-4).dateByAddingTimeInterval(307));
    const XJObjectRef session = XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
        XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierMindfulSession), 0, at(-3), at(-3).dateByAddingTimeInterval(65 * 60));
    const XJObjectRef basal = insulin(2.5, {{XJMetadataKeyInsulinDeliveryReason, XJInsulinDeliveryReasonBasal}});
    const XJObjectRef unsaid = insulin(4, {});
    save({workout, shortWorkout, session, basal, unsaid});
    struct Case {
        const char* name;
        std::shared_ptr<QVSampleListDataProvider> list;
        XJObjectRef sample;
        std::string text;
    };
    // The texts are formed before the lists are started, straight from the samples. For insulin
    // the unit's name is looked up with the amount, 2.5 or 4, and the reason follows it; a sample
    // without a reason reads as "Unspecified".
    const Case cases[] = {
        {"an hour's workout", workouts, workout, "1:02:07"},
        {"a short workout", workouts, shortWorkout, "5:07"},
        {"a mindful session", mindful, session, "1 hr 5 min"},
        {"basal insulin", insulinList, basal, "2.5 " + profile->unitController()->localizedLongDisplayNameForUnit(*XJUnit::countUnit(), *type(96), 2.5) + " Basal"},
        {"no reason is reason 0", insulinList, unsaid, "4 " + profile->unitController()->localizedLongDisplayNameForUnit(*XJUnit::countUnit(), *type(96), 4) + " Unspecified"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.list->textForObject(c.sample), c.text) << c.name;

    const std::pair<std::shared_ptr<QVSampleListDataProvider>, std::string> titles[] = {
        {workouts, QVLocalizedString("WORKOUTS")}, {mindful, XJUILocalizedString("MINDFUL_MINUTES")}, {insulinList, "Insulin Delivery"}};
    // Only now do the lists load, and each title appears once its section has at least one row.
    for (const auto& [list, title] : titles) {
        list->startCollectingDataWithUpdateHandler([] {});
        runUntilIdle();
        EXPECT_GT(list->numberOfObjectsForSection(0), 0u) << title;
        EXPECT_EQ(list->titleForSection(0), title);
        list->stopCollectingData();
    }
}

TEST_F(QVSpecialisedListDataProvidersTest, DeletingVariabilityTakesTheHeartbeatSeriesWithinAndKeepsTheOthers) {
    auto hrv = [](double ms, double from, double to) -> XJObjectRef {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRateVariabilitySDNN),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("ms"), ms), at(from), at(to));
    };
    // The last beat comes 1.6 seconds after the start. A reading here lasts 0.1 hour, or 360
    // seconds, so a series that starts with its reading also lies within it.
    auto series = [](double from) -> XJObjectRef {
        return XJHeartbeatSeriesSample::heartbeatSeriesWithStartDateBeats(at(from), {{0, false}, {0.8, false}, {1.6, false}});
    };
    // The handler writes into the local `n`, so the queues are drained before it is read. The type
    // is a parameter because readings and series are counted separately after each deletion.
    auto count = [this](const XJObjectTypeRef& type) {
        size_t n = 0;
        profile->healthStore()->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, std::nullopt, 0, {}, [&](auto&, const std::optional<std::vector<XJSampleRef>>& found, KQErrorRef) { n = found ? found->size() : 0; }));
        runUntilIdle();
        return n;
    };
    const auto variability = XJObjectTypeRef(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRateVariabilitySDNN));
    const auto beats = XJObjectTypeRef(XJSeriesType::heartbeatSeriesType());
    // Two readings of today (each with its series inside), one of the day before with its series.
    save({hrv(40, -1, -0.9), series(-1), hrv(50, -0.5, -0.4), series(-0.5), hrv(60, -25, -24.9), series(-25)});

    // Of the list page's options only the value-2 bit reaches the store: its value-1 bit (associated samples too) never does.
    auto optionsPassed = [](size_t from) {
        std::vector<uint64_t> options;
        const auto deletions = XJHealthStoreTesting::deletions();
        for (size_t i = from; i < deletions.size(); ++i) options.push_back(deletions[i].options);
        return options;
    };
    auto rows = collect<QVHeartRateVariabilityDataProvider>(100);
    ASSERT_EQ(rows->numberOfObjectsForSection(0), 3u);
    bool ok = false;
    // 7 has the bits 1, 2 and 4 set. Only 2 is passed on, once for the reading and once for its
    // series, hence the two entries of 2.
    rows->deleteObjectsAtIndexPathHealthStoreOptionsCompletion({0, 0}, profile->healthStore(), 7, [&](bool success, KQErrorRef) { ok = success; });
    runUntilIdle();
    EXPECT_TRUE(ok);
    EXPECT_EQ(count(variability), 2u) << "the newest reading";
    EXPECT_EQ(count(beats), 2u) << "and only its own series";
    EXPECT_EQ(optionsPassed(0), (std::vector<uint64_t>{2, 2})) << "the reading and its series";
    rows->stopCollectingData();

    auto days = QVHeartRateVariabilityListStatisticsDataProvider::initWithDisplayTypeProfile(type(100), profile);
    days->startCollectingDataWithUpdateHandler([] {});
    runUntilIdle();
    // After the first deletion the readings at -1 and -25 are left. They lie on different days, so
    // there are two rows, the newer day first.
    ASSERT_EQ(days->numberOfObjectsForSection(0), 2u);
    // Reset, because it is still true from the first deletion and would hide a second one that
    // failed.
    ok = false;
    const size_t before = XJHealthStoreTesting::deletions().size();
    // Option 1 does not contain the bit of value 2, so both deletions arrive with 0. Row 1 is the
    // older day, which takes the reading at -25 and its series.
    days->deleteObjectsAtIndexPathHealthStoreOptionsCompletion({0, 1}, profile->healthStore(), 1, [&](bool success, KQErrorRef) { ok = success; });
    runUntilIdle();
    EXPECT_TRUE(ok);
    EXPECT_EQ(count(variability), 1u) << "the older day went";
    EXPECT_EQ(count(beats), 1u);
    EXPECT_EQ(optionsPassed(before), (std::vector<uint64_t>{0, 0}));
    days->stopCollectingData();
}

TEST_F(QVSpecialisedListDataProvidersTest, StandHoursCountStoodHoursPerDayAndADayDeletesAllItsStandSamples) {
    // Value 0 is a stood hour and value 1 an idle one. Each sample lasts one hour from `from`.
    auto stand = [](int64_t value, double from) -> XJObjectRef {
        return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
            XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierOrvaneStandHour), value, at(from), at(from + 1));
    };
    // December 31: three stood hours and one idle; December 30: one stood hour.
    save({stand(0, -5), stand(0, -4), stand(1, -3), stand(0, -2), stand(0, -30)});
    auto days = collect<QVOrvaneStandHourStatisticsListDataProvider>(75);
    ASSERT_EQ(days->numberOfObjectsForSection(0), 2u);
    // Five samples were saved and the one at -3 is idle, so four are loaded. The rows then count 3
    // for December 31 and 1 for December 30.
    EXPECT_EQ(days->samples()->count(), 4u) << "idle hours are not loaded";
    std::vector<std::string> texts;
    for (uint64_t i = 0; i < 2; ++i) texts.push_back(days->textForObject(days->objectAtIndexForSection(i, 0)));
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "1"}));
    // -24 is midnight at the start of December 31: a row stands for a whole calendar day, and the
    // newest comes first.
    EXPECT_EQ(days->orderedTimePeriods()[0]->startDate(), at(-24));
    // A day row names its day, with no time of day.
    EXPECT_EQ(days->secondaryTextForObject(days->orderedTimePeriods()[0]), XJDateStringWithTemplate(at(-24), "yMMMd"));
    EXPECT_EQ(days->titleForSection(0), profile->unitController()->localizedDisplayNameForDisplayType(*type(75))) << "the short name";

    bool ok = false;
    // Of the options 3, which is 1 and 2 together, the store gets only 2.
    days->deleteObjectsAtIndexPathHealthStoreOptionsCompletion({0, 0}, profile->healthStore(), 3, [&](bool success, KQErrorRef) { ok = success; });
    runUntilIdle();
    EXPECT_TRUE(ok);
    ASSERT_FALSE(XJHealthStoreTesting::deletions().empty());
    EXPECT_EQ(XJHealthStoreTesting::deletions().back().options, 2u) << "only the store's bit of the page's options";
    size_t left = 0;
    profile->healthStore()->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierOrvaneStandHour), std::nullopt, 0, {},
        [&](auto&, const std::optional<std::vector<XJSampleRef>>& found, KQErrorRef) { left = found ? found->size() : 0; }));
    runUntilIdle();
    // Four of the five samples lie on December 31, the idle one among them. It was not loaded into
    // the list, so the deletion has to cover the day in the store and not just the loaded samples.
    EXPECT_EQ(left, 1u) << "stood and idle hours of the day went; the other day stays";
    days->stopCollectingData();

    // Local removal drops the day and only its loaded samples.
    auto fresh = collect<QVOrvaneStandHourStatisticsListDataProvider>(75);
    save({stand(0, -6)});
    // Started a second time after a new sample was saved. The day already loaded must not be taken
    // in twice, which the count of one sample after the removal below confirms.
    fresh->startCollectingDataWithUpdateHandler([] {});
    runUntilIdle();
    ASSERT_EQ(fresh->numberOfObjectsForSection(0), 2u);
    // The caller may pass null when it does not need to know whether the section went.
    fresh->removeObjectAtIndexForSectionSectionRemoved(0, 0, nullptr);
    EXPECT_EQ(fresh->numberOfObjectsForSection(0), 1u);
    EXPECT_EQ(fresh->samples()->count(), 1u);
    fresh->deleteAllData();
    EXPECT_EQ(fresh->numberOfObjectsForSection(0), 0u);
    EXPECT_EQ(fresh->titleForSection(0), "");
    fresh->stopCollectingData();
}

TEST_F(QVSpecialisedListDataProvidersTest, AStandHourDayOpensItsSamplesNarrowedToTheDayAndTheListsFilter) {
    save({XJCategorySample::categorySampleWithTypeValueStartDateEndDate(XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierOrvaneStandHour), 0,
                                                                        at(-5), at(-4))});
    QVDataListViewController::registerClass();
    auto days = QVOrvaneStandHourStatisticsListDataProvider::initWithDisplayTypeProfile(type(75), profile);
    // A range wider than the day, so that it stays recognisable as a separate part of the combined
    // predicate below.
    const KQPredicate source = XJQuery::predicateForSamplesWithStartDateEndDateOptions(at(-100), at(10), 0);
    // Set before the start, so the list itself loads with this filter and the opened page has one
    // to take over.
    days->setDefaultQueryPredicate(source);
    days->startCollectingDataWithUpdateHandler([] {});
    runUntilIdle();
    ASSERT_EQ(days->numberOfObjectsForSection(0), 1u);
    auto page = std::dynamic_pointer_cast<QVDataListViewController>(days->viewControllerForItemAtIndexPath({0, 0}));
    ASSERT_NE(page, nullptr);
    const auto& day = days->orderedTimePeriods()[0];
    EXPECT_NE(std::dynamic_pointer_cast<QVCategoryListDataProvider>(page->dataProvider()), nullptr) << "the type's flat list";
    // The opened page joins two conditions: the day's own range first, then the filter of the list
    // it came from. Without the second it could show samples the list had left out.
    EXPECT_EQ(page->dataProvider()->defaultQueryPredicate(),
              KQPredicate::andPredicateWithSubpredicates({XJQuery::predicateForSamplesWithStartDateEndDateOptions(day->startDate(), day->endDate(), 0), source}));
    days->stopCollectingData();
}

TEST_F(QVSpecialisedListDataProvidersTest, ACancellationTokenStaysCancelledAndIsMainQueueOnly) {
    auto token = QVCancellationToken::init();
    EXPECT_FALSE(token->isCancelled());
    token->setCancelled(true);
    // Setting false after true has no effect: the flag goes one way only, so work that checks it
    // later still sees the cancellation.
    token->setCancelled(false);
    EXPECT_TRUE(token->isCancelled()) << "a cancelled load stays cancelled";
    auto fresh = QVCancellationToken::init();
    fresh->cancel();
    EXPECT_TRUE(fresh->isCancelled());

    int refused = 0;
    // Reading the flag is refused off the main queue just as changing it is, so the three calls
    // cover each way to use the token.
    const std::function<void()> offMain[] = {[&] { token->cancel(); }, [&] { token->setCancelled(true); }, [&] { (void)token->isCancelled(); }};
    for (const auto& call : offMain) {
        // `call` is copied because the block may run after the loop has moved on. The exception is
        // caught inside the block, on the queue where it is thrown; it would not reach the test's
        // own frame.
        KQQueue::global()->async([&refused, call] {
            try {
                call();
            } catch (const KQAssertionFailure&) {
                ++refused;
            }
        });
    }
    // Waits for the three blocks before the count is read, and before `refused`, which they hold
    // by reference, goes out of scope.
    runUntilIdle();
    EXPECT_EQ(refused, 3);
}

}  // namespace
