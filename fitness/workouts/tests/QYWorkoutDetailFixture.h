/*
 * Gives the workout detail tests fixed strings and units, so that the texts they expect do not
 * depend on the machine. SetUp installs the strings first and then builds a chain: the health
 * store feeds the unit manager, and the unit manager feeds the formatting manager. Tests place
 * readings relative to one fixed start time and can ask the same formatting manager for the
 * expected text instead of spelling it out. A derived fixture that overrides SetUp or TearDown has
 * to call these versions, or the chain stays null and the main bundle stays installed.
 */
#pragma once

// A temporary app bundle with the detail rows' format texts and the month
// summary's titles, and a
// formatting manager in kilometres and metres.

#include <gtest/gtest.h>

#include "fitness/tests/FitnessTestBundle.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXColor.h"

class WorkoutDetailFixture : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The formats are deliberately plain, so expected texts can be put together by hand:
        // BPM_AVG turns a formatted rate into that rate plus " AVG", and the minutes format turns
        // 3 into "3 MIN". If the install fails, SetUp ends here with the three members below still
        // null, and gtest skips the test body.
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"PACE_SECTION_ORDER", "%@ %@"},
                                                        {"PACE_SECTION_SWIM_ORDER", "%@ %@"},
                                                        {"WORKOUT_SWIM_PACE_STROKECOUNT_FORMAT", "%@ | %@"},
                                                        {"WORKOUT_SWIM_TIME_TITLE", "Swim"},
                                                        {"WORKOUT_REST_TIME_TITLE", "Rest"},
                                                        {"BPM_AVG", "%@ AVG"},
                                                        {"MINUTES_SHORT_DESCRIPTION", "%lld MIN"},
                                                        {"WORKOUT_PACE_TITLE", "Pace"},
                                                        {"WORKOUT_SPEED_TITLE", "Speed"},
                                                        {"WORKOUT_SWIM_PACE_TITLE", "Swim Pace"},
                                                        {"SWIMMING_SPLITS_HEADER_UNIT_FORMAT_%@_%@", "%@ %@"},
                                                        {"WORKOUT_MONTH_SUMMARY_WORKOUTS_TITLE", "Workouts"},
                                                        {"WORKOUT_MONTH_SUMMARY_WORKOUTS_RUNS", "Runs"},
                                                        {"WORKOUT_MONTH_SUMMARY_WORKOUTS_WALKS", "Walks"},
                                                        {"WORKOUT_MONTH_SUMMARY_WORKOUTS_HIKES", "Hikes"},
                                                        {"WORKOUT_MONTH_SUMMARY_WORKOUTS_RIDES", "Rides"},
                                                        {"WORKOUT_MONTH_SUMMARY_TIME_TITLE", "Time"},
                                                        {"WORKOUT_MONTH_SUMMARY_AVG_SPEED_TITLE", "Avg. Speed"},
                                                        {"WORKOUT_MONTH_SUMMARY_AVG_PACE_TITLE", "Avg. Pace"}}}}));
        KVUITesting::reset();
        store = XJHealthStore::init();
        units = KVUIUnitManager::initWithHealthStore(store);
        // The unit is stored per distance type, so each type needs its own call; swimming is the
        // one set to plain metres.
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnitWithMetricPrefixKilo(), KVUIDistanceType::WalkingRunning);
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnitWithMetricPrefixKilo(), KVUIDistanceType::Cycling);
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnit(), KVUIDistanceType::Swimming);
        units->setUserActiveEnergyBurnedUnit(XJUnit::kilocalorieUnit());
        manager = KVUIFormattingManager::initWithUnitManager(units);
    }
    void TearDown() override {
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    // A whole number of seconds, so tests that add fractions to a workout's ends can expect
    // trimming to land exactly on it.
    static constexpr double kStart = 800000000;
    // A heart-rate reading `at` seconds after kStart.
    static XJQuantitySampleRef beat(double bpm, double at) {
        // Start and end are the same instant, so a reading belongs to one point in time. Nothing
        // limits the offset: a value past the workout's length gives a reading after its end,
        // which the recovery tests use.
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), bpm), KQDate(kStart + at), KQDate(kStart + at));
    }
    static bool sameColor(const UXColorRef& a, const UXColorRef& b) { return a && b && a->isEqual(*b); }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<KVUIUnitManager> units;
    std::shared_ptr<KVUIFormattingManager> manager;
};
