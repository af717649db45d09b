// Row mapping and should-sync rules of the event store.

#include <gtest/gtest.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncController.h"
#include "platform/devicelink/QLXTestLink.h"

namespace {

// Works without a watch registry. The record map is built with a null manager and shared by the
// test and the event store, so a row written through one is seen through the other. Each test
// seeds the sources and calendars it needs.
class ZAVEventStoreTest : public ZizaziTest {
protected:
    void SetUp() override {
        ZizaziTest::SetUp();
        environment = ZAVEnvironment::init();
        map = ZAVRecordMap::initWithDatabaseManager(nullptr);
        environment->setRecordMap(map);
        eventStore = ZAVEventStore::initWithEnvironment(environment);
        store = open();
    }
    // Seeding answers an object ID only; this reads the typed object behind it through the
    // fixture's one store.
    template <class T>
    std::shared_ptr<T> get(const KQCalendarObjectIDRef& id) {
        return store->objectWithObjectIDAs<T>(id);
    }
    KQCalendarObjectIDRef source(int64_t type, const std::string& identifier) {
        return KQCalendarStoreTesting::seedSource({{"sourceType", type}, {"sourceIdentifier", identifier}});
    }
    KQCalendarObjectIDRef calendar(const KQCalendarObjectIDRef& source, const std::string& identifier) {
        return KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", identifier}});
    }

    std::shared_ptr<ZAVEnvironment> environment;
    std::shared_ptr<ZAVRecordMap> map;
    std::shared_ptr<ZAVEventStore> eventStore;
    std::shared_ptr<KQCalendarStore> store;
};

TEST_F(ZAVEventStoreTest, LocalSourcePassesFromWatchBuild14S) {
    auto local = get<KQCalendarSource>(KQCalendarStoreTesting::seedLocalStore().source);
    ASSERT_TRUE(local);
    // Nothing is paired yet, and an unknown build lets the local source pass. Only a known build
    // that is too old holds it back.
    EXPECT_TRUE(ZAVShouldSyncSource(local)) << "no watch build known";

    auto link = QLXTestLink::install();
    KQUUID watch = KQUUID::random();
    // The limit is inclusive and the leading number counts first. "9A1" fails although plain text
    // order would put it after "14S". "14R99" fails because R comes before S, whatever follows the
    // letter. "15A200" passes although A comes before S.
    const std::pair<const char*, bool> builds[] = {
        {"13Z100", false}, {"14R99", false}, {"9A1", false}, {"14S", true}, {"14S45", true}, {"15A200", true},
        {"20A1", true},
    };
    // The same watch is paired again with each build, and the same source object is asked every
    // time. The answer therefore has to follow the current build and can't be remembered from an
    // earlier round.
    for (const auto& [build, passes] : builds) {
        QLXDeviceProperties p;
        p.productBuildVersion = build;
        link->pairWatch(watch, p);
        // Lets the work queued by the pairing finish before the rule is asked.
        runUntilIdle();
        EXPECT_EQ(ZAVShouldSyncSource(local), passes) << build;
    }
    // Sources of other types never look at the build.
    EXPECT_TRUE(ZAVShouldSyncSource(get<KQCalendarSource>(source(2, "S2"))));
    // The last build of the table, "20A1", is still paired here and lets the local source pass, so
    // this refusal comes from the source type alone.
    EXPECT_FALSE(ZAVShouldSyncSource(get<KQCalendarSource>(source(5, "S5"))));
    EXPECT_FALSE(ZAVShouldSyncSource(nullptr));
}

// Calendars and items have separate rules. Both refuse what belongs to the type 5 source, but they
// differ on the default local calendar, so neither rule can stand in for the other.
TEST_F(ZAVEventStoreTest, BirthdaysAndTheDefaultLocalCalendarAreKeptFromTheWatch) {
    auto localStore = KQCalendarStoreTesting::seedLocalStore();
    auto birthdaysCalendarID = calendar(source(5, "B"), "BCAL");
    auto ordinaryCalendarID = calendar(source(2, "C"), "CAL");
    auto birthdays = get<KQCalendar>(birthdaysCalendarID);
    auto ordinary = get<KQCalendar>(ordinaryCalendarID);
    auto defaultLocal = get<KQCalendar>(localStore.defaultLocalCalendar);
    auto birthday = get<KQCalendarItem>(KQCalendarStoreTesting::seedEvent(birthdaysCalendarID, {{"uniqueIdentifier", "b1"}}));
    auto localItem = get<KQCalendarItem>(KQCalendarStoreTesting::seedReminder(localStore.defaultLocalCalendar, {}));
    auto item = get<KQCalendarItem>(KQCalendarStoreTesting::seedEvent(ordinaryCalendarID, {}));

    EXPECT_FALSE(ZAVShouldSyncCalendar(store, birthdays));
    EXPECT_TRUE(ZAVShouldSyncCalendar(nullptr, birthdays)) << "without a store only the calendar is looked at";
    EXPECT_FALSE(ZAVShouldSyncCalendar(nullptr, nullptr));
    // Which calendar is the local default is a matter of the store. This one is refused although
    // no watch build is known, a state in which the local source itself passes.
    EXPECT_FALSE(ZAVShouldSyncCalendar(store, defaultLocal));
    EXPECT_TRUE(ZAVShouldSyncCalendar(store, ordinary));

    EXPECT_FALSE(ZAVShouldSyncCalendarItem(store, birthday));
    // The reminder passes although its calendar was refused just above: the item rule does not
    // simply ask the calendar rule about the item's calendar.
    EXPECT_TRUE(ZAVShouldSyncCalendarItem(store, localItem)) << "items of the default local calendar pass";
    // A null store is accepted for items as well, while a null item is refused even with a store.
    EXPECT_TRUE(ZAVShouldSyncCalendarItem(nullptr, item));
    EXPECT_FALSE(ZAVShouldSyncCalendarItem(store, nullptr));
}

TEST_F(ZAVEventStoreTest, RowsHoldCompoundIdentifiersAndOlderBareRowsStillCount) {
    auto sourceID = source(2, "SRC");
    auto calendarID = calendar(sourceID, "CAL");
    auto event = get<KQCalendarEvent>(KQCalendarStoreTesting::seedEvent(calendarID, {{"uniqueIdentifier", "U1"}}));
    auto reminder = get<KQCalendarReminder>(KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "R1"}}));
    auto src = get<KQCalendarSource>(sourceID);

    // An event's row text is its own identifier, "::" and the calendar's identifier. A source has
    // no calendar, so its text is the bare identifier.
    EXPECT_EQ(eventStore->_compoundIdentifierForEntity(event), "U1::CAL");
    EXPECT_EQ(eventStore->_compoundIdentifierForEntity(src), "SRC");
    EXPECT_FALSE(eventStore->hasRowMappingForEntity(event));
    // The explicit Entity gives the braced list one element type, so an event and a source can go
    // through the same loop.
    for (const ZAVEventStore::Entity& e : {ZAVEventStore::Entity(event), ZAVEventStore::Entity(src)})
        eventStore->_updateRowMappingForEntity(e);

    EXPECT_TRUE(eventStore->hasRowMappingForEntity(event));
    EXPECT_EQ(eventStore->_identifierInRowMapping(event), "U1::CAL");
    EXPECT_EQ(eventStore->calendarIdentifierInRowMappingForEventOrTask(event), "CAL");
    // Reading by record ID splits the text again: "U1::CAL" gives "U1" and "CAL". The source's
    // "SRC" has no separator, so the whole text is the identifier and there is no calendar part.
    EXPECT_EQ(eventStore->identifierInRowMappingForRecordIDRef(event->objectID()), "U1");
    EXPECT_EQ(eventStore->calendarIdentifierInRowMappingForRecordIDRef(event->objectID()), "CAL");
    EXPECT_EQ(eventStore->identifierInRowMappingForRecordIDRef(sourceID), "SRC");
    EXPECT_FALSE(eventStore->calendarIdentifierInRowMappingForRecordIDRef(sourceID));
    EXPECT_FALSE(eventStore->calendarIdentifierInRowMappingForEventOrTask(src));

    // A row an older version wrote: the bare identifier.
    map->setIdentifierForRecordID("R1", reminder->objectID());
    // The bare "R1" equals the reminder's own identifier and is accepted as its mapping, but it
    // can't answer a calendar, although the reminder has one.
    EXPECT_TRUE(eventStore->hasRowMappingForEntity(reminder));
    EXPECT_FALSE(eventStore->calendarIdentifierInRowMappingForEventOrTask(reminder));
    EXPECT_EQ(eventStore->identifierInRowMappingForRecordIDRef(reminder->objectID()), "R1");
    // A row under another identifier is no mapping of this item.
    map->setIdentifierForRecordID("OTHER::CAL", reminder->objectID());
    // The text is compared, not just the presence of a row: a row exists under the reminder's
    // object ID, but it names "OTHER" where the reminder is "R1".
    EXPECT_FALSE(eventStore->hasRowMappingForEntity(reminder));

    // Writes stay in the open transaction until the map commits.
    map->reset();
    // Nothing has been committed so far, so the reset drops the rows of the event, the source and
    // the reminder together.
    EXPECT_FALSE(eventStore->hasRowMappingForEntity(event));
    eventStore->_updateRowMappingForEntity(event);
    eventStore->_updateRowMappingForEntity(src);
    // This commit is the state that the reset at the end goes back to. Without it the two rows
    // could not come back.
    ASSERT_TRUE(map->commit());
    eventStore->_removeIdentifierForDeletedEntity(event);
    EXPECT_FALSE(eventStore->_identifierInRowMapping(event));
    // The reminder has had no row since the first reset. A missing row in the list must not keep
    // the ones after it from being removed.
    eventStore->removeIdentifiersForDeletedRecordIDs({reminder->objectID(), sourceID});
    EXPECT_FALSE(eventStore->identifierInRowMappingForRecordIDRef(sourceID));
    // Removals belong to the open transaction just as writes do, so both committed rows are back
    // afterwards.
    map->reset();
    EXPECT_EQ(eventStore->_identifierInRowMapping(event), "U1::CAL");
    EXPECT_EQ(eventStore->identifierInRowMappingForRecordIDRef(sourceID), "SRC");
}

// A detached occurrence carries the same unique identifier as its master, here "M1". Its row goes
// under the master's object ID, so the two share one row and the occurrence's own ID finds
// nothing.
TEST_F(ZAVEventStoreTest, DetachedOccurrenceIsMappedUnderItsMaster) {
    auto calendarID = calendar(source(2, "SRC"), "CAL");
    auto masterID = KQCalendarStoreTesting::seedEvent(calendarID, {{"uniqueIdentifier", "M1"}});
    auto occurrence = get<KQCalendarEvent>(
        KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(700), {{"uniqueIdentifier", "M1"}}));
    // If the seeded event were not detached, the update would not take the path this test is
    // about.
    ASSERT_TRUE(occurrence && occurrence->isDetached());
    eventStore->_updateRowMappingForEntity(occurrence);
    EXPECT_EQ(map->identifierForRecordID(masterID), "M1::CAL");
    EXPECT_FALSE(map->identifierForRecordID(occurrence->objectID()));
    EXPECT_EQ(map->count(), 1);

    // Without a master nothing is written.
    auto orphan = KQCalendarEvent::eventWithEventStore(store);
    // Marked as detached but never tied to a master, so there is no object ID to put the row
    // under. The update logs a line and leaves the count at 1.
    orphan->setDetached(true);
    orphan->setUniqueIdentifier("O1");
    eventStore->_updateRowMappingForEntity(orphan);
    EXPECT_EQ(map->count(), 1);
    EXPECT_EQ(phoneLinesContaining("is detached, but has no master. Skipping adding to table"), 1u);
}

TEST_F(ZAVEventStoreTest, TheEnvironmentIsHeldWeaklySoTheRowMappingAnswersNothingOnceItIsGone) {
    auto calendarID = calendar(source(2, "SRC"), "CAL");
    auto event = get<KQCalendarEvent>(KQCalendarStoreTesting::seedEvent(calendarID, {{"uniqueIdentifier", "U1"}}));
    eventStore->_updateRowMappingForEntity(event);
    // The row has to exist first. Only then do the empty answers further down show the missing
    // environment and not merely a missing row.
    ASSERT_EQ(eventStore->_identifierInRowMapping(event), "U1::CAL");

    // The environment owns the controller, which owns its event store: nothing may lead back.
    std::weak_ptr<ZAVEnvironment> weak = environment;
    // Puts the controller into the environment, so that a strong reference from the controller or
    // its event store back to the environment would form a cycle and keep it alive.
    environment->setSyncController(ZAVSyncController::initWithEnvironment(environment));
    environment.reset();
    // Queued work may still hold a reference, so it runs out before the weak pointer is checked.
    runUntilIdle();
    EXPECT_TRUE(weak.expired());

    // A store that outlives its environment maps nothing and finds nothing, without failing.
    EXPECT_FALSE(eventStore->environment());
    // The map itself is still alive, held by the fixture. The event store reaches it through the
    // environment only, so it answers null.
    EXPECT_FALSE(eventStore->recordMap());
    eventStore->_updateRowMappingForEntity(event);
    eventStore->_removeIdentifierForDeletedEntity(event);
    eventStore->removeIdentifiersForDeletedRecordIDs({event->objectID()});
    EXPECT_FALSE(eventStore->_hasRowMappingForEntity(event));
    EXPECT_FALSE(eventStore->_identifierInRowMapping(event));
    EXPECT_FALSE(eventStore->identifierInRowMappingForRecordIDRef(event->objectID()));
    EXPECT_FALSE(eventStore->calendarIdentifierInRowMappingForRecordIDRef(event->objectID()));
    // Read straight from the map, the row is untouched: neither of the two removals above reached
    // it.
    EXPECT_EQ(map->identifierForRecordID(event->objectID()), "U1::CAL");
}

}  // namespace
