/*
 * Gives derived tests a ready event store on top of the pairing fixture. SetUp puts the record map
 * and the tiny store into the environment before the event store is made from it, then seeds the
 * calendar data. A test can flatten the store's results pipe into short strings with drain and
 * compare the whole sequence in one expectation, or look at the rows through the map it shares
 * with the environment.
 */
#pragma once

// Fixture of the event store's tests: an environment with in-memory record
// map and tiny store, the event store, the local store and one account
// source "SRC" with its calendar "CAL".

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVPairingTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"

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
    // Every object of a pipe, as "kind:identifier".
    static std::vector<std::string> drain(const std::shared_ptr<ZAVResultsPipe>& pipe)
    {
        // Reads until waitForBatch answers nothing. The borders between batches are lost, the
        // order of the objects is kept.
        std::vector<std::string> out;
        while (auto batch = pipe->waitForBatch())
            for (const auto& value : *batch)
                out.push_back(name(value.objectValue()));
        return out;
    }
    static std::string name(const std::shared_ptr<KQObject>& object)
    {
        if (auto s = kq::as<ZAVSourceWrapper>(object))
            return "source:" + s->objectIdentifier();
        // The suffixes come in a fixed order: a calendar that is the default for both reads
        // "calendar:CAL+task+event".
        if (auto c = kq::as<ZAVCalendarWrapper>(object))
            return "calendar:" + c->objectIdentifier() + (c->isDefaultTaskCalendar ? "+task" : "")
                + (c->isDefaultEventCalendar ? "+event" : "");
        if (auto i = kq::as<ZAVICSWrapper>(object))
            return "ics:" + i->objectIdentifier();
        if (auto d = kq::as<ZAVDeletionWrapper>(object))
            return "deletion:" + d->objectIdentifier();
        // An object of another kind still takes a place in the list, so an unexpected one makes a
        // comparison fail instead of vanishing.
        return "?";
    }

    void TearDown() override
    {
        // The event store and the environment go first, while the base class still has its
        // registry and its file manager.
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
