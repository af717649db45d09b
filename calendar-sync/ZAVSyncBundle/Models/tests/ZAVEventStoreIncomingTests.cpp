// What the watch sends back: sources, calendars, deletions, the reset, ICS
// objects, answers and completions.

#include <gtest/gtest.h>

#include <algorithm>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMapTesting.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncChangeConverters.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVEventStoreTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncWindow.h"
#include "calendar-sync/ZAVSyncBundle/ZAVChangeObserver.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"

namespace {

constexpr double kStart = 800000000;  // seconds since 2001, a whole hour
// The same numbers serve as the status seeded on an attendee and as the answer the watch sends, so
// the tests can compare the two directly.
constexpr int64_t kPending = 1, kAccepted = 2, kDeclined = 3;

// Adds a second calendar, OTHER, beside the base fixture's CAL, so that a test can put an item
// where the watch's object does not say it is. The helpers seed events and build wrappers, and
// apply sends a batch through the update and the save. Results are then mostly read back on a
// newly opened store, which shows what was really committed.
class ZAVEventStoreIncomingTest : public ZAVEventStoreTestBase {
protected:
    void SetUp() override
    {
        // The base must run first, because it provides the sourceID used on the next line.
        ZAVEventStoreTestBase::SetUp();
        otherID = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "OTHER"}, {"title", "Home"}});
    }

    // isCurrentUser marks this attendee as the self attendee, whose status an answer to a single
    // event changes. Without such an attendee the answer is ignored.
    static KQCalendarParticipant self(int64_t status)
    {
        KQCalendarParticipant p;
        p.emailAddress = "me@example.com";
        p.URL = "mailto:me@example.com";
        p.participantStatus = status;
        p.isCurrentUser = true;
        return p;
    }
    // The invitation status starts at 1 so that a test can see an answer clear it to 0. With
    // withSelf false the event has no attendees at all.
    KQCalendarObjectIDRef invite(const std::string& uid, const KQCalendarObjectIDRef& calendar, int64_t status,
                                 bool withSelf = true)
    {
        return KQCalendarStoreTesting::seedEventConfigured(calendar, [&](KQCalendarEvent& e) {
            e.setUniqueIdentifier(uid);
            e.setStartDate(KQDate(kStart));
            e.setEndDate(KQDate(kStart + 3600));
            e.setInvitationStatus(1);
            if (withSelf) e.setAttendees({self(status)});
        });
    }
    KQCalendarObjectIDRef series(const std::string& uid, int64_t status, bool withSelf = true)
    {
        return seriesIn(calendarID, uid, status, withSelf);
    }
    // A series is seeded from a property dictionary and not from a configured event, so the
    // attendee has to go in as its dictionary form inside an array.
    KQCalendarObjectIDRef seriesIn(const KQCalendarObjectIDRef& calendar, const std::string& uid, int64_t status,
                                   bool withSelf = true)
    {
        KQDictionary properties{{"uniqueIdentifier", uid}};
        if (withSelf) properties.set("attendees", KQArray{KQValue(self(status).dictionaryValue())});
        return KQCalendarStoreTesting::seedSeries(
            calendar, KQDate(kStart), 3600, KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Daily, 1, 5),
            properties);
    }
    // Builds the key that names one occurrence: the master's identifier, "/RID=" and the
    // occurrence's original start in whole seconds. For "S" on the second day, 800000000 + 86400,
    // it gives "S/RID=800086400". The cast drops fractions, so the text has no decimal point.
    static std::string occurrenceKey(const std::string& master, double when)
    {
        return master + "/RID=" + std::to_string(static_cast<long long>(when));
    }

    // An object without ICS data: the watch's answers for these identifiers.
    static std::shared_ptr<ZAVICSWrapper> answers(const std::string& calendar,
                                                  const std::vector<std::pair<std::string, int64_t>>& statuses,
                                                  ZAVWireItemKind kind = ZAVWireItemKind::Event)
    {
        auto w = ZAVICSWrapper::init();
        // The flag is always false here, so this helper cannot name the default local calendar. A
        // test that needs it replaces calendarIdentifier afterwards.
        w->calendarIdentifier = ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(calendar, false);
        for (const auto& [id, status] : statuses) {
            // Each identifier needs its kind as well as its status: an item whose kind is neither
            // event nor reminder is skipped by the update.
            w->settablePropertiesForCalendarItemIdentifier(id)->entityType = static_cast<uint64_t>(kind);
            w->setAttendeeStatusForIdentifier(status, id);
        }
        return w;
    }
    // Plays the caller's part for one batch: update, then save, both on the same store. The save
    // matters because some changes, such as an answer of pending, are set by the update without
    // being committed.
    void apply(const std::vector<std::shared_ptr<ZAVICSWrapper>>& wrappers, bool reset = false)
    {
        auto store = open();
        eventStore->updateICSStoreResetSync(wrappers, store, reset);
        eventStore->saveEventStore(store);
    }
    // Opens a connection for this one lookup, so it shows committed data and not what another open
    // store still has pending. That connection is released on return, so callers just read plain
    // properties from the event.
    std::shared_ptr<KQCalendarEvent> eventNamed(const std::string& uid)
    {
        return open()->eventWithIdentifier(uid);
    }

    // Object ID of the calendar OTHER, set in SetUp.
    KQCalendarObjectIDRef otherID;
};

// ---------------------------------------------------------------------------
// Sources and calendars

TEST_F(ZAVEventStoreIncomingTest, SourcesCreateUpdateAndTheLocalStoreWithoutALocalSource)
{
    auto store = open();
    // An unchanged source saves nothing.
    const size_t entries = KQCalendarStoreTesting::changeLogEntryCount();
    eventStore->updateSourceStore(ZAVSourceWrapper::initWithSource(store->sourceWithIdentifier("SRC")), store);
    // A commit adds to the change log, so an equal count shows that the update compared the source
    // first and found nothing to write.
    EXPECT_EQ(KQCalendarStoreTesting::changeLogEntryCount(), entries);
    EXPECT_EQ(phoneLinesContaining("saved successfully"), 0u);

    // A new account source is created and queued for the record map.
    auto attributes = ZAVSourceAttributes::init();
    attributes->setAccountPersistentID(std::string("NEW"));
    attributes->setName(std::string("Other account"));
    attributes->setType(2);
    eventStore->updateSourceStore(ZAVSourceWrapper::initWithAttributes(attributes), store);
    // Read on a new connection without a call to saveEventStore, so updateSourceStore must have
    // committed the new source by itself.
    auto created = open()->sourceWithIdentifier("NEW");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->title(), "Other account");
    EXPECT_EQ(phoneLinesContaining("New source (NEW) saved successfully."), 1u);

    // The local store is never created: here the store has no local source.
    KQErrorRef error;
    auto fresh = open();
    ASSERT_TRUE(fresh->removeSourceCommitError(fresh->sourceWithIdentifier("NEW"), true, &error));
    auto localAttributes = ZAVSourceAttributes::init();
    localAttributes->setIsLocalStore(true);
    // The seeded local source cannot be removed: ask for a store where the lookup finds none.
    const size_t sources = open()->sources().size();
    eventStore->updateSourceStore(ZAVSourceWrapper::initWithAttributes(localAttributes), open());
    // Compared with the count taken just before, so a local source created by the update would
    // show up as one more.
    EXPECT_EQ(open()->sources().size(), sources);
}

TEST_F(ZAVEventStoreIncomingTest, CalendarsByTypeWithSourceFallbackAndWithoutAttributes)
{
    // types works as a set of bits: 1, 2 and 3 arrive unchanged in allowedEntityTypes, while 0 and
    // 4 contain neither of the two low bits and create no calendar. A source identifier that the
    // store does not know is no reason to refuse: the calendar is then made in the local source.
    struct Case {
        int32_t types;
        const char* source;
        bool created;
        uint32_t allowed;
    };
    const Case cases[] = {
        {1, "SRC", true, 1}, {2, "SRC", true, 2}, {3, "SRC", true, 3}, {0, "SRC", false, 0}, {4, "SRC", false, 0},
        {1, "MISSING", true, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types);
        // A new identifier for each row, NEWCAL0, NEWCAL1 and so on, keeps a calendar created by
        // an earlier row from answering a later lookup.
        const std::string id = "NEWCAL" + std::to_string(n++);
        auto attributes = ZAVCalendarAttributes::init();
        attributes->setSupportedEntityTypes(c.types);
        attributes->setTitle(std::string("T"));
        attributes->setUUID(id);
        auto wrapper = ZAVCalendarWrapper::initWithSourceIdentifierAttributesCalendarIdentifier(
            ZAVSourceID::initWithPersistentIDIsLocalStore(std::string(c.source), false), attributes, id);
        eventStore->updateCalendarStore(wrapper, open());
        // Kept in a variable so that the connection outlives the calendar read from it, whose
        // source is followed below.
        auto reader = open();
        auto calendar = reader->calendarWithIdentifier(id);
        ASSERT_EQ(bool(calendar), c.created);
        if (!calendar) continue;
        EXPECT_EQ(calendar->allowedEntityTypes(), c.allowed);
        EXPECT_EQ(calendar->source()->sourceIdentifier(), std::string(c.source) == "SRC"
                                                              ? std::optional<std::string>("SRC")
                                                              : reader->localSource()->sourceIdentifier());
    }
    // Without attributes: nothing for an unknown calendar, nothing changed for a known one.
    const size_t entries = KQCalendarStoreTesting::changeLogEntryCount();
    for (const char* id : {"UNKNOWN", "CAL"})
        eventStore->updateCalendarStore(ZAVCalendarWrapper::initWithSourceIdentifierAttributesCalendarIdentifier(
                                            ZAVSourceID::initWithPersistentIDIsLocalStore(std::string("SRC"), false),
                                            nullptr, std::string(id)),
                                        open());
    // Equal counts cover both calls: UNKNOWN was not created, and CAL was not written although it
    // exists.
    EXPECT_EQ(KQCalendarStoreTesting::changeLogEntryCount(), entries);
    EXPECT_EQ(phoneLinesContaining("Asked to set a nonexistent calendar as the default. Ignoring."), 1u);

    // A changed title is copied and saved.
    auto changed = ZAVCalendarAttributes::initWithCalendar(open()->calendarWithIdentifier("CAL"));
    // The attributes were filled from the stored calendar, so the title is the one value that
    // differs and the update has exactly one thing to copy.
    changed->setTitle(std::string("Renamed"));
    eventStore->updateCalendarStore(
        ZAVCalendarWrapper::initWithSourceIdentifierAttributesCalendarIdentifier(
            ZAVSourceID::initWithPersistentIDIsLocalStore(std::string("SRC"), false), changed, std::string("CAL")),
        open());
    EXPECT_EQ(open()->calendarWithIdentifier("CAL")->title(), "Renamed");
}

// ---------------------------------------------------------------------------
// Deletions and the reset

TEST_F(ZAVEventStoreIncomingTest, DeletionsByTypeSpanAndCalendar)
{
    KQCalendarStoreTesting::seedEvent(calendarID, {{"uniqueIdentifier", "SINGLE"}, {"startDate", KQDate(kStart)},
                                                   {"endDate", KQDate(kStart + 60)}});
    series("SERIES", kPending);
    KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "TASK"}});
    // Two events share one identifier: neither is deleted.
    KQCalendarStoreTesting::seedEvent(calendarID, {{"uniqueIdentifier", "TWICE"}, {"startDate", KQDate(kStart)}});
    KQCalendarStoreTesting::seedEvent(otherID, {{"uniqueIdentifier", "TWICE"}, {"startDate", KQDate(kStart)}});
    // Sends one deletion as the watch would and lets queued work finish, so that the checks after
    // it read the final state. Each call gets its own store.
    auto del = [&](const char* id, std::optional<std::string> calendar, ZAVDeletionType type) {
        eventStore->deleteItemStore(
            ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType(std::string(id), calendar, static_cast<int32_t>(type)),
            open());
        runUntilIdle();
    };
    del("TASK", std::nullopt, ZAVDeletionType::Reminder);  // a reminder needs its calendar
    // The lookup goes through calendarItemWithIdentifier, which finds reminders as well as events,
    // so a wrongly deleted reminder would be noticed.
    EXPECT_TRUE(open()->calendarItemWithIdentifier("TASK"));
    del("TASK", std::string("CAL"), ZAVDeletionType::Event);  // 4 is an event, not a reminder
    EXPECT_TRUE(open()->calendarItemWithIdentifier("TASK"));
    del("TASK", std::string("CAL"), ZAVDeletionType::Reminder);
    EXPECT_FALSE(open()->calendarItemWithIdentifier("TASK"));

    del("TWICE", std::string("NOPE"), ZAVDeletionType::Event);  // unknown calendar: every calendar searched
    // An empty calendar list means no restriction, so both copies are counted, the one in CAL and
    // the one in OTHER.
    EXPECT_EQ(open()->calendarItemsWithUniqueIdentifierInCalendars("TWICE", {}).size(), 2u);
    // Two matches are reported in the same words as none. The log line alone does not tell which
    // of the two happened.
    EXPECT_EQ(phoneLinesContaining("No event exists for TWICE"), 1u);
    EXPECT_EQ(phoneLinesContaining("from any calendar, old mapping didn't send calendar"), 1u);

    del("SINGLE", std::string("CAL"), ZAVDeletionType::Event);
    EXPECT_FALSE(open()->calendarItemWithIdentifier("SINGLE"));
    // A series goes with span 1 from its first occurrence: all of it.
    del("SERIES", std::string("CAL"), ZAVDeletionType::Event);
    EXPECT_FALSE(open()->calendarItemWithIdentifier("SERIES"));

    // Calendars and sources are deleted last because the cases above still need both calendars and
    // their source. The identifier itself names the container here, so no calendar is given.
    del("OTHER", std::nullopt, ZAVDeletionType::Calendar);
    EXPECT_FALSE(open()->calendarWithIdentifier("OTHER"));
    del("SRC", std::nullopt, ZAVDeletionType::Source);
    EXPECT_FALSE(open()->sourceWithIdentifier("SRC"));
    // The source is already gone, so the second request only writes its line.
    del("SRC", std::nullopt, ZAVDeletionType::Source);
    EXPECT_EQ(phoneLinesContaining("Cannot delete source; no source exists for SRC"), 1u);
}

TEST_F(ZAVEventStoreIncomingTest, RemoveAllItemsEmptiesThisSideAndKeepsTheDefaultLocalCalendar)
{
    // An event and a reminder in the default local calendar: the calendar has to stay, but both
    // kinds of content have to go.
    KQCalendarStoreTesting::seedEvent(local.defaultLocalCalendar, {{"uniqueIdentifier", "L"}, {"startDate", KQDate(kStart)}});
    KQCalendarStoreTesting::seedReminder(local.defaultLocalCalendar, {{"uniqueIdentifier", "LT"}});
    series("S", kPending);
    auto store = open();
    auto calendar = store->calendarWithIdentifier("CAL");
    // Gives the record map something to lose. The mapping has to be committed before the removal,
    // or the check at the end would pass without any purge.
    eventStore->_updateRowMappingForEntity(calendar);
    ASSERT_TRUE(map->commit());

    eventStore->removeAllItems();
    runUntilIdle();
    auto after = open();
    EXPECT_TRUE(after->deletableCalendars().empty());
    EXPECT_TRUE(after->deletableSources().empty());
    ASSERT_TRUE(after->defaultLocalCalendar());
    EXPECT_TRUE(after->calendarItemsInCalendar(after->defaultLocalCalendar()).empty());
    // The two calendars are CAL and OTHER and the one source is SRC. The default local calendar is
    // emptied but not counted.
    EXPECT_EQ(phoneLinesContaining("Removing all items: 2 calendars and 1 sources"), 1u);
    ASSERT_TRUE(map->commit());
    // The calendar was fetched before the removal and its store is still open, so its object ID
    // can still be used as the key to the old record.
    EXPECT_FALSE(ZAVRecordMapTesting::record(*map, calendar->objectID())) << "purged at the next commit";
}

// ---------------------------------------------------------------------------
// Answers and completions

TEST_F(ZAVEventStoreIncomingTest, AnswersOnSingleEvents)
{
    // Each row seeds one event with the status before, sends one answer and checks the result
    // twice: how many commits the update made by itself, and what is stored after the caller's
    // save. The invitation status starts at 1 and falls to 0 only for a new accepted or declined
    // answer on an event with a self attendee.
    struct Case {
        const char* name;
        int64_t before, answer;
        bool withSelf;
        int64_t status;              // afterwards, as committed
        uint64_t invitationStatus;   // afterwards, as committed
    };
    const Case cases[] = {
        {"same", kAccepted, kAccepted, true, kAccepted, 1},
        {"pending is set but not saved here", kAccepted, kPending, true, kPending, 1},
        {"accepted clears the invitation and saves", kPending, kAccepted, true, kAccepted, 0},
        {"declined", kPending, kDeclined, true, kDeclined, 0},
        {"no self attendee", 0, kDeclined, false, 0, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string uid = "E" + std::to_string(n++);
        invite(uid, calendarID, c.before, c.withSelf);
        const size_t entries = KQCalendarStoreTesting::changeLogEntryCount();
        auto store = open();
        eventStore->updateICSStoreResetSync({answers("CAL", {{uid, c.answer}})}, store, false);
        const size_t afterApply = KQCalendarStoreTesting::changeLogEntryCount();
        // The update commits by itself when the answer is new, is not pending and there is a self
        // attendee. Pending to declined adds one entry; accepted to pending adds none and waits
        // for the save below; accepted to accepted adds none because nothing changed.
        EXPECT_EQ(afterApply - entries, c.before != c.answer && c.answer != kPending && c.withSelf ? 1u : 0u);
        eventStore->saveEventStore(store);  // the caller's save commits the pending status
        auto event = eventNamed(uid);
        EXPECT_EQ(event->participationStatus(), c.status);
        EXPECT_EQ(event->invitationStatus(), c.invitationStatus);
    }
    // An event found in another calendar than the object's is left alone.
    invite("ELSEWHERE", otherID, kPending);
    apply({answers("CAL", {{"ELSEWHERE", kAccepted}})});
    // The object names CAL and the event lives in OTHER. A matching identifier is not enough; the
    // calendar has to match too.
    EXPECT_EQ(eventNamed("ELSEWHERE")->participationStatus(), kPending);
    EXPECT_EQ(phoneLinesContaining("Found event with identifer ELSEWHERE but in the wrong calendar."), 1u);
}

TEST_F(ZAVEventStoreIncomingTest, AnswersOnASeriesAndItsOccurrences)
{
    auto masterID = series("S", kPending);
    const double secondDay = kStart + 86400, thirdDay = kStart + 2 * 86400;
    // The third day already has a detached occurrence, so its answer must go to that one. The
    // second day has none and must first be split off from the series. The title shows later which
    // occurrence was reused.
    KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(thirdDay), {{"title", "moved"}});
    // One wrapper carries three answers: the plain "S" is for the master, S/RID=800086400 for the
    // second day and S/RID=800172800 for the third.
    apply({answers("CAL", {{"S", kAccepted}, {occurrenceKey("S", secondDay), kDeclined},
                           {occurrenceKey("S", thirdDay), kDeclined}})});

    auto store = open();
    auto master = store->eventWithIdentifier("S");
    EXPECT_EQ(master->participationStatus(), kAccepted);
    EXPECT_EQ(master->invitationStatus(), 0u);
    auto detached = store->detachedOccurrencesOfEvent(master);
    // Two and not three: a second detached event for the third day would mean that the existing
    // one was overlooked.
    ASSERT_EQ(detached.size(), 2u) << "the second day detached, the third reused";
    for (const auto& occurrence : detached)
        EXPECT_EQ(occurrence->participationStatus(), kDeclined);
    // Index 1 relies on the occurrences coming back in date order. The title is still "moved", so
    // the answer changed the status and did not replace the event.
    EXPECT_EQ(detached[1]->title(), "moved");
    EXPECT_EQ(phoneLinesContaining("Using existing detached event"), 1u);
    EXPECT_EQ(phoneLinesContaining("Grabbing recurrence to use for detached event"), 1u);

    // A master named by its own identifier alone takes the plain update.
    apply({answers("CAL", {{"S", kDeclined}})});
    // With no occurrence key in the wrapper the series path is not needed, and the later answer
    // replaces the accepted status from above.
    EXPECT_EQ(eventNamed("S")->participationStatus(), kDeclined);
}

TEST_F(ZAVEventStoreIncomingTest, ASeriesWithoutASelfAttendeeStillTakesTheAnswers)
{
    // Unlike a single event, the series update does not look for the self attendee.
    series("BARE", 0, false);
    const double secondDay = kStart + 86400;
    apply({answers("CAL", {{"BARE", kAccepted}, {occurrenceKey("BARE", secondDay), kDeclined}})});
    auto store = open();
    auto master = store->eventWithIdentifier("BARE");
    // The status is set although no attendee was seeded to hold it. On a single event without a
    // self attendee the same answer is ignored.
    EXPECT_EQ(master->participationStatus(), kAccepted);
    auto detached = store->detachedOccurrencesOfEvent(master);
    ASSERT_EQ(detached.size(), 1u);
    // The original start has to equal the number in the key, because that is how an answer finds
    // its occurrence.
    EXPECT_EQ(detached[0]->originalStartDate(), KQDate(secondDay));
    EXPECT_EQ(detached[0]->participationStatus(), kDeclined);
}

TEST_F(ZAVEventStoreIncomingTest, ASeriesMasterOutsideTheNamedCalendarStillHasItsOccurrencesAnswered)
{
    // The default local calendar is named by its flag, so no calendar identifier matches the master's.
    seriesIn(local.defaultLocalCalendar, "LOCAL", kPending);
    const double secondDay = kStart + 86400;
    auto w = answers("", {{"LOCAL", kAccepted}, {occurrenceKey("LOCAL", secondDay), kDeclined}});
    // answers can build only ordinary calendar identities, so the flagged one is put in its place
    // before the wrapper is used.
    w->calendarIdentifier = ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(std::nullopt, true);
    auto store = open();
    // saveEventStore is left out on purpose for the checks below: whatever they see was committed
    // by the series update.
    eventStore->updateICSStoreResetSync({w}, store, false);
    // A fresh connection, before the chunk's save: the series update committed on its own.
    auto master = open()->eventWithIdentifier("LOCAL");
    EXPECT_EQ(master->participationStatus(), kPending) << "the master itself was not found";
    auto detached = open()->detachedOccurrencesOfEvent(master);
    ASSERT_EQ(detached.size(), 1u) << "the occurrence comes from the master's row";
    // The occurrence is answered while the master keeps its old status, so a master missing from
    // the named calendar does not end the handling of the whole series.
    EXPECT_EQ(detached[0]->participationStatus(), kDeclined);
    EXPECT_EQ(phoneLinesContaining("Couldn't get master event for recurring event sequence with identifier LOCAL, but "
                                   "we'll check for detached events in case those are still around"),
              1u);
}

TEST_F(ZAVEventStoreIncomingTest, WatchUpdatesForItemsThatCannotBeFoundAreSkippedWithTheirLine)
{
    // A reminder that shares the series' identifier and comes first in the store hides the series' main event.
    KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "SHARED"}});
    // Must be seeded after the reminder: the test needs the reminder to come first when the shared
    // identifier is looked up.
    series("SHARED", kPending);
    invite("KEPT", calendarID, kPending);
    auto unknownType = answers("CAL", {{"KEPT", kAccepted}});
    // Changed after answers has set a valid kind. The item exists and its answer is new, so the
    // kind is the only reason left for skipping it.
    unknownType->settablePropertiesForCalendarItemIdentifier("KEPT")->entityType = 7;

    struct Case {
        const char* name;
        std::shared_ptr<ZAVICSWrapper> wrapper;
        const char* line;
    };
    // The first line names type -1 although the wrapper says 7, because a kind that is neither
    // event nor reminder no longer keeps its number when it is reported. The last row sends only
    // an occurrence key, so the update has to work out the master's identifier, SHARED, and then
    // fails to find an event under it.
    const Case cases[] = {
        {"neither event nor reminder", unknownType, "Cannot find object of type -1 to update."},
        {"no such event", answers("CAL", {{"NOPE", kAccepted}}),
         "handleCalendarEventWithUniqueIdentifierFromTrovik:calendar:wrapper:detachedEventMap:]: No calendar item "
         "with identifier NOPE in calendar with identifier"},
        {"no main event", answers("CAL", {{occurrenceKey("SHARED", kStart + 86400), kAccepted}}),
         "No calendar item found for main event in recurring series with identifier SHARED in calendar with "
         "identifier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t entries = KQCalendarStoreTesting::changeLogEntryCount();
        apply({c.wrapper});
        // apply includes the caller's save, so an equal count also shows that no change was left
        // pending in the store.
        EXPECT_EQ(KQCalendarStoreTesting::changeLogEntryCount(), entries) << "nothing saved";
        EXPECT_EQ(phoneLinesContaining(c.line), 1u);
    }
    auto store = open();
    EXPECT_EQ(store->eventWithIdentifier("KEPT")->participationStatus(), kPending);
    // No occurrence was split off either, although the key named a real day of the series.
    EXPECT_TRUE(store->detachedOccurrencesOfEvent(store->eventWithIdentifier("SHARED")).empty());
}

TEST_F(ZAVEventStoreIncomingTest, SeriesUpdateWithoutARowSetsNothing)
{
    // The event is made in memory and not saved, so it has an identifier but no row. The series
    // update needs the row id, so it returns false and reports the identifier.
    auto master = KQCalendarEvent::eventWithEventStore(open());
    master->setUniqueIdentifier("UNSAVED");
    EXPECT_FALSE(eventStore->updateMasterEventMasterIdentifierCalendarIdentifierMasterParticipationStatusDetachedEvents(master, "UNSAVED", "CAL", kAccepted, {{"1", kAccepted}}));
    EXPECT_EQ(phoneLinesContaining("Can't get row id for master with identifier UNSAVED"), 1u);
}

TEST_F(ZAVEventStoreIncomingTest, CompletionsOfReminders)
{
    KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "DONE"}});
    KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "OPEN"}});
    // The status 0 serves only to create the entry for this identifier. A completion travels in
    // fields of the wrapper itself and not per identifier, so each reminder gets a wrapper of its
    // own.
    auto done = answers("CAL", {{"DONE", 0}}, ZAVWireItemKind::Reminder);
    done->taskCompleted = true;
    done->taskCompletionDate = kStart;
    // All three go in one batch. The identifier that does not exist costs a log line, and the
    // completion beside it is still saved.
    apply({done, answers("CAL", {{"OPEN", 0}}, ZAVWireItemKind::Reminder),
           answers("CAL", {{"MISSING", 0}}, ZAVWireItemKind::Reminder)});
    auto store = open();
    EXPECT_EQ(kq::as<KQCalendarReminder>(store->calendarItemWithIdentifier("DONE"))->completionDate(), KQDate(kStart));
    // This wrapper leaves taskCompleted untouched, so the reminder has to stay open.
    EXPECT_FALSE(kq::as<KQCalendarReminder>(store->calendarItemWithIdentifier("OPEN"))->isCompleted());
    EXPECT_EQ(phoneLinesContaining("No calendar item with identifier MISSING"), 1u);
}

// ---------------------------------------------------------------------------
// ICS objects

class ZAVEventStoreICSTest : public ZAVEventStoreIncomingTest {
protected:
    // An ICS object for one event made by this side's export.
    std::shared_ptr<ZAVICSWrapper> ics(const std::string& uid, const std::string& calendar, const std::string& title,
                                       const std::function<void(ZAVICSWrapper&)>& configure = {})
    {
        // The event lives only in this store object: it is exported to ICS text and not saved. If
        // an event with this identifier is found later, the import under test has created it.
        auto store = open();
        auto event = KQCalendarEvent::eventWithEventStore(store);
        event->setUniqueIdentifier(uid);
        event->setTitle(title);
        event->setStartDate(KQDate(kStart));
        event->setEndDate(KQDate(kStart + 3600));
        auto w = ZAVICSWrapper::init();
        w->calendarIdentifier = ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(calendar, false);
        w->setICSData(store->ICSDataForCalendarItemsOptions({event}, 0));
        // ICS text and metadata are separate. The text holds the event, and this entry tells the
        // update which identifier and kind the object is about.
        w->settablePropertiesForCalendarItemIdentifier(uid)->entityType = static_cast<uint64_t>(ZAVWireItemKind::Event);
        // Runs last, so a test can add to or overwrite anything set above.
        if (configure) configure(*w);
        return w;
    }
};

TEST_F(ZAVEventStoreICSTest, AMissingCalendarAnywhereAbortsTheWholeBatch)
{
    invite("ANSWERED", calendarID, kPending);
    // The first two objects are good and come before the one with the unknown calendar, yet
    // neither takes effect. The calendars of the whole batch have to be checked before the first
    // object is handled; a check made object by object would leave half a batch applied.
    apply({answers("CAL", {{"ANSWERED", kAccepted}}), ics("NEW1", "CAL", "one"), ics("NEW2", "NOPE", "two")});
    EXPECT_EQ(eventNamed("ANSWERED")->participationStatus(), kPending);
    EXPECT_FALSE(eventNamed("NEW1"));
    EXPECT_EQ(phoneLinesContaining("does not exist, aborting"), 1u);
}

TEST_F(ZAVEventStoreICSTest, OneImportForTheChunkWithSidePropertiesInOrder)
{
    invite("ANSWERED", calendarID, kPending);
    // Returns a function that fills in the side properties, the values kept beside the ICS text.
    // It captures copies because it runs after this lambda's own parameters are gone.
    auto withStatus = [](const std::string& id, uint64_t proper) {
        return [proper, id](ZAVICSWrapper& w) {
            w.setProperInvitationStatusForIdentifier(proper, id);
            w.setExternalIDForIdentifier(std::string("ext-") + id, id);
            w.setTitleChangedForIdentifier(true, id);
        };
    };
    // The metadata knows an event by another identifier, at its start date.
    auto rekeyed = ZAVICSWrapper::init();
    rekeyed->calendarIdentifier = ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(std::string("CAL"), false);
    // Takes over just the ICS bytes of a helper object. The text says IMPORTED-UID while the
    // metadata says WATCH-UID, so the start date is the one link between the two.
    rekeyed->setICSData(ics("IMPORTED-UID", "CAL", "rekeyed")->ICSData());
    rekeyed->settablePropertiesForCalendarItemIdentifier("WATCH-UID")->entityType =
        static_cast<uint64_t>(ZAVWireItemKind::Event);
    rekeyed->setStartDateForIdentifier(KQDate(kStart), "WATCH-UID");
    rekeyed->setExternalIDForIdentifier(std::string("ext-watch"), "WATCH-UID");
    // Text the store cannot read fails that object only.
    auto garbage = ics("G", "CAL", "garbage");
    const std::string junk = "BEGIN:VCALENDAR\r\nthis is no calendar";
    // The wrapper keeps a valid calendar and valid metadata; only the text is broken. The failure
    // therefore comes from the import and not from the check of the calendars.
    garbage->setICSData(KQData(junk.begin(), junk.end()));
    // The answer and the broken object stand between good ICS objects, so the test also shows that
    // neither splits the import nor stops what follows.
    apply({ics("A", "CAL", "alpha", withStatus("A", 2)), answers("CAL", {{"ANSWERED", kAccepted}}), garbage,
           ics("B", "CAL", "beta", withStatus("B", 3)), rekeyed});
    EXPECT_FALSE(eventNamed("G"));
    // Four wrappers carry ICS data, but the import line appears once for the whole batch.
    EXPECT_EQ(phoneLinesContaining("ICS Import: "), 1u);
    EXPECT_EQ(eventNamed("ANSWERED")->participationStatus(), kAccepted);
    auto a = eventNamed("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->invitationStatus(), 3u) << "proper status 2 is stored as 3";
    EXPECT_EQ(a->externalID(), "ext-A");
    EXPECT_TRUE(a->titleChanged());
    // A given 3 stays 3, so outside a reset sync the given values 2 and 3 end up as the same
    // stored status.
    EXPECT_EQ(eventNamed("B")->invitationStatus(), 3u);
    ASSERT_TRUE(eventNamed("WATCH-UID")) << "re-keyed by its start date";
    // The external ID was filed under WATCH-UID. Had the side properties been set before the event
    // was re-keyed, they would have found no event by that name.
    EXPECT_EQ(eventNamed("WATCH-UID")->externalID(), "ext-watch") << "re-keying comes first";
    EXPECT_FALSE(eventNamed("IMPORTED-UID"));
    // New items are mapped once their commit is through.
    auto reader = open();
    EXPECT_TRUE(eventStore->hasRowMappingForEntity(reader->eventWithIdentifier("A")));

    // During a reset sync a status of 3 is not stored.
    apply({ics("C", "CAL", "gamma", withStatus("C", 3))}, /*reset=*/true);
    // The same 3 that was stored for B is dropped here. The reset flag passed to the update is the
    // only difference in how the two were sent.
    EXPECT_EQ(eventNamed("C")->invitationStatus(), 0u);
}

TEST_F(ZAVEventStoreICSTest, IdentifierRemapsAndMovesBetweenCalendars)
{
    // oldCopyKept tells whether the event seeded in OTHER is still there after the same item has
    // been imported into CAL.
    struct Case {
        const char* name;
        std::optional<std::string> oldIdentifier, nuevo, oldCalendar;
        bool defaultLocal;
        bool oldCopyKept;
    };
    // In the first two rows the object gives no sign of a move: the identifiers match or are
    // absent, and the old calendar is the one it arrives in. The copy in OTHER is then left alone.
    // Naming OTHER as the old calendar, naming no old calendar, or changing M to M2 each removes
    // it. In the last row this happens although the old calendar is CAL, so that search is not
    // limited to the calendar named.
    const Case cases[] = {
        {"same identifiers remove nothing", std::string("M"), std::string("M"), std::string("CAL"), false, true},
        {"old calendar equal to the current one", std::nullopt, std::nullopt, std::string("CAL"), false, true},
        {"moved out of a named calendar", std::nullopt, std::nullopt, std::string("OTHER"), false, false},
        {"no old calendar: moved-item deletion", std::nullopt, std::nullopt, std::nullopt, false, false},
        {"changed identifier", std::string("M"), std::string("M2"), std::string("CAL"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQCalendarStoreTesting::seedEvent(otherID, {{"uniqueIdentifier", "M"}, {"startDate", KQDate(kStart)}});
        // The ICS text has to carry the identifier after the change, so it is M2 in the last row
        // and M in the others.
        auto w = ics(c.nuevo.value_or("M"), "CAL", "moved", [&](ZAVICSWrapper& w) {
            w.oldIdentifier = c.oldIdentifier;
            w.nuevoIdentifier = c.nuevo;
            w.oldCalendarIdentifier = c.oldCalendar;
            // The item as the object names it.
            w.settablePropertiesForCalendarItemIdentifier("M")->entityType = static_cast<uint64_t>(ZAVWireItemKind::Event);
        });
        apply({w});
        auto other = open()->calendarWithIdentifier("OTHER");
        // Counted in OTHER alone, because the imported event in CAL may have the same identifier.
        EXPECT_EQ(open()->calendarItemsWithUniqueIdentifierInCalendars("M", {other}).size(), c.oldCopyKept ? 1u : 0u);
        // Clean up for the next case.
        auto cleaner = open();
        // Both identifiers are cleared from all calendars. A copy left over from one row would
        // otherwise be counted in the next, or give a deletion two matches.
        for (const char* uid : {"M", "M2"})
            for (auto& item : cleaner->calendarItemsWithUniqueIdentifierInCalendars(uid, {})) {
                KQErrorRef e;
                cleaner->removeCalendarItemCommitError(item, true, &e);
            }
    }
}

TEST_F(ZAVEventStoreICSTest, MovingASeriesDeletesItsOccurrencesOnceAndTwoMatchesDeleteNeither)
{
    auto masterID = KQCalendarStoreTesting::seedSeries(otherID, KQDate(kStart), 3600,
                                                       KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Daily, 1, 5),
                                                       {{"uniqueIdentifier", "S"}});
    auto detachedID = KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(kStart + 86400), {});
    // Read from the store and not composed here, so the metadata below uses exactly the identifier
    // the store gave to the occurrence.
    const auto detachedUID = *open()->objectWithObjectIDAs<KQCalendarItem>(detachedID)->uniqueIdentifier();
    KQCalendarStoreTesting::seedEvent(otherID, {{"uniqueIdentifier", "DUP"}, {"startDate", KQDate(kStart)}});
    // A second event with the same identifier in the same calendar. Its start differs, but the
    // identifier alone cannot say which one is meant, so both must stay.
    KQCalendarStoreTesting::seedEvent(otherID, {{"uniqueIdentifier", "DUP"}, {"startDate", KQDate(kStart + 60)}});
    auto w = ics("S", "CAL", "series", [&](ZAVICSWrapper& w) {
        w.oldCalendarIdentifier = std::string("OTHER");
        // The helper has already entered S. These two are named only in the metadata and do not
        // occur in the ICS text, so they are candidates for deletion in the old calendar and
        // nothing is imported for them.
        for (const auto& id : {detachedUID, std::string("DUP")})
            w.settablePropertiesForCalendarItemIdentifier(id)->entityType = static_cast<uint64_t>(ZAVWireItemKind::Event);
    });
    apply({w});
    auto other = open()->calendarWithIdentifier("OTHER");
    EXPECT_TRUE(open()->calendarItemsWithUniqueIdentifierInCalendars("S", {other}).empty());
    // The occurrence went together with its master, which is why its own identifier needs no
    // deletion afterwards.
    EXPECT_TRUE(open()->calendarItemsWithUniqueIdentifierInCalendars(detachedUID, {other}).empty());
    EXPECT_EQ(open()->calendarItemsWithUniqueIdentifierInCalendars("DUP", {other}).size(), 2u);
    EXPECT_EQ(phoneLinesContaining("Found multiple matches for potential deletion"), 1u);
    // Identifiers sort "S" before "S/RID=...": the occurrence is skipped, not looked up again.
    EXPECT_EQ(phoneLinesContaining("Skipping deletion for event with identifier " + detachedUID), 1u);
    // The copy in OTHER is gone, so the S found here is the one imported into CAL. Deleting the
    // old series must not take the new one with it.
    EXPECT_TRUE(eventNamed("S"));
}

TEST_F(ZAVEventStoreICSTest, APhantomMasterGetsNoSidePropertiesButIsMapped)
{
    auto id = KQCalendarStoreTesting::seedEvent(calendarID, {{"uniqueIdentifier", "P"}, {"isPhantom", true},
                                                             {"startDate", KQDate(kStart)}});
    auto w = ics("P", "CAL", "phantom", [](ZAVICSWrapper& w) { w.setExternalIDForIdentifier(std::string("x"), "P"); });
    auto store = open();
    auto phantom = store->objectWithObjectIDAs<KQCalendarEvent>(id);
    // Called directly, without an import, on an event that is already stored. The store stays
    // open, so the next lines look at the event in memory and do not depend on a save.
    eventStore->handleNewEntity(phantom, *w, false);
    EXPECT_NE(phantom->externalID(), "x");
    // Skipping the side properties must not skip the mapping, so the two steps have to stay
    // independent.
    EXPECT_TRUE(eventStore->hasRowMappingForEntity(phantom));
}

// ---------------------------------------------------------------------------
// Round trip: what the outgoing path makes, applied to an emptied store.

std::vector<std::string> snapshot()
{
    // Builds one line of text for each calendar and each item. It uses identifiers, titles, dates
    // and states but no object IDs, because the rows are written anew on the way back. Only
    // deletable calendars are listed, so the default local calendar, which survives
    // removeAllItems, does not appear and an emptied store gives an empty list.
    std::vector<std::string> out;
    auto store = KQCalendarStore::init();
    for (const auto& calendar : store->deletableCalendars()) {
        out.push_back("calendar " + calendar->calendarIdentifier().value_or("?") + " " + calendar->title().value_or("") +
                      " in " + calendar->source()->sourceIdentifier().value_or("?") + " kinds " +
                      std::to_string(calendar->allowedEntityTypes()));
        for (const auto& item : store->calendarItemsInCalendar(calendar)) {
            std::string line = "  " + item->uniqueIdentifier().value_or("?") + " " + item->title().value_or("");
            if (auto start = item->startDate()) line += " at " + std::to_string(start->timeIntervalSinceReferenceDate());
            if (auto event = kq::as<KQCalendarEvent>(item))
                line += " status " + std::to_string(event->participationStatus()) + " rules " +
                        std::to_string(event->recurrenceRules().size());
            if (auto reminder = kq::as<KQCalendarReminder>(item))
                line += reminder->isCompleted() ? " done" : " open";
            out.push_back(line);
        }
    }
    // The store may return recreated rows in another order. Sorting makes the comparison depend on
    // content alone.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ZAVEventStoreICSTest, RoundTripThroughTheMessagesIntoAnEmptiedStore)
{
    auto masterID = series("S", kAccepted);
    KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(kStart + 86400), {{"title", "later"}});
    invite("ONE", otherID, kDeclined);
    KQCalendarStoreTesting::seedReminderConfigured(calendarID, [](KQCalendarReminder& r) {
        r.setUniqueIdentifier("TASK");
        r.setTitle("milk");
        r.setCompletionDate(KQDate(kStart));
    });
    KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "TASK2"}, {"title", "bread"}});
    const auto before = snapshot();
    // Two calendars and five items: the series, its detached occurrence, ONE and the two
    // reminders. This makes sure the seeding worked, since two equally incomplete snapshots would
    // also compare as equal.
    ASSERT_EQ(before.size(), 7u);

    // Out: every sync object as the messages carry it.
    auto store = open();
    std::vector<std::shared_ptr<ZAVSourceWrapper>> sources;
    std::vector<std::shared_ptr<ZAVCalendarWrapper>> calendars;
    std::vector<std::shared_ptr<ZAVICSWrapper>> items;
    // Wrappers for sources, calendars and items are made between this call and endMappingEntities.
    eventStore->startMappingEntities();
    // Goes to the message form and straight back. A field that either conversion loses is then
    // missing on import and shows up in the final snapshot.
    sources.push_back(ZAVSourceWrapperFromPBSourceWrapper(
        *ZAVPBSourceWrapperFromSourceWrapper(*eventStore->wrapperForSource(store->sourceWithIdentifier("SRC")))));
    for (const char* id : {"CAL", "OTHER"}) {
        auto calendar = store->calendarWithIdentifier(id);
        calendars.push_back(ZAVCalendarWrapperFromPBCalendarWrapper(
            *ZAVPBCalendarWrapperFromCalendarWrapper(*eventStore->wrapperForCalendar(calendar))));
        for (const auto& item : store->calendarItemsInCalendar(calendar)) {
            auto event = kq::as<KQCalendarEvent>(item);
            // A detached occurrence travels inside its master's object. It gets no wrapper of its
            // own, and the final snapshot still expects to find it.
            if (event && event->isDetached()) continue;
            auto wrapper = eventStore->wrapperForCalendarItem(item);
            ASSERT_TRUE(wrapper) << item->description();
            items.push_back(ZAVICSWrapperFromPBICSWrapper(*ZAVPBICSWrapperFromICSWrapper(*wrapper)));
        }
    }
    eventStore->endMappingEntities();
    // Closes the outgoing connection before the store is emptied. From here on the wrappers have
    // to hold all that the import needs.
    store.reset();

    eventStore->removeAllItems();
    runUntilIdle();
    ASSERT_TRUE(snapshot().empty());

    // In.
    auto target = open();
    // The order matters. A calendar whose source is missing would be created in the local source,
    // and one ICS object whose calendar is missing aborts its whole batch. So sources come first,
    // then calendars, then items.
    for (const auto& source : sources) eventStore->updateSourceStore(source, target);
    for (const auto& calendar : calendars) eventStore->updateCalendarStore(calendar, target);
    eventStore->saveEventStore(target);
    // Opened after the save, so this connection starts with the sources and calendars already
    // committed.
    auto chunk = open();
    // All items go in one batch with the reset flag on, although they belong to two calendars. The
    // last check expects a single import for both.
    eventStore->updateICSStoreResetSync(items, chunk, true);
    eventStore->saveEventStore(chunk);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(phoneLinesContaining("ICS Import: "), 1u);
}

}  // namespace
