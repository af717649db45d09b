#pragma once

// Fixture of the event store's tests: an environment with in-memory record
// map and tiny store, the event store, the local store and one account
// source "SRC" with its calendar "CAL".

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVPairingTestSupport.h"

class ZAVEventStoreTestBase : public ZAVPairingTest {
protected:
    void SetUp() override
    {
        ZAVPairingTest::SetUp();
        environment = ZAVEnvironment::init();
        map = ZAVRecordMap::initWithDatabaseManager(nullptr);
        environment->setRecordMap(map);
        environment->setTinyStore(ZAVTinyStore::initWithDatabaseManager(nullptr));
        runUntilIdle();
        eventStore = ZAVEventStore::initWithEnvironment(environment);
        local = KQCalendarStoreTesting::seedLocalStore();
        sourceID = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "SRC"}, {"sourceType", 2}});
        calendarID = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "CAL"}, {"title", "Work"}});
    }
    void TearDown() override
    {
        eventStore.reset();
        environment.reset();
        ZAVPairingTest::TearDown();
    }

    std::shared_ptr<ZAVEnvironment> environment;
    std::shared_ptr<ZAVRecordMap> map;
    std::shared_ptr<ZAVEventStore> eventStore;
    KQCalendarLocalStore local;
    KQCalendarObjectIDRef sourceID, calendarID;
};
