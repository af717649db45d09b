/*
 * Sets up a workouts list provider whose health-store queries stay open, so a test decides when
 * samples arrive and go. SetUp prepares the time zone and main bundle, then builds the store, the
 * provider and the formatting manager over it and starts fetching. A test makes workouts with the
 * date helpers and hands them to deliver(), which feeds the provider's current query and drains
 * the pending work.
 */
#pragma once

// A workouts list provider over a scripted store whose queries never answer
// on their own: tests deliver the anchored batches themselves. Workouts end
// at noon of a day of 2026, in UTC.

#include <vector>

#include "fitness/tests/FitnessTestBundle.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

class WorkoutsListProviderFixture : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQIntlTesting::setSystemTimeZoneName("UTC");
        // An assertion failure here leaves SetUp at once, so store, provider and formatting stay
        // null.
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{}}}));
        KVUITesting::reset();
        store = XJHealthStore::init();
        provider = QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(store, _XJAnchoredObjectQueryManager::initWithHealthStore(store));
        formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(
            KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)), store);
        // Must precede startFetching(), so that the query it starts is already covered by the
        // Never answer and stays open for deliver().
        XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Never);
        provider->startFetching();
    }
    void TearDown() override {
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    static KQDate at(int64_t month, int64_t day) {
        KQDateComponents c;
        c.year = 2026, c.month = month, c.day = day, c.hour = 12;
        return *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
    }
    static QYDateKey month(int64_t number) {
        QYDateKey key;
        key.year = 2026, key.month = number;
        return key;
    }
    // The start is derived from the end: 1800 seconds earlier, so a workout ending at(3, 5) runs
    // from 11:30 to 12:00 on 5 March.
    static XJWorkoutRef workout(int64_t type, KQDate end) {
        auto source = XJSource::initWithNameBundleIdentifierIsApplication("Workouts", "com.orvane.workout", true);
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(type, end.dateByAddingTimeInterval(-1800), end, {}, {},
                                                                  {nullptr, {}, source, std::nullopt});
    }
    // The query is asked for on each call, so a batch goes to whichever one the provider holds
    // now. Work is drained before returning, so a test can check the provider straight afterwards.
    void deliver(std::vector<XJSampleRef> added, std::vector<XJDeletedObject> deleted = {}) {
        XJHealthStoreTesting::deliverAnchoredBatch(provider->currentAnchoredObjectQuery(), std::move(added), std::move(deleted), nullptr);
        runUntilIdle();
    }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<QYWorkoutsListDataProvider> provider;
    std::shared_ptr<QYWorkoutFormattingManager> formatting;
};
