/*
 * Tests the snapshots taken of calendars and calendar sources, and how they are written back into
 * a store. A snapshot copies the live object's properties, a change test or a configure call
 * compares the two, and differences are logged and, for sources, written one by one. The fixture
 * seeds one source with one calendar, then opens a store on them; opening a further store shows
 * what has actually been committed. Turning off a kind of item on a source is the special case,
 * because it deletes calendars and commits before the caller saves.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVAttributes.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"
#include "platform/log/KQLog.h"

namespace {

class AttributesTest : public ZizaziTest {
protected:
    void SetUp() override
    {
        // The base set-up comes before the seeding, and the store is opened last, when the seeded
        // objects exist.
        ZizaziTest::SetUp();
        auto local = KQCalendarStoreTesting::seedLocalStore();
        sourceID_ = KQCalendarStoreTesting::seedSource(
            {{"sourceIdentifier", "acct-1"}, {"title", "Mail"}, {"sourceType", 1}, {"defaultAlarmOffset", -900}});
        // The values differ from one another and are mostly not defaults, so a property that was
        // skipped or copied into the wrong field shows up.
        calendarID_ = KQCalendarStoreTesting::seedCalendar(
            sourceID_, {{"title", "Work"},
                        {"allowedEntityTypes", KQCalendarAllowsEvents},
                        {"allowsContentModifications", false},
                        {"allowsScheduling", false},
                        {"isSubscribedHolidayCalendar", true},
                        {"displayOrder", -3},
                        {"sharingStatus", 2u},
                        {"digest", KQData{1, 2, 3}},
                        {"publishURL", "https://cal.example/p"},
                        {"selfIdentityAddress", "mailto:me@example.com"},
                        {"syncToken", "t1"},
                        {"externalModificationTag", "m1"},
                        {"notes", "agenda"}});
        store_ = open();
    }

    // Looks the calendar up in store_ by its ID, so changes made through the result belong to that
    // store until they are saved or reset.
    std::shared_ptr<KQCalendar> calendar() { return store_->objectWithObjectIDAs<KQCalendar>(calendarID_); }
    std::shared_ptr<KQCalendarSource> source() { return store_->objectWithObjectIDAs<KQCalendarSource>(sourceID_); }

    // IDs are kept, not objects, because the same calendar is also looked up in other, freshly
    // opened stores.
    KQCalendarObjectIDRef sourceID_, calendarID_;
    std::shared_ptr<KQCalendarStore> store_;
};

TEST_F(AttributesTest, CalendarSnapshotCopiesAndWritesBackEveryProperty)
{
    auto snapshot = ZAVCalendarAttributes::initWithCalendar(calendar());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->UUID(), calendar()->calendarIdentifier());
    EXPECT_EQ(snapshot->title(), "Work");
    // The snapshot states the opposite of the store's flags: allowsContentModifications false
    // becomes isReadonly true, and allowsScheduling false becomes isSchedulingProhibited true.
    EXPECT_TRUE(snapshot->isReadonly());
    EXPECT_TRUE(snapshot->isSchedulingProhibited());
    EXPECT_TRUE(snapshot->isHolidyCalendar());
    EXPECT_EQ(snapshot->displayOrder(), -3);
    EXPECT_EQ(snapshot->sharingStatus(), 2u);
    EXPECT_EQ(snapshot->digest(), (KQData{1, 2, 3}));
    EXPECT_EQ(snapshot->publishedURL()->absoluteString(), "https://cal.example/p");
    EXPECT_EQ(snapshot->selfIdentityAddress()->absoluteString(), "mailto:me@example.com");
    EXPECT_EQ(snapshot->supportedEntityTypes(), ZAVSupportsEvents);
    EXPECT_FALSE(snapshot->hasBeenAlerted());
    // No calendar gives no snapshot, so callers have to expect null.
    EXPECT_EQ(ZAVCalendarAttributes::initWithCalendar(nullptr), nullptr);

    // Written into a new calendar, the snapshot describes it exactly.
    snapshot->setHasBeenAlerted(true);
    // A new calendar starts with an identifier of its own, which makes it visible whether the
    // configure call wrote anything.
    auto copy = KQCalendar::calendarForEntityTypeEventStore(KQCalendarItemKind::Event, store_);
    ZAVCalendarAttributes::configureCalendarInDatabaseWithAttributes(copy, nullptr, snapshot);
    EXPECT_NE(copy->calendarIdentifier(), snapshot->UUID());  // a nil argument writes nothing
    ZAVCalendarAttributes::configureCalendarInDatabaseWithAttributes(copy, store_, snapshot);
    // The identifier is overwritten too, so the copy takes on the identity of the calendar behind
    // the snapshot.
    EXPECT_EQ(copy->calendarIdentifier(), snapshot->UUID());
    EXPECT_FALSE(copy->allowsContentModifications());
    EXPECT_FALSE(copy->allowsScheduling());
    EXPECT_EQ(copy->syncToken(), "t1");
    // Set to true on the snapshot above, yet it stays there: the flag is not a calendar property
    // and is not written.
    EXPECT_FALSE(copy->properties().contains("hasBeenAlerted"));
    // Closes the round trip: what configuring wrote compares equal to what the snapshot holds.
    EXPECT_FALSE(snapshot->didCalendarChange(copy));
    EXPECT_FALSE(store_->hasPendingChanges());  // nothing is saved here
}

TEST_F(AttributesTest, ChangeTestComparesWhatTheWatchCanShow)
{
    // Each entry alters one property of the live calendar after the snapshot was taken. Sync
    // token, tags and identifier are bookkeeping and must not count as a change; the visible
    // properties and the permitted item kinds must, including a value that appears or disappears.
    struct Case {
        const char* name;
        std::function<void(KQCalendar&)> change;
        bool changed;
    } cases[] = {
        {"nothing", [](KQCalendar&) {}, false},
        {"reminders turned on", [](KQCalendar& c) { c.setAllowedEntityTypes(KQCalendarAllowsEvents | KQCalendarAllowsReminders); }, true},
        {"sync token", [](KQCalendar& c) { c.setSyncToken("t2"); }, false},
        {"modification tag", [](KQCalendar& c) { c.setExternalModificationTag("m2"); }, false},
        {"identification tag", [](KQCalendar& c) { c.setExternalIdentificationTag("i2"); }, false},
        {"identifier", [](KQCalendar& c) { c.setCalendarIdentifier("elsewhere"); }, false},
        {"title", [](KQCalendar& c) { c.setTitle("Home"); }, true},
        {"notes gone from the calendar", [](KQCalendar& c) { c.setNotes(std::nullopt); }, true},
        {"read-only lifted", [](KQCalendar& c) { c.setAllowsContentModifications(true); }, true},
        {"display order", [](KQCalendar& c) { c.setDisplayOrder(4); }, true},
        {"publish URL", [](KQCalendar& c) { c.setPublishURL(KQURL::URLWithString("https://cal.example/q")); }, true},
        {"owner e-mail appears", [](KQCalendar& c) { c.setOwnerIdentityEmail("o@example.com"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto live = calendar();
        auto snapshot = ZAVCalendarAttributes::initWithCalendar(live);
        c.change(*live);
        EXPECT_EQ(snapshot->didCalendarChange(live), c.changed);
        // Drops the unsaved edit, so the next entry and the checks after the loop start from the
        // seeded calendar with title Work and token t1.
        store_->reset();
    }
    // A missing calendar counts as changed, not as equal.
    EXPECT_TRUE(ZAVCalendarAttributes::initWithCalendar(calendar())->didCalendarChange(nullptr));

    // A snapshot without notes against a calendar with notes differs; both without do not.
    auto snapshot = ZAVCalendarAttributes::initWithCalendar(calendar());
    snapshot->setNotes(std::nullopt);
    // The loop has logged many comparisons; clearing limits the counts below to a single one.
    log().clear();
    EXPECT_TRUE(snapshot->didCalendarChange(calendar()));
    // The line names the property and both values, with (null) for the absent one.
    EXPECT_EQ(phoneLinesContaining("_calendarPropertyIsEqualToAttributeProperty: Calendar and attributes property notes "
                                   "are different: (calendar) agenda != (attributes) (null)"),
              1u);
    auto live = calendar();
    // Now the notes are absent on both sides, which compares as equal.
    live->setNotes(std::nullopt);
    log().clear();
    EXPECT_FALSE(snapshot->didCalendarChange(live));
    EXPECT_EQ(phoneLinesContaining("No changes for calendar with title Work, identifier " + *live->calendarIdentifier()), 1u);
    EXPECT_EQ(phoneLinesContaining("Checking to see if calendar with title Work identifier " + *live->calendarIdentifier()
                                   + " and syncToken t1 and externalModificationTag m1"),
              1u);

    JYWLog::setObfuscate(true);
    log().clear();
    // The result does not matter here, just the log: with the switch on, the title must not appear
    // in readable form.
    snapshot->didCalendarChange(live);
    EXPECT_EQ(phoneLinesContaining("title Work"), 0u);
}

TEST_F(AttributesTest, SourceSnapshotAndItsDescription)
{
    auto snapshot = ZAVSourceAttributes::initWithSource(source());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->name(), "Mail");
    EXPECT_EQ(snapshot->defaultAlarmOffset(), -900);
    EXPECT_EQ(snapshot->type(), 1);
    EXPECT_EQ(snapshot->accountPersistentID(), "acct-1");
    // Not seeded, so this is the store's default for a source; the deletion test below relies on
    // events being allowed at first.
    EXPECT_TRUE(snapshot->allowsEvents());
    EXPECT_FALSE(snapshot->isLocalStore());
    // Taken from the local store seeded in SetUp, for contrast with the account source above.
    EXPECT_TRUE(ZAVSourceAttributes::initWithSource(store_->localSource())->isLocalStore());
    EXPECT_EQ(ZAVSourceAttributes::initWithSource(nullptr), nullptr);

    char head[64];
    // The description contains the object's address, so the expected head has to be built from
    // this very snapshot at run time.
    std::snprintf(head, sizeof head, "<ZAVSourceAttributes (%p)\n", static_cast<const void*>(snapshot.get()));
    // Flags print as 1 or 0 here and absent values as (null), whereas the change log of a source
    // writes YES and NO.
    EXPECT_EQ(snapshot->description(),
              std::string(head)
                  + "  name: Mail\n  defaultAlarmOffset: -900\n  type: 1\n  isEnabled: 1\n  isSocialNetworkSource: 0\n"
                    "  usesSelfAttendee: 0\n  constraintsDescriptionPath: (null)\n  externalID: (null)\n"
                    "  externalModificationTag: (null)\n  creatorBundleID: (null)\n  creatorCodeSigningIdentity: (null)\n"
                    "  accountPersistentID: acct-1\n  supportsSharedCalendars: 0\n  allowsTasks: 1\n  allowsEvents: 1\n"
                    "  allowsCalendarAddModifyDelete: 1\n  onlyCreatorCanModify: 0\n  snoozeAlarmRequiresDetach: 0\n"
                    "  supportsAlarmAcknowledgedDate: 0\n  isLocalStore: 0\n>");
}

TEST_F(AttributesTest, ConfiguringASourceWritesOnlyWhatDiffers)
{
    KQLogSetPrivateLoggingEnabled(true);
    auto live = source();
    auto equal = ZAVSourceAttributes::initWithSource(live);
    // The return value tells whether anything was written. Equal attributes leave the source
    // without pending changes, though the completion line is still logged.
    EXPECT_FALSE(ZAVSourceAttributes::configureSourceInStoreWithAttributes(live, store_, equal));
    EXPECT_FALSE(live->hasChanges());
    EXPECT_EQ(phoneLinesContaining("property has changed"), 0u);
    EXPECT_EQ(phoneLinesContaining("Completed configuration of source with persistent ID: [acct-1]."), 1u);
    // Without a store nothing is done and the answer is false.
    EXPECT_FALSE(ZAVSourceAttributes::configureSourceInStoreWithAttributes(live, nullptr, equal));

    auto renamed = ZAVSourceAttributes::initWithSource(live);
    renamed->setName("Post");
    // An absent value is a real difference: it clears the offset of -900 and is logged as (null).
    renamed->setDefaultAlarmOffset(std::nullopt);
    renamed->setIsSocialNetworkSource(true);
    renamed->setIsLocalStore(true);
    // Already true on the source, so this is no change; deletion of calendars is tied to turning
    // the permission off.
    renamed->setAllowsEvents(true);
    EXPECT_TRUE(ZAVSourceAttributes::configureSourceInStoreWithAttributes(live, store_, renamed));
    EXPECT_EQ(live->title(), "Post");
    EXPECT_EQ(live->defaultAlarmOffset(), std::nullopt);
    EXPECT_TRUE(live->isSocialNetworkSource());
    EXPECT_EQ(live->sourceType(), KQCalendarSourceType::Exchange);  // isLocalStore is never written
    EXPECT_EQ(phoneLinesContaining("Source's 'name' property has changed from [Mail] to [Post].  Source's persistent ID: [acct-1]"), 1u);
    EXPECT_EQ(phoneLinesContaining("Source's 'isSocialNetworkSource' property has changed from [NO] to [YES]."), 1u);
    EXPECT_EQ(phoneLinesContaining("Source's 'defaultAlarmOffset' property has changed from [-900] to [(null)]."), 1u);
    EXPECT_EQ(open()->calendars().size(), 2u);  // allowing events again deletes nothing

    JYWLog::setObfuscate(true);
    log().clear();
    // The source is now called Post, so this makes a new difference and a change line is due, but
    // its two names must not be readable.
    renamed->setName("Letters");
    ZAVSourceAttributes::configureSourceInStoreWithAttributes(live, store_, renamed);
    EXPECT_EQ(phoneLinesContaining("[Post] to [Letters]"), 0u);
}

TEST_F(AttributesTest, TurningOffAKindDeletesThoseCalendarsAndCommitsFirst)
{
    // Reminders only, so this one has to survive when events are turned off.
    auto tasksID = KQCalendarStoreTesting::seedCalendar(sourceID_, {{"allowedEntityTypes", KQCalendarAllowsReminders}});
    // Seeded without a list of kinds, so it holds events as well and has to go along with the Work
    // calendar.
    auto bothID = KQCalendarStoreTesting::seedCalendar(sourceID_, {{"isImmutable", true}});
    auto live = source();
    auto snapshot = ZAVSourceAttributes::initWithSource(live);
    snapshot->setAllowsEvents(false);

    EXPECT_TRUE(ZAVSourceAttributes::configureSourceInStoreWithAttributes(live, store_, snapshot));
    // A newly opened store shows committed data, which proves that the deletion was saved and not
    // merely pending in store_.
    auto fresh = open();
    EXPECT_EQ(fresh->objectWithObjectID(calendarID_), nullptr);
    EXPECT_EQ(fresh->objectWithObjectID(bothID), nullptr);  // immutable calendars go too
    EXPECT_NE(fresh->objectWithObjectID(tasksID), nullptr);
    // One line for Work and one for the immutable calendar, followed by a single save for both.
    EXPECT_EQ(phoneLinesContaining("Performing a priori deletion of calendar "), 2u);
    EXPECT_EQ(phoneLinesContaining("Successful save after deleting very suspicious calendars."), 1u);
    // The permission is written after the commit, for the caller to save.
    EXPECT_FALSE(live->allowsEvents());
    EXPECT_TRUE(fresh->objectWithObjectIDAs<KQCalendarSource>(sourceID_)->allowsEvents());
    // The caller has to save the source itself. Until then the calendars are already gone while
    // the committed source still allows events.
    ASSERT_TRUE(store_->saveSourceCommitError(live, true, nullptr));
    EXPECT_FALSE(open()->objectWithObjectIDAs<KQCalendarSource>(sourceID_)->allowsEvents());
}

TEST_F(AttributesTest, AFailedCalendarRemovalIsRetriedOnceAndHarmsNoOther)
{
    // Says how many removals are made to fail, how many error lines that gives, and whether the
    // first calendar is left. One failure is absorbed by the retry without an error. Two use up
    // both attempts on the first calendar, which stays with one line logged, while the second
    // calendar is still removed.
    struct Case {
        int failures;
        size_t lines;
        bool firstRemains;
    } cases[] = {{1, 0, false}, {2, 1, true}};
    // Removes the fixture's calendar, which would otherwise be deleted too and could meet the
    // forced failures in place of the first seeded one.
    ASSERT_TRUE(store_->removeCalendarCommitError(calendar(), true, nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        auto firstID = KQCalendarStoreTesting::seedCalendar(sourceID_, {{"allowedEntityTypes", KQCalendarAllowsEvents}});
        auto secondID = KQCalendarStoreTesting::seedCalendar(sourceID_, {{"allowedEntityTypes", KQCalendarAllowsEvents}});
        // Opened after the seeding, so that it contains the two new calendars.
        auto store = open();
        auto live = store->objectWithObjectIDAs<KQCalendarSource>(sourceID_);
        auto first = store->objectWithObjectIDAs<KQCalendar>(firstID);
        log().clear();
        KQCalendarStoreTesting::failNextRemoval(nullptr, c.failures);
        ZAVSourceAttributes::deleteSourcesEventCalendarsInStore(live, store);

        EXPECT_EQ(phoneLinesContaining("Deletion of calendar " + *first->calendarIdentifier() + " didn't go so well: "), c.lines);
        EXPECT_EQ(log().linesAtLevel(KQLogLevel::Error).size(), c.lines);
        // The save happens even if one removal failed, so the successful removals are not lost
        // with it.
        EXPECT_EQ(phoneLinesContaining("Successful save after deleting very suspicious calendars."), 1u);
        // Read through a new store: the removal counts as done once it is committed.
        EXPECT_EQ(open()->objectWithObjectID(first->objectID()) != nullptr, c.firstRemains);
        EXPECT_EQ(open()->objectWithObjectID(secondID), nullptr);
    }

    // A commit that fails is logged with its own error.
    auto store = open();
    // The calendar that survived the two-failure case is still in the source, so this run has
    // something to delete before its commit fails.
    KQCalendarStoreTesting::failNextCommit(KQError::make("Disk", 28));
    log().clear();
    ZAVSourceAttributes::deleteSourcesEventCalendarsInStore(store->objectWithObjectIDAs<KQCalendarSource>(sourceID_), store);
    EXPECT_EQ(phoneLinesContaining("Error committing store after preemptive deletion of calendars: "), 1u);
}

}  // namespace
