// Calendar sync objects: ICS slots, series and reminders as ICS objects, the
// per-identifier metadata, identities and deletions.

#include <gtest/gtest.h>

#include <set>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"
#include "platform/log/KQTransmissionLogger.h"

namespace {

// 604800 seconds, so the detached occurrences seeded one and two weeks after 800000000 fall on
// 800604800 and 801209600.
constexpr double kWeek = 7 * 86400;

class ZAVSyncObjectsTest : public ZizaziTest {
protected:
    // The record map goes into the environment before the event store is made from it, so a row
    // the test writes through map is the one the wrappers find through eventStore. The base
    // fixture runs first, because the seeding below needs its environment.
    void SetUp() override
    {
        ZizaziTest::SetUp();
        environment = ZAVEnvironment::init();
        map = ZAVRecordMap::initWithDatabaseManager(nullptr);
        environment->setRecordMap(map);
        eventStore = ZAVEventStore::initWithEnvironment(environment);
        auto source = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "SRC"}});
        calendarID = KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", "CAL"}});
    }

    static KQCalendarParticipant person(const std::string& name, int64_t status = 1)
    {
        KQCalendarParticipant p;
        p.name = name;
        p.emailAddress = name + "@example.com";
        p.URL = "mailto:" + name + "@example.com";
        p.participantStatus = status;
        return p;
    }

    // Seeds a weekly series of four whose second and third occurrences are detached, one with a
    // new title and one unchanged. The self attendee's participant status is 1 while the
    // invitation status is 2, so a test can tell which of the two a getter returned.
    KQCalendarObjectIDRef seedSeries()
    {
        auto masterID = KQCalendarStoreTesting::seedEventConfigured(calendarID, [](KQCalendarEvent& event) {
            event.setUniqueIdentifier("MASTER");
            event.setTitle("Weekly");
            event.setStartDate(KQDate(800000000));
            event.setEndDate(KQDate(800003600));
            event.setRecurrenceRules({KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Weekly, 1, 4)});
            event.setAttendees({person("ann", 2), person("me", 1)});
            event.setSelfAttendee(person("me"));
            event.setInvitationStatus(2);
        });
        KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(800000000 + kWeek), {{"title", "Moved"}});
        KQCalendarStoreTesting::seedDetachedOccurrence(masterID, KQDate(800000000 + 2 * kWeek), {});
        return masterID;
    }

    std::shared_ptr<ZAVEnvironment> environment;
    std::shared_ptr<ZAVRecordMap> map;
    std::shared_ptr<ZAVEventStore> eventStore;
    KQCalendarObjectIDRef calendarID;
};

// Pins the size at which text is compressed: 2047 bytes stay raw and 2048 are compressed. Either
// way the getter must give back the same bytes, so callers need not know which form is held.
TEST_F(ZAVSyncObjectsTest, ShortTextIsKeptAsItIsLongTextCompressed)
{
    for (size_t length : {size_t{2047}, size_t{2048}}) {
        SCOPED_TRACE(length);
        // The log keeps the lines of the earlier length too, so the check below compares the
        // growth since this point and not the total.
        const size_t before = phoneLinesContaining("Compressed ICS ");
        // Repeats the 14 characters of one ICS line; the modulus stops before the literal's
        // terminating zero, and the repetition gives the compressor something to shrink.
        KQData text(length);
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<uint8_t>("BEGIN:VEVENT\r\n"[i % 14]);
        auto wrapper = ZAVICSWrapper::init();
        wrapper->setICSData(text);
        EXPECT_EQ(wrapper->holdsCompressedICSData(), length == 2048);
        EXPECT_EQ(wrapper->ICSData(), text);
        EXPECT_EQ(phoneLinesContaining("Compressed ICS ") - before, length == 2048 ? 1u : 0u);
        // Clearing has to drop the compressed flag along with the data; otherwise an empty wrapper
        // would still claim to hold compressed text after the 2048 byte round.
        wrapper->setICSData(std::nullopt);
        EXPECT_FALSE(wrapper->ICSData());
        EXPECT_FALSE(wrapper->holdsCompressedICSData());
    }
}

// Hands in one detached occurrence and expects the wrapper of the master, with metadata for the
// master and both occurrences. The second half covers an occurrence that has no master to stand
// for it.
TEST_F(ZAVSyncObjectsTest, ADetachedOccurrenceTravelsAsItsWholeSeries)
{
    auto masterID = seedSeries();
    auto store = open();
    auto master = store->objectWithObjectIDAs<KQCalendarEvent>(masterID);
    auto detached = store->detachedOccurrencesOfEvent(master);
    ASSERT_EQ(detached.size(), 2u);
    // The master's row names an older calendar; an occurrence's row would not count.
    map->setIdentifierForRecordID("MASTER::OLDCAL", masterID);

    // The row value "MASTER::OLDCAL" is split at the double colon, and its second half becomes the
    // old calendar even though the event now lies in CAL.
    auto wrapper = ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(detached[0], std::nullopt, eventStore);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->syncId, "MASTER");
    EXPECT_EQ(wrapper->objectIdentifier(), "MASTER");
    EXPECT_EQ(wrapper->title(), "Weekly");
    // The series counts as one calendar item, although the metadata below has three entries.
    EXPECT_EQ(wrapper->calendarItemCount, 1);
    EXPECT_EQ(wrapper->oldCalendarIdentifier, "OLDCAL");
    EXPECT_EQ(wrapper->ICSWrapperMetadata().size(), 3u);
    for (auto& item : std::vector<std::shared_ptr<KQCalendarEvent>>{master, detached[0], detached[1]})
        EXPECT_TRUE(wrapper->hasPropertiesForIdentifier(*item->uniqueIdentifier())) << *item->uniqueIdentifier();
    EXPECT_EQ(wrapper->selfAttendeeEmailForIdentifier("MASTER"), "me@example.com");
    EXPECT_EQ(wrapper->attendeeStatusForIdentifier("MASTER"), 1);
    // The ICS text must carry the rule as well as the exceptions: a receiver given just the
    // occurrence handed in could not rebuild the series.
    const KQData data = *wrapper->ICSData();
    const std::string ics(data.begin(), data.end());
    EXPECT_NE(ics.find("RRULE:FREQ=WEEKLY;COUNT=4"), std::string::npos);
    // The first and last match differ only if there are at least two. With no match both searches
    // return npos, so the check fails then as well.
    EXPECT_NE(ics.find("RECURRENCE-ID"), ics.rfind("RECURRENCE-ID"));  // both detached occurrences
    // One entry for each start: the master's own and those of the two detached occurrences, with
    // the start date as key and the identifier as value.
    EXPECT_EQ(wrapper->startDateMap().size(), 3u);
    EXPECT_EQ(wrapper->startDateMap().at(KQDate(800000000)), "MASTER");

    // Without a master the occurrence stands alone; without a row the current calendar is the old one.
    auto orphanID = KQCalendarStoreTesting::seedEvent(calendarID, {{"uniqueIdentifier", "ORPHAN"}, {"isDetached", true},
                                                                   {"startDate", KQDate(900)}, {"title", "Orphan"}});
    auto orphan = ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(
        store->objectWithObjectIDAs<KQCalendarItem>(orphanID), std::nullopt, eventStore);
    EXPECT_EQ(orphan->syncId, "ORPHAN");
    EXPECT_EQ(orphan->ICSWrapperMetadata().size(), 1u);
    EXPECT_EQ(orphan->oldCalendarIdentifier, "CAL");
    EXPECT_NE(orphan->description().find("title='Orphan'"), std::string::npos);
}

// Builds two wrappers of the same event, one naming MASTER in the set of items that need an
// invitation and one with no set. The plain getter reports 2 for the first and 0 for the second,
// while the proper getter reports the event's real status regardless of the set.
TEST_F(ZAVSyncObjectsTest, InvitationStatusOnlyForInvitedItemsProperStatusAlways)
{
    auto masterID = seedSeries();
    auto store = open();
    auto master = store->objectWithObjectIDAs<KQCalendarItem>(masterID);
    auto invited = ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(master, std::set<std::string>{"MASTER"}, nullptr);
    auto plain = ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(master, std::nullopt, nullptr);
    EXPECT_EQ(invited->invitationStatusForIdentifier("MASTER"), 2u);
    EXPECT_EQ(plain->invitationStatusForIdentifier("MASTER"), 0u);
    EXPECT_EQ(plain->properInvitationStatusForIdentifier("MASTER"), 2u);
    // For an unknown identifier the proper getter answers nothing, while the plain one answers 0,
    // the same value as for an item that is not invited.
    EXPECT_EQ(plain->properInvitationStatusForIdentifier("NOBODY"), std::nullopt);
    EXPECT_EQ(plain->invitationStatusForIdentifier("NOBODY"), 0u);
    EXPECT_EQ(plain->oldCalendarIdentifier, "CAL");  // without an event store: the current calendar
}

// Two alarms carry a location, yet the transmission log must gain a single line; logging once per
// located alarm would give two. The alarm without a location comes first, so the search has to go
// past it.
TEST_F(ZAVSyncObjectsTest, AReminderWithLocatedAlarmsIsReadOnceForTheTransmissionLog)
{
    auto reminderID = KQCalendarStoreTesting::seedReminderConfigured(calendarID, [](KQCalendarReminder& reminder) {
        reminder.setTitle("Buy milk");
        reminder.setDisplayOrder(7);
        KQCalendarAlarm near, far;
        near.location = "Shop";
        far.location = "Market";
        reminder.setAlarms({KQCalendarAlarm{}, near, far});
    });
    auto wrapper = ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(
        open()->objectWithObjectIDAs<KQCalendarItem>(reminderID), std::nullopt, eventStore);
    EXPECT_TRUE(wrapper->isReminderWithLocation);
    EXPECT_EQ(wrapper->displayOrder, 7);
    EXPECT_EQ(KQTransmissionLoggerTesting::lineCount(ZAVTransmissionLoggerTag), 1u);
    // The reminder is seeded without an identifier of its own, so the test takes the one the
    // wrapper reports.
    const auto id = *wrapper->syncId;
    EXPECT_EQ(wrapper->objectTypeForCalendarItemWithIdentifier(id), ZAVWireItemKind::Reminder);
    EXPECT_EQ(wrapper->entityTypeForCalendarItemWithIdentifier(id), ZAVUnknownItemKind);  // built here, not decoded
}

// Checks how one stored kind is shown to two audiences, then the identifiers of objects that have
// none.
TEST_F(ZAVSyncObjectsTest, ItemKindMappingsAndIdentities)
{
    auto wrapper = ZAVICSWrapper::init();
    // Stored kinds 2 and 3 mark decoded items and appear publicly as 0 and 1, that is, less two.
    // Stored kinds 0 and 1 mark local items and appear publicly as unknown. On the wire just
    // stored kind 1 becomes a reminder; the other three become events.
    struct Case {
        uint64_t recordKind;
        uint64_t publicKind;
        ZAVWireItemKind wireKind;
    } cases[] = {
        {2, 0, ZAVWireItemKind::Event},        // decoded event
        {3, 1, ZAVWireItemKind::Event},        // decoded reminder
        {0, ZAVUnknownItemKind, ZAVWireItemKind::Event},     // local event
        {1, ZAVUnknownItemKind, ZAVWireItemKind::Reminder},  // local reminder
    };
    for (const auto& c : cases) {
        // Nothing was added for "X" before, so asking for its settable properties creates the
        // entry. The read of "missing" further down finds none and must fall back to the unknown
        // kind.
        wrapper->settablePropertiesForCalendarItemIdentifier("X")->entityType = c.recordKind;
        EXPECT_EQ(wrapper->entityTypeForCalendarItemWithIdentifier("X"), c.publicKind) << c.recordKind;
        EXPECT_EQ(wrapper->objectTypeForCalendarItemWithIdentifier("X"), c.wireKind) << c.recordKind;
    }
    EXPECT_EQ(wrapper->entityTypeForCalendarItemWithIdentifier("missing"), ZAVUnknownItemKind);

    // Objects without an identifier answer one placeholder for their life, each its own.
    wrapper->syncId.reset();
    // The order matters: the change type checks at the end pick the calendar at index 1 and the
    // deletion at index 3.
    std::vector<std::shared_ptr<ZWChange>> nameless = {
        wrapper, ZAVCalendarWrapper::initWithCalendarRef(nullptr), ZAVSourceWrapper::initWithAttributes(ZAVSourceAttributes::init()),
        ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType(std::nullopt, std::nullopt, 1)};
    std::set<std::string> placeholders;
    for (auto& change : nameless) {
        // Asked twice, because a placeholder made afresh on each call would still have the right
        // prefix but could not identify the object between two calls.
        const auto first = change->objectIdentifier();
        EXPECT_TRUE(first.starts_with("GARBAGE:")) << first;
        EXPECT_EQ(change->objectIdentifier(), first);
        placeholders.insert(first);
    }
    // A set drops duplicates, so equal sizes prove that the four placeholders all differ.
    EXPECT_EQ(placeholders.size(), nameless.size());
    EXPECT_EQ(nameless[3]->changeType(), 3);
    EXPECT_EQ(nameless[1]->changeType(), 2);
}

// A deleted record can no longer be read, so its identifier has to come from the row mapping. Each
// case gives the record's entity type, its mapping and the deletion expected from them.
TEST_F(ZAVSyncObjectsTest, DeletionsOnlyForKnownKindsWithARowMapping)
{
    // Entity types 1, 2, 3 and 6 become deletion types 2, 4, 3 and 1. Types 4 and 5 give no
    // deletion even with a mapping, and an event without a mapping gives none either. "EV::CAL"
    // yields the calendar CAL, while "BARE" has no separator and so no calendar.
    struct Case {
        int32_t entityType;
        const char* row;
        std::optional<int32_t> deletionType;
        std::optional<std::string> calendar;
    } cases[] = {
        {1, "CAL", 2, std::nullopt},
        {2, "EV::CAL", 4, "CAL"},
        {3, "REM::CAL", 3, "CAL"},
        {6, "SRC", 1, std::nullopt},
        {2, "BARE", 4, std::nullopt},
        {4, "FOUR", std::nullopt, std::nullopt},
        {5, "FIVE", std::nullopt, std::nullopt},
        {2, nullptr, std::nullopt, std::nullopt},
    };
    int64_t row = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row ? c.row : "unmapped");
        // The row is raised before use, so the cases run on rows 101 to 108 and no case can find
        // the mapping of another.
        auto id = KQCalendarObjectID::objectIDWithEntityTypeRowID(c.entityType, ++row);
        if (c.row)
            map->setIdentifierForRecordID(std::string(c.row), id);
        auto deletion = ZAVDeletionWrapper::deletionWrapperForRecordIDEventStore(id, eventStore);
        // Fatal on a mismatch, so the checks below never read an expected type that the case does
        // not have.
        ASSERT_EQ(deletion != nullptr, c.deletionType.has_value());
        if (deletion) {
            EXPECT_EQ(deletion->type(), *c.deletionType);
            EXPECT_EQ(deletion->calendarIdentifier(), c.calendar);
            EXPECT_EQ(deletion->changeType(), 3);
        }
    }
    EXPECT_EQ(ZAVDeletionWrapper::deletionWrapperForRecordIDEventStore(nullptr, eventStore), nullptr);
    EXPECT_NE(ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType("I", "C", 4)->description().find("type=Event"),
              std::string::npos);
}

// Equal addresses share one buffer while the interned entry lives. After it has lapsed a new
// wrapper gets a buffer of its own, with the same text.
TEST_F(ZAVSyncObjectsTest, SelfIdentityStringsAreSharedWhileInterned)
{
    auto a = ZAVICSWrapper::init();
    auto b = ZAVICSWrapper::init();
    a->setSelfAttendeeEmailForIdentifier(std::string("me@example.com"), "A");
    b->setSelfAttendeeEmailForIdentifier(std::string("me@example.com"), "B");
    // Returns the address of the string and not its text, since equal text alone would not show
    // sharing.
    auto buffer = [](const ZAVICSWrapper& w, const char* id) {
        return w.propertiesForCalendarItemIdentifier(id)->selfAttendeeEmail.stringPointer();
    };
    EXPECT_EQ(buffer(*a, "A"), buffer(*b, "B"));
    // Goes well past the lifetime, so the entry is gone by the next use. Wrapper a still holds the
    // old string, so its buffer cannot be reused and the inequality below means a separate string
    // was made.
    advance(ZAVInternedStringLifetime * 3);
    auto c = ZAVICSWrapper::init();
    c->setSelfAttendeeEmailForIdentifier(std::string("me@example.com"), "C");
    EXPECT_NE(buffer(*c, "C"), buffer(*a, "A"));
    EXPECT_EQ(c->selfAttendeeEmailForIdentifier("C"), "me@example.com");
    c->setSelfAttendeeEmailForIdentifier(std::nullopt, "C");
    EXPECT_FALSE(c->selfAttendeeEmailForIdentifier("C"));
}

// Covers the calendar and source objects: where their identifiers come from, the variant without
// attributes, and the answer for a null source.
TEST_F(ZAVSyncObjectsTest, SourceAndCalendarObjects)
{
    auto store = open();
    auto calendar = store->objectWithObjectIDAs<KQCalendar>(calendarID);
    auto wrapper = ZAVCalendarWrapper::initWithCalendarRef(calendar);
    EXPECT_EQ(wrapper->calendarIdentifier, "CAL");
    EXPECT_EQ(wrapper->objectIdentifier(), "CAL");
    ASSERT_TRUE(wrapper->attributes());
    EXPECT_EQ(wrapper->storeIdentifier()->persistentID(), "SRC");
    EXPECT_FALSE(ZAVCalendarWrapper::initWithCalendarRefUseAttributes(calendar, false)->attributes());

    EXPECT_EQ(ZAVSourceWrapper::initWithSource(nullptr), nullptr);
    auto source = ZAVSourceWrapper::initWithSource(calendar->source());
    EXPECT_EQ(source->objectIdentifier(), *source->attributes()->accountPersistentID());
    // The description follows the type set on the attributes afterwards. Type 9 lies outside the
    // named ones and must read "Unknown" instead of failing.
    for (int64_t type : {0, 1, 2, 3, 4, 5, 9}) {
        source->attributes()->setType(type);
        EXPECT_NE(source->description().find("type=" + ZAVSourceTypeName(type) + ">"), std::string::npos);
    }
    EXPECT_EQ(ZAVSourceTypeName(3), "Hosted");
    EXPECT_EQ(ZAVSourceTypeName(9), "Unknown");
}

}  // namespace
