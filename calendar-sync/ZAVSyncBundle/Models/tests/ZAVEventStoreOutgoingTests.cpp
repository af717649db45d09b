// The event store's lifecycle, send rules, full enumeration and change sets.

#include <gtest/gtest.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVChangeSet.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMapTesting.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVEventStoreTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVChangeObserver.h"
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncWindow.h"

namespace {

// Dates in these tests are plain seconds since the reference date, so offsets are simple
// arithmetic: now() + 60 * kDay lies far outside the sync window, while now() + i * 3600 stays
// inside it for small i.
constexpr double kDay = 86400;

// Shared fixture for the tests that send data out. A test seeds rows directly through
// KQCalendarStoreTesting, then asks eventStore for a pipe and drains it into strings such as
// "ics:E0", so both content and order can be compared. The record map, which ties row IDs to the
// identifiers known on the watch, is the state that carries over from one pass to the next.
class ZAVEventStoreOutgoingTest : public ZAVEventStoreTestBase {
protected:
    static double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }

    // Seeds a one-hour event and returns its ID. A null calendar means the base fixture's
    // calendarID. The identifier and dates are set after the caller's extras, so extra serves for
    // other keys such as invitationStatus.
    KQCalendarObjectIDRef event(const std::string& uid, double start, const KQCalendarObjectIDRef& calendar = nullptr,
                                KQDictionary extra = {})
    {
        extra.set("uniqueIdentifier", uid);
        extra.set("startDate", KQDate(start));
        extra.set("endDate", KQDate(start + 3600));
        return KQCalendarStoreTesting::seedEvent(calendar ? calendar : calendarID, extra);
    }

    // Runs one change set through the event store and returns the pipe undrained; the caller has
    // to read it to the end. The arguments go inserts, updates, deletes, and the tests depend on
    // that because updates and inserts come out at different places.
    std::shared_ptr<ZAVResultsPipe> changes(KQCalendarObjectIDs inserts, KQCalendarObjectIDs updates, KQCalendarObjectIDs deletes)
    {
        auto set = ZAVChangeSet::initWithInsertsUpdatesDeletesDatabaseChangeNumber(std::move(inserts), std::move(updates),
                                                                                   std::move(deletes), nullptr, 7);
        return eventStore->wrappersForChangeSet(set);
    }

};

TEST_F(ZAVEventStoreOutgoingTest, FreshConnectionsAndSaves)
{
    const std::string client = eventStore->changeObserver()->clientName();
    EXPECT_EQ(client, std::string(ZAVChangeObserverClientNamePrefix) + watch.UUIDString());
    EXPECT_EQ(eventStore->changeObserver()->databaseController(), eventStore);
    // Taken as a baseline because the fixture may already have opened connections; only the
    // difference counts.
    const size_t opened = KQCalendarStoreTesting::connectionsOpened();
    auto store = eventStore->freshEventStore();
    EXPECT_EQ(KQCalendarStoreTesting::connectionsOpened(), opened + 1);
    EXPECT_EQ(store->changeTrackingClient()->clientName(), client);
    EXPECT_EQ(store->options(), 4u);

    // A failed save rolls the record map back and keeps what was created.
    auto calendar = KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind::Event, store);
    calendar->setSource(store->objectWithObjectIDAs<KQCalendarSource>(sourceID));
    // The second argument is false, so the calendar is saved into the connection without being
    // committed. Its object ID stays temporary until saveEventStore commits, which is what the
    // failing save below relies on.
    store->saveCalendarCommitError(calendar, false, nullptr);
    eventStore->_didCreateEntity(calendar);
    // This write sits in the record map's open transaction and serves as a probe: if the failed
    // save rolls the map back, the entry disappears.
    map->setIdentifierForRecordID(std::string("WRITTEN"), calendarID);
    // Only the next commit fails, so the second saveEventStore on the same connection can succeed
    // without any further setup.
    KQCalendarStoreTesting::failNextCommit();
    eventStore->saveEventStore(store);
    EXPECT_EQ(phoneLinesContaining("Error saving Datebook database: "), 1u);
    EXPECT_FALSE(map->identifierForRecordID(calendarID));
    // The created calendar has to stay queued after a failure. Its permanent ID does not exist
    // yet, and the retry needs the queue entry to write the mapping once it does.
    ASSERT_EQ(eventStore->createdEntities().size(), 1u);
    EXPECT_TRUE(calendar->objectID()->isTemporary());

    eventStore->saveEventStore(store);
    EXPECT_EQ(phoneLinesContaining("Database changes saved successfully"), 1u);
    EXPECT_TRUE(eventStore->createdEntities().empty());
    EXPECT_EQ(map->identifierForRecordID(calendar->objectID()), calendar->calendarIdentifier());
    map->reset();  // committed: a reset keeps it
    EXPECT_EQ(map->identifierForRecordID(calendar->objectID()), calendar->calendarIdentifier());
    EXPECT_GE(phoneLinesContaining("#perf"), 4u);

    // An entity queued but never committed waits for a later save.
    auto pending = KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind::Event, store);
    // This calendar is queued but was never handed to saveCalendarCommitError, so the commit gives
    // it no permanent ID and it cannot be mapped yet.
    eventStore->_didCreateEntity(pending);
    eventStore->saveEventStore(store);
    EXPECT_EQ(eventStore->createdEntities().size(), 1u);

    // A record map whose commit fails is rolled back, and the save says so.
    ASSERT_EQ(ZAVRecordMapTesting::execute(*map, "COMMIT"), SQLITE_OK);
    eventStore->saveEventStore(store);
    EXPECT_EQ(phoneLinesContaining("Error committing record map: "), 1u);
    // Shows that the failed commit was followed by a new transaction. Without one, SQLite would
    // commit this write on its own and the reset could not undo it.
    map->setIdentifierForRecordID(std::string("AFTER"), calendarID);
    map->reset();
    EXPECT_FALSE(map->identifierForRecordID(calendarID));  // a transaction is open again
}

TEST_F(ZAVEventStoreOutgoingTest, OncePerCalendarPerPassAndTheDefaultLocalCalendarNeverADefault)
{
    auto masterID = KQCalendarStoreTesting::seedSeries(calendarID, KQDate(now()), 3600,
                                                       KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Daily, 1, 5),
                                                       {{"uniqueIdentifier", "S"}});
    // A changed second occurrence of the five-day series. It is a row of its own but belongs to
    // the same series as masterID.
    auto detachedID = KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(now() + kDay), {});
    auto phantomID = event("P", now(), nullptr, {{"isPhantom", true}});
    auto reminderID = KQCalendarStoreTesting::seedReminder(calendarID, {});
    auto store = open();
    auto get = [&](const KQCalendarObjectIDRef& id) { return store->objectWithObjectIDAs<KQCalendarItem>(id); };

    eventStore->startMappingEntities();
    // The detached occurrence is asked about first and claims the series for this pass, so the
    // master is refused next. Reminders are not held to this rule: the same one passes twice.
    EXPECT_TRUE(eventStore->shouldSendEntity(get(detachedID)));
    EXPECT_FALSE(eventStore->shouldSendEntity(get(masterID)));  // the same series
    EXPECT_FALSE(eventStore->shouldSendEntity(get(phantomID)));
    EXPECT_TRUE(eventStore->shouldSendEntity(get(reminderID)));
    EXPECT_TRUE(eventStore->shouldSendEntity(get(reminderID)));
    eventStore->endMappingEntities();
    // Outside a mapping pass nothing is remembered, so the master passes repeatedly. The phantom
    // is still refused, since that rule does not depend on a pass.
    EXPECT_TRUE(eventStore->shouldSendEntity(get(masterID)));
    EXPECT_TRUE(eventStore->shouldSendEntity(get(masterID)));
    EXPECT_FALSE(eventStore->shouldSendEntity(get(phantomID)));

    KQCalendarStoreTesting::setDefaultCalendars(local.defaultLocalCalendar, calendarID);  // events, reminders
    auto fresh = open();
    // The pair comes back as task calendar, then event calendar, the reverse of the argument order
    // of setDefaultCalendars.
    auto [task, eventCalendar] = eventStore->_getDefaultTaskCalendarDefaultEventCalendarStore(fresh);
    EXPECT_TRUE(task->objectID()->isEqual(*calendarID));
    EXPECT_EQ(eventCalendar, nullptr);  // the default local calendar is never a default on the watch
    EXPECT_EQ(eventStore->wrapperForCalEntity(fresh->objectWithObjectIDAs<KQCalendar>(local.defaultLocalCalendar)), nullptr);
}

TEST_F(ZAVEventStoreOutgoingTest, FullEnumerationOrderFiltersAndConnectionRenewal)
{
    auto birthdaySource = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "BDAY"}, {"sourceType", 5}});
    auto birthdays = KQCalendarStoreTesting::seedCalendar(birthdaySource, {{"calendarIdentifier", "BCAL"}});
    KQCalendarStoreTesting::setDefaultCalendars(calendarID, calendarID);
    for (int i = 0; i < 60; ++i)
        event("E" + std::to_string(i), now() + i * 3600);
    // Sixty days back is before the window's start, so this event must be missing from both passes
    // below.
    event("OLD", now() - 60 * kDay);
    event("BIRTHDAY", now() + 3600, birthdays);
    KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "R"}});
    KQCalendarStoreTesting::seedReminder(local.defaultLocalCalendar, {{"uniqueIdentifier", "LOCAL-R"}});
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, environment->tinyStore());

    const size_t opened = KQCalendarStoreTesting::connectionsOpened();
    eventStore->startMappingEntities();
    auto first = drain(eventStore->allItemsWithEventFilterTaskWindow(ZAVEventFilter::Sendable, window));
    eventStore->endMappingEntities();
    // B, C, and C renewed before items 50 (events and reminders counted together).
    EXPECT_EQ(KQCalendarStoreTesting::connectionsOpened() - opened, 3u);
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(first[0], "source:" + *open()->localSource()->sourceIdentifier());
    EXPECT_EQ(first[1], "source:SRC");
    // One calendar is the default for both kinds, so it carries both marks. The birthday calendar
    // and the default local calendar are not sent, which is why the total below allows for one
    // calendar only.
    EXPECT_EQ(first[2], "calendar:CAL+task+event");
    // Two sources, one calendar, sixty events and two reminders make 65 results.
    EXPECT_EQ(first.size(), 2u + 1u + 60u + 2u);
    EXPECT_EQ(first[3], "ics:E0");
    EXPECT_EQ(first.back(), "ics:LOCAL-R");  // items of the default local calendar pass
    EXPECT_EQ(std::count(first.begin(), first.end(), "ics:BIRTHDAY"), 0);
    EXPECT_EQ(std::count(first.begin(), first.end(), "ics:OLD"), 0);

    // Unmapped: only what the watch does not have, and the calendar rule is not applied to items.
    auto newOne = event("NEW", now() + 7200);
    eventStore->startMappingEntities();
    auto second = drain(eventStore->allItemsWithEventFilterTaskWindow(ZAVEventFilter::Unmapped, window));
    eventStore->endMappingEntities();
    std::vector<std::string> items;
    for (auto& n : second)
        if (n.starts_with("ics:"))
            items.push_back(n);
    EXPECT_EQ(items, (std::vector<std::string>{"ics:BIRTHDAY", "ics:NEW"}));
    // The Unmapped pass records what it sends, so a further pass would not offer NEW again.
    EXPECT_TRUE(map->identifierForRecordID(newOne));
}

TEST_F(ZAVEventStoreOutgoingTest, ASourceWithoutAPersistentIdentifierKeepsOnePlaceholderForTheStoresLife)
{
    // The store gives every saved source an identifier; one not saved yet may have none.
    auto store = open();
    auto nameless = [&] {
        auto source = KQCalendarSource::sourceWithEventStore(store);
        source->setSourceType(KQCalendarSourceType::CalDAV);
        source->setSourceIdentifier(std::nullopt);
        return source;
    };
    // Neither source has an identifier or a saved row, so the placeholder has to be tied to the
    // object itself: stable for the same source, different between the two.
    auto first = nameless(), second = nameless();
    const std::string placeholder = eventStore->wrapperForSource(first)->objectIdentifier();
    EXPECT_TRUE(placeholder.starts_with("GARBAGE:")) << placeholder;
    EXPECT_EQ(eventStore->wrapperForSource(first)->objectIdentifier(), placeholder);
    const std::string other = eventStore->wrapperForSource(second)->objectIdentifier();
    EXPECT_TRUE(other.starts_with("GARBAGE:")) << other;
    EXPECT_NE(other, placeholder);
    EXPECT_EQ(eventStore->wrapperForSource(store->objectWithObjectIDAs<KQCalendarSource>(sourceID))->objectIdentifier(), "SRC");
}

TEST_F(ZAVEventStoreOutgoingTest, OneEnumerationAtATimeAndEveryRowMappedWhenThePipeEndsEarly)
{
    for (int i = 0; i < 45; ++i)
        event("E" + std::to_string(i), now() + i * 60);
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, environment->tinyStore());
    auto firstPipe = eventStore->allItemsWithEventFilterTaskWindow(ZAVEventFilter::Sendable, window);
    std::shared_ptr<ZAVResultsPipe> secondPipe;
    // Runs on another queue because the call does not return until the first enumeration is over.
    // The lambda captures locals by reference, so runUntilIdle below has to finish it before the
    // test leaves this scope.
    KQQueue::global()->async([&] { secondPipe = eventStore->allItemsWithEventFilterTaskWindow(ZAVEventFilter::Sendable, window); });
    // Waiting for a batch makes sure the first enumeration is really under way before its pipe is
    // terminated.
    ASSERT_TRUE(firstPipe->waitForBatch());
    firstPipe->terminate();  // the consumer stops early
    runUntilIdle();
    EXPECT_EQ(phoneLinesContaining("allItemsWithEventFilter: guardian tripped."), 1u);
    ASSERT_NE(secondPipe, nullptr);  // started only once the first had finished
    // The second pass is complete despite the early end of the first: two sources, one calendar
    // and 45 events.
    EXPECT_EQ(drain(secondPipe).size(), 2u + 1u + 45u);
    auto store = open();
    for (auto& id : store->masterEventObjectIDs())
        EXPECT_TRUE(map->identifierForRecordID(id)) << id->stringRepresentation();
}

TEST_F(ZAVEventStoreOutgoingTest, ChangeSetFlagsStagesRemapsAndInvitations)
{
    // Truncated or empty: flagged and never filled.
    auto set = ZAVChangeSet::init();
    bool completed = false;
    // Even a pipe with nothing in it must carry the change set's completion, so that whoever
    // finishes the pipe can still report the change set as handled.
    set->setCompletion([&] { completed = true; });
    auto empty = eventStore->wrappersForChangeSet(set);
    EXPECT_TRUE(empty->isEffectivelyEmpty());
    empty->completion()();
    EXPECT_TRUE(completed);
    // The set now has an insert, so it is the truncated flag and not emptiness that decides the
    // result.
    set->setInserts({calendarID});
    set->setTruncated(true);
    EXPECT_TRUE(eventStore->wrappersForChangeSet(set)->isTruncated());
    EXPECT_NE(ZAVChangeSet::init()->description().find("empty changeset"), std::string::npos);

    auto otherCalendar = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "CAL2"}});
    KQCalendarStoreTesting::setDefaultCalendars(otherCalendar, otherCalendar);
    auto moved = event("MOVED", now() + 3600, otherCalendar);
    // Item identifiers in the map have the form uid::calendar. The row now lives in CAL2, so the
    // stored MOVED::CAL no longer matches and a remap to MOVED::CAL2 is detected.
    map->setIdentifierForRecordID(std::string("MOVED::CAL"), moved);  // the watch knows it in CAL
    map->setIdentifierForRecordID(std::string("OLDCAL"), calendarID);  // remapped calendar
    auto far = event("FAR", now() + 60 * kDay);  // never sent, outside the delta window
    // Just as far away as FAR, but the invitation status lets it through the window check.
    auto invitation = event("INVITE", now() + 60 * kDay, nullptr, {{"invitationStatus", 1}});
    // No row 999 was seeded, as after a real deletion. The map entry is the only source for the
    // identifier, and the deletion is sent as GONE, without the calendar part. The reminder below
    // has no entry, so it yields just a log line.
    auto gone = KQCalendarObjectID::objectIDWithEntityTypeRowID(KQCalendarEntityType::Event, 999);
    map->setIdentifierForRecordID(std::string("GONE::CAL"), gone);
    auto lost = KQCalendarObjectID::objectIDWithEntityTypeRowID(KQCalendarEntityType::Reminder, 998);

    auto pipe = changes({invitation}, {calendarID, moved, far}, {gone, lost});
    // Stages come out in a fixed order: calendars, deletions, updated items, then the invitation.
    // CAL2 is not in the change set but is added because it is the default for both kinds.
    EXPECT_EQ(drain(pipe), (std::vector<std::string>{"calendar:CAL", "calendar:CAL2+task+event", "deletion:GONE", "ics:MOVED",
                                                     "ics:INVITE"}));
    EXPECT_EQ(phoneLinesContaining("CalendarID remap detected: OLDCAL => CAL"), 1u);
    EXPECT_EQ(phoneLinesContaining("Default reminder and event calendar are the same."), 1u);
    EXPECT_EQ(phoneLinesContaining("CalendarItem remap detected: MOVED::CAL => MOVED::CAL2"), 1u);
    EXPECT_EQ(phoneLinesContaining("Decided not to send " + far->stringRepresentation()), 1u);
    EXPECT_EQ(phoneLinesContaining("Could not create deletion wrapper for recordID: " + lost->stringRepresentation()), 1u);
}

// Records each calendar object's default marks as it is supplied: a full batch
// is handed to the session at once, so a mark set after the supply may never reach it.
class MarkRecordingPipe : public ZAVResultsPipe {
public:
    static std::shared_ptr<MarkRecordingPipe> make() { return std::shared_ptr<MarkRecordingPipe>(new MarkRecordingPipe); }
    // Does not forward to the base class, so nothing is queued and no consumer is needed. Results
    // other than calendars are ignored.
    void supplyOneResult(const KQValue& result) override
    {
        if (auto calendar = kq::as<ZAVCalendarWrapper>(result.objectValue()))
            marks.push_back(calendar->objectIdentifier() + (calendar->isDefaultTaskCalendar ? "+task" : "")
                            + (calendar->isDefaultEventCalendar ? "+event" : ""));
    }
    // One entry per supplied calendar, in order of supply, with the marks as they stood at that
    // moment.
    std::vector<std::string> marks;
};

TEST_F(ZAVEventStoreOutgoingTest, DefaultCalendarsOutsideTheChangeSetAreMarkedBeforeTheyAreSupplied)
{
    auto tasks = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "TASKS"}});
    auto events = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "EVENTS"}});
    KQCalendarStoreTesting::setDefaultCalendars(events, tasks);
    auto set = ZAVChangeSet::initWithInsertsUpdatesDeletesDatabaseChangeNumber({}, {calendarID}, {}, nullptr, 7);
    auto pipe = MarkRecordingPipe::make();
    // Calls the calendar stage directly, without the stages for deletions and items, so the
    // recording pipe sees calendars alone.
    eventStore->calendarWrappersForChangeSetPipeStore(*set, *pipe, open());
    // CAL comes from the change set and is no default, so it has no mark. The two defaults follow,
    // the task calendar before the event calendar, each already marked.
    EXPECT_EQ(pipe->marks, (std::vector<std::string>{"CAL", "TASKS+task", "EVENTS+event"}));
}

TEST_F(ZAVEventStoreOutgoingTest, ChangeSetObjectsCarryTheirOldIdentifiersAndInvitees)
{
    auto otherCalendar = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "CAL2"}});
    auto moved = event("MOVED", now() + 3600, otherCalendar);
    map->setIdentifierForRecordID(std::string("MOVED::CAL"), moved);
    auto bare = event("BARE", now() + 3600);
    // An identifier with no "::" has no calendar part, so no old and new pair can be derived from
    // it, unlike MOVED::CAL above.
    map->setIdentifierForRecordID(std::string("BARE"), bare);
    auto invitation = event("INVITE", now() + 60 * kDay, nullptr, {{"invitationStatus", 1}});
    auto newCalendar = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "NEWCAL"}});

    auto pipe = changes({invitation, newCalendar}, {moved, bare}, {});
    std::vector<std::shared_ptr<KQObject>> objects;
    // A null batch marks the end of the pipe and ends the loop.
    while (auto batch = pipe->waitForBatch())
        for (const auto& value : *batch)
            objects.push_back(value.objectValue());
    // Asserted, not just expected, because the fixed indexes below depend on it: the new calendar,
    // the two updates in their given order, then the invitation.
    ASSERT_EQ(objects.size(), 4u);
    auto calendar = kq::as<ZAVCalendarWrapper>(objects[0]);
    ASSERT_NE(calendar, nullptr);
    EXPECT_FALSE(calendar->oldCalendarIdentifier);  // nothing stored: a remap to nil
    auto movedObject = kq::as<ZAVICSWrapper>(objects[1]);
    // The move changed the calendar and not the uid, so the old and new identifiers are both
    // MOVED.
    EXPECT_EQ(movedObject->oldIdentifier, "MOVED");
    EXPECT_EQ(movedObject->nuevoIdentifier, "MOVED");
    auto bareObject = kq::as<ZAVICSWrapper>(objects[2]);
    EXPECT_FALSE(bareObject->oldIdentifier);
    EXPECT_FALSE(bareObject->nuevoIdentifier);
    auto invited = kq::as<ZAVICSWrapper>(objects[3]);
    EXPECT_EQ(invited->invitationStatusForIdentifier("INVITE"), 1u);
    // Sending the invitation also records its full uid::calendar identifier, although the event
    // lies outside the window.
    EXPECT_EQ(map->identifierForRecordID(invitation), "INVITE::CAL");
}

}  // namespace
