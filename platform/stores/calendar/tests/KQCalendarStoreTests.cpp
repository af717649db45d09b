/*
 * Checks the calendar store by opening several store objects over one database, so that what one
 * connection holds as pending can be told apart from what has been committed. The usual path is to
 * build or seed sources, calendars and items, save them with the commit flag off, commit, and read
 * the result back through another store. KQCalendarStoreTesting supplies the seeded rows, the
 * one-shot faults, the commit journal and the change log count. Checks within one store compare
 * object pointers, while checks across stores compare object IDs or field values. The shared
 * preferences are tested apart from the store, as they take effect without a commit.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/calendar/KQCalendarPreferences.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class CalendarStoreTest : public KQTestEnvironment {
protected:
    // Each call gives a separate store object with its own pending changes, which is what lets a
    // test play writer and reader at once. An empty client name means no change tracking client at
    // all. A null store is recorded as a failure but still returned, because a fatal gtest
    // assertion cannot be used in a function that returns a value.
    static std::shared_ptr<KQCalendarStore> open(const std::string& client = "")
    {
        auto store = KQCalendarStore::initWithOptionsPathChangeTrackingClientEnablePropertyModificationLogging(
            4, "", client.empty() ? nullptr : KQChangeTrackingClient::clientWithCustomClientIdentifier(client), false);
        EXPECT_NE(store, nullptr);
        return store;
    }

    // Counts exact matches, repeats included, so a notification posted twice gives 2 and a check
    // for 1 also catches a double post.
    static size_t count(const std::vector<std::string>& names, const std::string& name)
    {
        return static_cast<size_t>(std::count(names.begin(), names.end(), name));
    }
};

TEST_F(CalendarStoreTest, PendingChangesAreSeenOnlyByTheirConnectionUntilCommitted)
{
    // Both connections are opened before anything is saved, so the later reads through the second
    // one also show that an open store picks up another's commit without being reopened.
    auto mine = open("mine");
    auto other = open("other");

    auto source = KQCalendarSource::sourceWithEventStore(mine);
    source->setTitle("Work");
    auto calendar = KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind::Event, mine);
    calendar->setSource(source);
    calendar->setTitle("Meetings");
    auto event = KQCalendarEvent::eventWithEventStore(mine);
    event->setCalendar(calendar);
    event->setTitle("Stand-up");
    event->setStartDate(KQDate(1000));
    // The false argument leaves each save pending. All three must be saved before the commit: a
    // calendar whose source was not saved makes the commit fail, as
    // SavingChecksWhatTheObjectHangsOn shows.
    ASSERT_TRUE(mine->saveSourceCommitError(source, false, nullptr));
    ASSERT_TRUE(mine->saveCalendarCommitError(calendar, false, nullptr));
    ASSERT_TRUE(mine->saveCalendarItemCommitError(event, false, nullptr));

    // The calendar identifier exists before the commit, unlike the row ID, so a pending object can
    // already be looked up by it.
    const std::string calendarID = *calendar->calendarIdentifier();
    // These compare pointers: the store must hand back the very instance that was saved, not an
    // equal copy.
    EXPECT_EQ(mine->calendarWithIdentifier(calendarID), calendar);
    EXPECT_EQ(mine->calendarItemWithIdentifier(*event->uniqueIdentifier()), event);
    EXPECT_EQ(event->calendar(), calendar);
    EXPECT_EQ(calendar->source(), source);
    EXPECT_EQ(other->calendarWithIdentifier(calendarID), nullptr);
    EXPECT_TRUE(other->sources().empty());
    // Until the commit there is no row, so the object ID is temporary and the row ID reads -1.
    EXPECT_TRUE(calendar->objectID()->isTemporary());
    EXPECT_EQ(event->rowID(), -1);

    ASSERT_TRUE(mine->commit(nullptr));
    // The commit replaces the temporary IDs on the live objects. A lookup by the new ID must still
    // find the same instance, so pointers taken before the commit stay good after it.
    for (auto& object : std::vector<std::shared_ptr<KQCalendarObject>>{source, calendar, event}) {
        EXPECT_FALSE(object->objectID()->isTemporary());
        EXPECT_EQ(mine->objectWithObjectID(object->objectID()), object);
    }
    // The entity type is part of an ID's string form, so renumbering these would change the
    // meaning of ID strings already handed out. Plain numbers make such a change fail here.
    EXPECT_EQ(calendar->objectID()->entityType(), 1);
    EXPECT_EQ(event->objectID()->entityType(), 2);
    EXPECT_EQ(source->objectID()->entityType(), 6);
    EXPECT_EQ(event->rowID(), event->objectID()->rowID());
    EXPECT_EQ(event->calendar(), calendar);

    // This same lookup returned null before the commit, so an earlier miss must not be remembered
    // as the answer.
    auto seen = other->calendarWithIdentifier(calendarID);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->title(), "Meetings");
    EXPECT_TRUE(seen->objectID()->isEqual(*calendar->objectID()));
    EXPECT_EQ(seen->source()->title(), "Work");
    auto seenEvent = other->calendarItemWithIdentifier(*event->uniqueIdentifier());
    ASSERT_NE(seenEvent, nullptr);
    EXPECT_EQ(seenEvent->startDate(), KQDate(1000));
    // Inside the second store, the event's calendar and the calendar found by identifier must
    // again be one instance.
    EXPECT_EQ(seenEvent->calendar(), seen);
}

// A root of an earlier layout kept the database beside today's under another name: the store
// finds it by its suffix, moves it once with its journal, and goes on with what it holds.
TEST_F(CalendarStoreTest, AnEarlierLayoutsDatabaseBesideItMovesToTheStoresPath)
{
    const std::string current = KQRoot::resolve(KQCalendarStoreDatabasePath);
    const std::string older = std::filesystem::path(current).parent_path().string() + "/Earlier.sqlitedb";
    // SQLite creates a missing database file but not a missing directory, so the directory has to
    // be there first.
    std::filesystem::create_directories(std::filesystem::path(older).parent_path());
    sqlite3* db = nullptr;
    // The table acts as a marker. A database created anew at the current path would not have it,
    // so reading the row back shows that the old file itself was moved.
    ASSERT_EQ(sqlite3_open(older.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kept (value TEXT); INSERT INTO kept VALUES ('earlier');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The test's own connection is closed before the store opens, so the file is not moved under
    // an open handle.
    sqlite3_close(db);

    // The move is checked only after a committed save, so the marker row also has to survive the
    // store writing its own data into the moved file.
    auto store = open();
    auto source = KQCalendarSource::sourceWithEventStore(store);
    source->setTitle("Work");
    EXPECT_TRUE(store->saveSourceCommitError(source, true, nullptr));
    EXPECT_FALSE(std::filesystem::exists(older));
    ASSERT_EQ(sqlite3_open(current.c_str(), &db), SQLITE_OK);
    std::string value;
    // The lambda captures nothing because sqlite3_exec takes a plain function pointer, so the
    // result string travels through the void pointer. Returning 0 lets the query go on. If the
    // query fails, the string stays empty and the last check reports it.
    sqlite3_exec(db, "SELECT value FROM kept", [](void* out, int, char** row, char**) {
        *static_cast<std::string*>(out) = row[0];
        return 0;
    }, &value, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(value, "earlier");
}

TEST_F(CalendarStoreTest, ObjectIDStringFormsRoundTrip)
{
    auto permanent = KQCalendarObjectID::objectIDWithEntityTypeRowID(KQCalendarEntityType::Attendee, 42);
    auto temporary = KQCalendarObjectID::temporaryObjectIDWithEntityType(101);
    // Equal IDs must also hash equally, or a parsed ID would miss its entry in a hashed container.
    // Both the permanent and the temporary form have to survive the trip through a string.
    for (auto& id : {permanent, temporary}) {
        auto back = KQCalendarObjectID::objectIDWithString(id->stringRepresentation());
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(back->isEqual(*id));
        EXPECT_EQ(back->hash(), id->hash());
    }
    // The form is the scheme, the entity type number and the row: attendee is 7, so row 42 gives
    // 7/42.
    EXPECT_EQ(permanent->stringRepresentation(), "x-kqcal://7/42");
    // In turn: nothing at all, no type or row, no row separator, an empty row, a type that is not
    // a number, another scheme, and characters left over after the row. Each must give null rather
    // than a partly filled ID.
    for (const char* bad : {"", "x-kqcal://", "x-kqcal://2", "x-kqcal://2/", "x-kqcal://a/1", "http://2/1", "x-kqcal://2/1x"})
        EXPECT_EQ(KQCalendarObjectID::objectIDWithString(bad), nullptr) << bad;
}

// A commit is all or nothing: whether the fault is injected or comes from a real conflict, no row
// and no change log entry may remain, and the pending changes must still be there.
TEST_F(CalendarStoreTest, FailedCommitWritesNothingAndKeepsTheChangesPending)
{
    // The seed gives one source and one calendar, the baseline for the counts below. The seeded
    // calendar also supplies the identifier that the second case collides with.
    auto local = KQCalendarStoreTesting::seedLocalStore();
    auto existing = open()->objectWithObjectIDAs<KQCalendar>(local.defaultLocalCalendar);

    struct Case {
        const char* name;
        bool injected;
    } cases[] = {{"injected", true}, {"duplicate identifier", false}};
    // The order of the cases matters. The injected case ends by removing the source it committed,
    // which takes its calendar along, so the second case starts again from one source and one
    // calendar.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, since the first one finishes with commits that succeed and may
        // add entries.
        const size_t logBefore = KQCalendarStoreTesting::changeLogEntryCount();
        auto store = open("writer");
        auto source = KQCalendarSource::sourceWithEventStore(store);
        auto calendar = KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind::Reminder, store);
        calendar->setSource(source);
        auto reminder = KQCalendarReminder::reminderWithEventStore(store);
        reminder->setCalendar(calendar);
        ASSERT_TRUE(store->saveSourceCommitError(source, false, nullptr));
        ASSERT_TRUE(store->saveCalendarCommitError(calendar, false, nullptr));
        ASSERT_TRUE(store->saveCalendarItemCommitError(reminder, false, nullptr));
        // The duplicate identifier is set after the calendar was saved and is not saved again, so
        // the clash comes up only at the commit, which has to look at the object's current values.
        if (c.injected)
            KQCalendarStoreTesting::failNextCommit();
        else
            calendar->setCalendarIdentifier(existing->calendarIdentifier());

        KQErrorRef error;
        EXPECT_FALSE(store->commit(&error));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain(), KQCalendarStoreErrorDomain);
        EXPECT_EQ(error->code(), static_cast<int64_t>(c.injected ? KQCalendarStoreError::Injected
                                                                 : KQCalendarStoreError::CommitFailed));
        EXPECT_TRUE(calendar->objectID()->isTemporary());
        // Fresh connections do the counting, so they see the database and not the writer's pending
        // objects. The new source clashes with nothing in the duplicate case, yet it must be
        // absent too.
        EXPECT_EQ(open()->sources().size(), 1u);
        EXPECT_EQ(open()->calendars().size(), 1u);
        EXPECT_EQ(KQCalendarStoreTesting::changeLogEntryCount(), logBefore);
        // Failed commits are entered in the journal as well, so its last entry describes this
        // attempt.
        EXPECT_FALSE(KQCalendarStoreTesting::commitJournal().back().succeeded);
        EXPECT_TRUE(store->hasPendingChanges());

        if (c.injected) {
            // Nothing is saved again before the retry, so success depends on the pending changes
            // having been kept. The calendar count becomes 2: the seeded one and the new one.
            ASSERT_TRUE(store->commit(nullptr));  // the fault was for one commit only
            EXPECT_FALSE(reminder->objectID()->isTemporary());
            EXPECT_EQ(open()->calendars().size(), 2u);
            ASSERT_TRUE(store->removeSourceCommitError(source, true, nullptr));
        }
    }
}

TEST_F(CalendarStoreTest, RemovalTakesDependentRowsAndGoneObjectsAnswerNil)
{
    // The tree is a source holding one calendar, which holds a master event and a reminder; the
    // detached occurrence hangs on the master. The two removals below take it down in two steps.
    auto sourceID = KQCalendarStoreTesting::seedSource({{"title", "Account"}});
    auto calendarID = KQCalendarStoreTesting::seedCalendar(sourceID, {});
    auto masterID = KQCalendarStoreTesting::seedEvent(calendarID, {{"title", "Series"}, {"startDate", KQDate(100)}});
    auto occurrenceID = KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(700), {{"title", "Moved"}});
    auto reminderID = KQCalendarStoreTesting::seedReminder(calendarID, {});

    // The reader loads the occurrence and its master before they are removed, so the later null
    // answers show that objects already loaded are not served once their rows are gone.
    auto reader = open();
    auto occurrence = reader->objectWithObjectIDAs<KQCalendarEvent>(occurrenceID);
    ASSERT_NE(occurrence, nullptr);
    EXPECT_TRUE(occurrence->isDetached());
    EXPECT_EQ(occurrence->originalStartDate(), KQDate(700));
    EXPECT_TRUE(occurrence->masterEvent()->objectID()->isEqual(*masterID));
    // A detached occurrence has the master's identifier plus its original start date: one that
    // stood at 700 ends in /RID=700.
    EXPECT_EQ(occurrence->uniqueIdentifier(), *occurrence->masterEvent()->uniqueIdentifier() + "/RID=700");

    auto writer = open();
    // Only the master is removed by name; the occurrence has to follow. Until the commit this
    // shows in the writer alone.
    ASSERT_TRUE(writer->removeCalendarItemCommitError(writer->objectWithObjectIDAs<KQCalendarItem>(masterID), false, nullptr));
    EXPECT_EQ(writer->objectWithObjectID(occurrenceID), nullptr);  // hidden while pending
    EXPECT_NE(reader->objectWithObjectID(occurrenceID), nullptr);
    ASSERT_TRUE(writer->commit(nullptr));
    EXPECT_EQ(reader->objectWithObjectID(masterID), nullptr);
    EXPECT_EQ(reader->objectWithObjectID(occurrenceID), nullptr);
    // Two deletions, the master and its occurrence. The calendar and the reminder are untouched.
    EXPECT_EQ(KQCalendarStoreTesting::commitJournal().back().deleted.size(), 2u);

    ASSERT_TRUE(writer->removeSourceCommitError(writer->sourceWithIdentifier(*reader->objectWithObjectIDAs<KQCalendarSource>(sourceID)->sourceIdentifier()), true, nullptr));
    for (auto& id : {sourceID, calendarID, reminderID})
        EXPECT_EQ(open()->objectWithObjectID(id), nullptr);
    // Three deletions: source, calendar and reminder. The events went with the earlier commit and
    // are not counted again.
    EXPECT_EQ(KQCalendarStoreTesting::commitJournal().back().deleted.size(), 3u);
    // A wrong entity type for an existing row is no object either.
    EXPECT_EQ(reader->objectWithObjectID(KQCalendarObjectID::objectIDWithEntityTypeRowID(4, 1)), nullptr);
}

TEST_F(CalendarStoreTest, SourcesCalendarsAndTheirRoles)
{
    auto local = KQCalendarStoreTesting::seedLocalStore();
    auto exchange = KQCalendarStoreTesting::seedSource({{"sourceType", 1}, {"title", "Mail"}});
    auto birthdays = KQCalendarStoreTesting::seedSource({{"sourceType", 5}});
    auto events = KQCalendarStoreTesting::seedCalendar(exchange, {{"allowedEntityTypes", KQCalendarAllowsEvents}});
    auto tasks = KQCalendarStoreTesting::seedCalendar(exchange, {{"allowedEntityTypes", KQCalendarAllowsReminders}});
    auto store = open();

    // There are three sources, of which the local one cannot be deleted, leaving 2. Likewise the
    // default local calendar is left out of the three calendars. Each entity type still counts 2,
    // because the local calendar takes both events and reminders and one exchange calendar is
    // added for each.
    EXPECT_TRUE(store->localSource()->objectID()->isEqual(*local.source));
    EXPECT_EQ(store->sources().size(), 3u);
    EXPECT_EQ(store->deletableSources().size(), 2u);
    EXPECT_EQ(store->objectWithObjectIDAs<KQCalendarSource>(birthdays)->sourceType(), KQCalendarSourceType::Birthdays);
    EXPECT_TRUE(store->defaultLocalCalendar()->objectID()->isEqual(*local.defaultLocalCalendar));
    EXPECT_EQ(store->deletableCalendars().size(), 2u);
    EXPECT_EQ(store->calendarsForEntityType(KQCalendarItemKind::Event).size(), 2u);
    EXPECT_EQ(store->calendarsForEntityType(KQCalendarItemKind::Reminder).size(), 2u);
    auto exchangeSource = store->objectWithObjectIDAs<KQCalendarSource>(exchange);
    // The size is a fatal check because the next line indexes the first element.
    ASSERT_EQ(exchangeSource->calendarsForEntityType(KQCalendarItemKind::Reminder).size(), 1u);
    EXPECT_TRUE(exchangeSource->calendarsForEntityType(KQCalendarItemKind::Reminder)[0]->objectID()->isEqual(*tasks));

    KQErrorRef error;
    EXPECT_FALSE(store->removeSourceCommitError(store->localSource(), true, &error));
    EXPECT_EQ(error->code(), static_cast<int64_t>(KQCalendarStoreError::NotDeletable));
    EXPECT_FALSE(store->removeCalendarCommitError(store->defaultLocalCalendar(), true, &error));
    EXPECT_EQ(error->code(), static_cast<int64_t>(KQCalendarStoreError::NotDeletable));

    // The default local calendar does not stand in here: the default for new events is null until
    // one is set.
    EXPECT_EQ(store->defaultCalendarForNewEvents(), nullptr);
    KQKelpraTesting::clearPostedNames();
    // Setting a default is a pending change like any other. Another connection still sees none
    // before the commit, and the two settings together post a single notification.
    store->setDefaultCalendarForNewEvents(store->objectWithObjectIDAs<KQCalendar>(events));
    store->setDefaultCalendarForNewReminders(store->objectWithObjectIDAs<KQCalendar>(tasks));
    EXPECT_TRUE(open()->defaultCalendarForNewEvents() == nullptr);
    ASSERT_TRUE(store->commit(nullptr));
    EXPECT_EQ(count(KQKelpraTesting::postedNames(), KQCalendarDefaultCalendarChangedNotification), 1u);
    EXPECT_TRUE(open()->defaultCalendarForNewEvents()->objectID()->isEqual(*events));
    EXPECT_TRUE(open()->defaultCalendarForNewReminders()->objectID()->isEqual(*tasks));

    // Removing a default calendar leaves no default behind.
    ASSERT_TRUE(store->removeCalendarCommitError(store->objectWithObjectIDAs<KQCalendar>(events), true, nullptr));
    EXPECT_EQ(open()->defaultCalendarForNewEvents(), nullptr);
}

TEST_F(CalendarStoreTest, InjectedFaultsFailOneCallEach)
{
    auto sourceID = KQCalendarStoreTesting::seedSource({});
    auto calendarID = KQCalendarStoreTesting::seedCalendar(sourceID, {{"title", "Home"}});
    auto store = open();
    auto calendar = store->objectWithObjectIDAs<KQCalendar>(calendarID);
    ASSERT_NE(calendar, nullptr);

    // The fault is used up by one lookup. The second call must return the same instance as before,
    // so the failed one must not disturb what the store holds.
    KQCalendarStoreTesting::failNextLookup();
    EXPECT_EQ(store->calendarWithIdentifier(*calendar->calendarIdentifier()), nullptr);
    EXPECT_EQ(store->calendarWithIdentifier(*calendar->calendarIdentifier()), calendar);

    KQErrorRef error;
    KQCalendarStoreTesting::failNextSave();
    // The failed save leaves the new title on the object but not in the database, where another
    // connection still reads Home. Saving again without setting the title must then write Away.
    calendar->setTitle("Away");
    EXPECT_FALSE(store->saveCalendarCommitError(calendar, true, &error));
    EXPECT_EQ(error->code(), static_cast<int64_t>(KQCalendarStoreError::Injected));
    EXPECT_EQ(open()->calendarWithIdentifier(*calendar->calendarIdentifier())->title(), "Home");
    ASSERT_TRUE(store->saveCalendarCommitError(calendar, true, nullptr));
    EXPECT_EQ(open()->calendarWithIdentifier(*calendar->calendarIdentifier())->title(), "Away");

    // A removal fault can carry its own error, which must come back as given and not wrapped in a
    // store error.
    auto custom = KQError::make("Custom", 7);
    KQCalendarStoreTesting::failNextRemoval(custom);
    EXPECT_FALSE(store->removeCalendarCommitError(calendar, true, &error));
    EXPECT_EQ(error, custom);
    EXPECT_NE(open()->objectWithObjectID(calendarID), nullptr);
    ASSERT_TRUE(store->removeCalendarCommitError(calendar, true, nullptr));
    // The pointer stays usable after the removal and reports itself deleted, but saving it is
    // refused and does not bring the row back.
    EXPECT_TRUE(calendar->isDeleted());
    EXPECT_FALSE(store->saveCalendarCommitError(calendar, true, &error));
    EXPECT_EQ(error->code(), static_cast<int64_t>(KQCalendarStoreError::ObjectNotInStore));

    // A lower bound only, so that further connections opened elsewhere do not break the test.
    EXPECT_GE(KQCalendarStoreTesting::connectionsOpened(), 3u);
}

TEST_F(CalendarStoreTest, SavingChecksWhatTheObjectHangsOn)
{
    auto store = open();
    auto other = open();
    auto orphan = KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind::Event, store);
    KQErrorRef error;
    // The order of checks shows here. Without a source the calendar is invalid in either store,
    // even the one it does not belong to; once it has a source, the foreign store answers
    // ObjectNotInStore instead.
    EXPECT_FALSE(store->saveCalendarCommitError(orphan, false, &error));
    EXPECT_EQ(error->code(), static_cast<int64_t>(KQCalendarStoreError::InvalidObject));
    EXPECT_FALSE(other->saveCalendarCommitError(orphan, false, &error));
    EXPECT_EQ(error->code(), static_cast<int64_t>(KQCalendarStoreError::InvalidObject));

    auto unsavedSource = KQCalendarSource::sourceWithEventStore(store);
    orphan->setSource(unsavedSource);
    EXPECT_FALSE(other->saveCalendarCommitError(orphan, false, &error));
    EXPECT_EQ(error->code(), static_cast<int64_t>(KQCalendarStoreError::ObjectNotInStore));
    // Saving accepts a source that is itself unsaved; the commit does not. So parent and child may
    // be saved in either order as long as both are saved before the commit.
    ASSERT_TRUE(store->saveCalendarCommitError(orphan, false, nullptr));
    EXPECT_FALSE(store->commit(&error));  // its source was never saved
    EXPECT_EQ(error->code(), static_cast<int64_t>(KQCalendarStoreError::InvalidObject));
    // The calendar stayed pending through the failed commit, so committing the source writes both
    // and the calendar is no longer new.
    ASSERT_TRUE(store->saveSourceCommitError(unsavedSource, true, nullptr));
    EXPECT_FALSE(orphan->isNew());
}

TEST_F(CalendarStoreTest, SharedPreferencesWriteAndAnnounce)
{
    auto prefs = KQCalendarPreferences::sharedPreferences();
    EXPECT_FALSE(prefs->showDeclinedEvents());
    EXPECT_FALSE(prefs->alertInviteeDeclines());
    // Cleared first because the check below compares the whole list: one name for each setter, in
    // the order of the calls, with no commit needed.
    KQKelpraTesting::clearPostedNames();
    prefs->setShowDeclinedEvents(true);
    prefs->setAlertInviteeDeclines(true);
    EXPECT_TRUE(prefs->showDeclinedEvents());
    EXPECT_TRUE(prefs->alertInviteeDeclines());
    EXPECT_EQ(KQKelpraTesting::postedNames(),
              (std::vector<std::string>{"CalEventDeclineEventPrefChanged", "CalEventShowInviteeDeclinesPrefChanged"}));
}

}  // namespace

namespace {

class CalendarStoreSettingsFieldsTest : public KQTestEnvironment {};

TEST_F(CalendarStoreSettingsFieldsTest, WhatTheWatchSettingsReadSurvivesACommitAndTheHiddenHashesAreKept)
{
    auto source = KQCalendarStoreTesting::seedSource({{"title", "Home"}});
    // Fields are seeded by key with raw values; the type 4 given here must read back as the
    // birthday type.
    auto calendarID = KQCalendarStoreTesting::seedCalendar(source, {{"title", "Birthdays"}, {"syncHash", "h1"}, {"type", 4}});
    KQCalendarStructuredLocation place{"Harbour", 1.5, 2.5};
    // The event's fields are set through its own setters inside the callback, and are then read
    // back below through a store opened later.
    KQCalendarStoreTesting::seedEventConfigured(calendarID, [&](KQCalendarEvent& event) {
        event.setTitle("Party");
        event.setStartDate(KQDate(100));
        event.setExternalURL(KQURL::URLWithString("https://example.com/e"));
        event.setStructuredLocation(place);
        event.setStatus(1);
        event.setAvailability(2);
    });
    auto store = KQCalendarStore::init();
    // at() throws on an empty result, so a missing calendar fails the test instead of reading past
    // the end.
    auto calendar = store->calendarsForEntityType(KQCalendarItemKind::Event).at(0);
    EXPECT_EQ(calendar->syncHash(), "h1");
    EXPECT_EQ(calendar->type(), int64_t(KQCalendarType::Birthday));
    auto event = kq::as<KQCalendarEvent>(store->calendarItemsInCalendar(calendar).at(0));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->structuredLocation(), place);
    EXPECT_TRUE(event->structuredLocation()->hasGeoLocation());
    EXPECT_EQ(event->status(), 1);
    EXPECT_EQ(event->availability(), 2);
    // No occurrence date was set: for an event that is not detached it comes back as the start
    // date, here 100.
    EXPECT_EQ(event->occurrenceDate(), KQDate(100));
    EXPECT_EQ(event->externalURL()->absoluteString(), "https://example.com/e");

    auto preferences = KQCalendarPreferences::sharedPreferences();
    // Unset and empty are different answers. The value is absent at first, and setting nullopt
    // must make it absent again, not leave an empty array.
    EXPECT_FALSE(preferences->deselectedCalendarSyncHashes());
    preferences->setDeselectedCalendarSyncHashes(KQArray{"h1", "h2"});
    EXPECT_EQ(preferences->deselectedCalendarSyncHashes(), (KQArray{"h1", "h2"}));
    preferences->setDeselectedCalendarSyncHashes(std::nullopt);
    EXPECT_FALSE(preferences->deselectedCalendarSyncHashes());
}

}  // namespace
