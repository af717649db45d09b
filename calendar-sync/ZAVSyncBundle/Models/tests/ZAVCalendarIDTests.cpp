#include <gtest/gtest.h>

#include <set>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarEntityHelpers.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarID.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"
#include "platform/core/KQString.h"

namespace {

using CalendarIdentityTest = ZizaziTest;

// A null pointer becomes nullopt and not an empty text. The check is also needed because a
// std::string must not be built from a null pointer.
std::shared_ptr<ZAVCalendarID> identity(const char* identifier, bool local = false)
{
    return ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(identifier ? std::optional<std::string>(identifier)
                                                                              : std::nullopt,
                                                                   local);
}

TEST_F(CalendarIdentityTest, EqualIdentitiesAreInternedUntilTheCacheEmpties)
{
    auto first = identity("cal-1");
    advance(29);
    // Comparing shared_ptr values compares addresses, so this asks for the very same object and
    // not for an equal one.
    EXPECT_EQ(identity("cal-1"), first);
    // The cache empties after a whole unused period.
    advance(61);
    auto second = identity("cal-1");
    // The test still holds first, so its address cannot be reused. A different address therefore
    // proves that the cache made a new object, and the next lines show that the two still count as
    // equal.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isEqual(*first));
    EXPECT_EQ(second->hash(), first->hash());
    EXPECT_EQ(second->hash(), KQString::stringHash("cal-1"));

    // At most 50 entries: the least recently used goes first.
    auto oldest = identity("cal-2");
    // With cal-1, cal-2 and these 50 there are 52 identities for 50 places, so the two oldest fall
    // out and cal-2 has to be made again.
    for (int i = 0; i < 50; ++i)
        identity(("other-" + std::to_string(i)).c_str());
    EXPECT_NE(identity("cal-2"), oldest);
}

TEST_F(CalendarIdentityTest, DefaultLocalIdentitiesShareOneEntryAndEqualOnlyEachOther)
{
    auto local = identity("first", true);
    // The flag decides the entry and the identifier is ignored, so the second call gets the first
    // object back, still carrying the text "first".
    auto again = identity("second", true);
    EXPECT_EQ(again, local);
    EXPECT_EQ(again->identifier(), "first");
    EXPECT_EQ(identity(">>LOCAL<<"), local);  // an ordinary text that is the key
    // Default-local identities are equal whatever their identifiers say, so the hash cannot come
    // from the identifier. All of them need one fixed value.
    EXPECT_EQ(local->hash(), 1u);

    advance(61);
    // The cache has emptied, so this is a second default-local object, this time without an
    // identifier. It gives the table below a pair that is equal without being the same object.
    auto other = identity(nullptr, true);
    EXPECT_NE(other, local);
    auto plain = identity("first");
    // The mixed pair is tried in both directions because isEqual has to be symmetric: the shared
    // text "first" must not make a default-local and an ordinary identity equal from either side.
    struct Case {
        const char* name;
        std::shared_ptr<ZAVCalendarID> a, b;
        bool equal;
    } cases[] = {
        {"two default-local", local, other, true},
        {"default-local and ordinary with its identifier", local, plain, false},
        {"ordinary and default-local", plain, local, false},
        {"ordinary pair", plain, identity("first"), true},
        {"different identifiers", plain, identity("third"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
        // Equal objects must have equal hashes. Unequal ones may collide, so nothing is asked of
        // them.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash());
        }
    }
    // An object of another class has to compare as unequal instead of being read as a calendar
    // identity.
    EXPECT_FALSE(plain->isEqual(*KQCalendarObjectID::objectIDWithEntityTypeRowID(1, 1)));
    // Without an identifier nothing is interned, and nothing equals it.
    auto nameless = identity(nullptr);
    EXPECT_NE(identity(nullptr), nameless);
    EXPECT_FALSE(nameless->isEqual(*identity(nullptr)));
    // The same object still equals itself, although two identities without an identifier do not
    // equal each other.
    EXPECT_TRUE(nameless->isEqual(*nameless));

    EXPECT_NE(local->description().find("; Default local calendar>"), std::string::npos);
    EXPECT_NE(plain->description().find("; UUID: first>"), std::string::npos);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(plain->description().rfind("<ZAVCalendarID 0x", 0), 0u);
}

TEST_F(CalendarIdentityTest, IdentitiesFromStoreCalendarsFollowTheRememberedDefaultLocalCalendar)
{
    auto local = KQCalendarStoreTesting::seedLocalStore();
    auto otherID = KQCalendarStoreTesting::seedCalendar(local.source, {{"title", "Other"}});
    auto store = open();
    auto defaultLocal = store->objectWithObjectIDAs<KQCalendar>(local.defaultLocalCalendar);

    // The default local calendar was seeded after anything that could have been remembered, so
    // until the reset it is treated like any other calendar and keeps its own identifier.
    auto before = ZAVCalendarID::initWithCalendar(defaultLocal);
    EXPECT_FALSE(before->isDefaultLocalCalendar());
    EXPECT_EQ(before->identifier(), defaultLocal->calendarIdentifier());

    // The count shows that the reset itself does the lookup, on one connection, and does not leave
    // it to the next initWithCalendar.
    const size_t opened = KQCalendarStoreTesting::connectionsOpened();
    ZAVCalendarID::resetLocalCalendarCache();
    EXPECT_EQ(KQCalendarStoreTesting::connectionsOpened(), opened + 1);
    auto after = ZAVCalendarID::initWithCalendar(defaultLocal);
    EXPECT_TRUE(after->isDefaultLocalCalendar());
    // Once recognised, the calendar is named by the flag alone. Code that needs its identifier has
    // to find the calendar in a store first, as the lookup below does.
    EXPECT_EQ(after->identifier(), std::nullopt);
    auto other = ZAVCalendarID::initWithCalendar(store->objectWithObjectIDAs<KQCalendar>(otherID));
    EXPECT_FALSE(other->isDefaultLocalCalendar());

    EXPECT_EQ(ZAVCalendarID::calendarInStoreWithZAVCalendarID(store, after), defaultLocal);
    EXPECT_EQ(ZAVCalendarID::calendarInStoreWithZAVCalendarID(store, other)->title(), "Other");
    // An unknown identifier gives null, with no fallback to the default local calendar.
    EXPECT_EQ(ZAVCalendarID::calendarInStoreWithZAVCalendarID(store, identity("missing")), nullptr);
    EXPECT_EQ(ZAVCalendarID::initWithCalendar(nullptr), nullptr);

    // A calendar whose connection is gone belongs to no store.
    auto orphaned = open()->objectWithObjectIDAs<KQCalendar>(otherID);
    EXPECT_EQ(ZAVCalendarID::initWithCalendar(orphaned), nullptr);
}

TEST_F(CalendarIdentityTest, SourceIdentitiesNameTheLocalStoreByRole)
{
    auto local = KQCalendarStoreTesting::seedLocalStore();
    auto mailID = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "acct-7"}});
    auto store = open();

    auto localID = ZAVSourceID::initWithSource(store->localSource());
    EXPECT_TRUE(localID->isLocalStore());
    EXPECT_EQ(localID->persistentID(), std::nullopt);
    auto mail = ZAVSourceID::initWithSource(store->objectWithObjectIDAs<KQCalendarSource>(mailID));
    EXPECT_FALSE(mail->isLocalStore());
    EXPECT_EQ(mail->persistentID(), "acct-7");
    EXPECT_EQ(ZAVSourceID::initWithSource(nullptr), nullptr);
    // Sources differ from calendars here: a source whose connection is gone still yields an
    // identity, but one that is not the local store and has no persistent ID.
    auto orphaned = open()->objectWithObjectIDAs<KQCalendarSource>(mailID);
    auto detached = ZAVSourceID::initWithSource(orphaned);
    EXPECT_FALSE(detached->isLocalStore());
    EXPECT_EQ(detached->persistentID(), std::nullopt);

    EXPECT_TRUE(ZAVSourceID::eventSourceForDatabaseIdentifier(store, localID)->objectID()->isEqual(*local.source));
    EXPECT_TRUE(ZAVSourceID::eventSourceForDatabaseIdentifier(store, mail)->objectID()->isEqual(*mailID));
    EXPECT_EQ(ZAVSourceID::eventSourceForDatabaseIdentifier(
                  store, ZAVSourceID::initWithPersistentIDIsLocalStore("nope", false)),
              nullptr);
    // Text and flag are the same on both sides and the result is still false, so source identities
    // must not be compared by isEqual to find out whether they name the same source.
    EXPECT_FALSE(mail->isEqual(*ZAVSourceID::initWithPersistentIDIsLocalStore("acct-7", false)));

    EXPECT_NE(localID->description().find("; Local store>"), std::string::npos);
    EXPECT_NE(mail->description().find("; persistentID: acct-7>"), std::string::npos);
    JYWLog::setObfuscate(true);
    const auto tag = KQFormat("[%08lx]", static_cast<unsigned long>(KQString::stringHash("acct-7") & 0xffffffffu));
    EXPECT_NE(mail->description().find("; persistentID: " + tag + ">"), std::string::npos);
}

TEST_F(CalendarIdentityTest, DebugDescriptionsShowTitleAndLocalDate)
{
    auto sourceID = KQCalendarStoreTesting::seedSource({});
    auto calendarID = KQCalendarStoreTesting::seedCalendar(sourceID, {});
    // 2026-01-01T00:00:00Z is 2025-12-31 16:00 in Los Angeles.
    const KQDate newYear(kStartWallTime);
    auto store = open();
    auto event = store->objectWithObjectIDAs<KQCalendarItem>(
        KQCalendarStoreTesting::seedEvent(calendarID, {{"title", "Party"}, {"startDate", newYear}}));
    // Ninety minutes after 16:00 gives 17:30, and the missing title prints as (nil).
    auto untitled = store->objectWithObjectIDAs<KQCalendarItem>(
        KQCalendarStoreTesting::seedEvent(calendarID, {{"startDate", newYear.dateByAddingTimeInterval(90 * 60)}}));
    auto reminder = store->objectWithObjectIDAs<KQCalendarItem>(
        KQCalendarStoreTesting::seedReminder(calendarID, {{"title", "Call"}}));
    auto due = store->objectWithObjectIDAs<KQCalendarItem>(
        KQCalendarStoreTesting::seedReminder(calendarID, {{"title", "Pay"}, {"dueDate", newYear}, {"startDate", KQDate(0)}}));

    struct Case {
        std::shared_ptr<KQCalendarItem> item;
        const char* text;
    } cases[] = {
        {event, "\"Party\".20251231/1600"},
        {untitled, "\"(nil)\".20251231/1730"},
        {reminder, "\"Call\".00000000/0000"},
        {due, "\"Pay\".20251231/1600"},  // a reminder shows its due date, not its start
    };
    for (const auto& c : cases)
        EXPECT_EQ(dbs_debugDesc(*c.item), c.text);
    // Four items but two dates: the event and the due reminder share newYear, the untitled event
    // adds the second, and the reminder without a due date adds none.
    EXPECT_EQ(kq::detail::debugDescCachedDateCount(), 2u);

    JYWLog::setObfuscate(true);
    EXPECT_EQ(dbs_debugDesc(*event),
              KQFormat("\"[%08lx]\".20251231/1600", static_cast<unsigned long>(KQString::stringHash("Party") & 0xffffffffu)));

    // At most 25 dates are kept.
    for (int i = 0; i < 40; ++i) {
        // Step 0 repeats newYear, which is already cached. Together with the 17:30 date the test
        // uses 41 different dates, well over the 25 that may stay.
        event->setStartDate(newYear.dateByAddingTimeInterval(i * 3600.0));
        dbs_debugDesc(*event);
    }
    EXPECT_EQ(kq::detail::debugDescCachedDateCount(), 25u);
}

TEST_F(CalendarIdentityTest, GarbageIdentifiersAreNewEachTime)
{
    std::set<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        const std::string made = dbs_garbageUUID();
        EXPECT_EQ(made.rfind("GARBAGE:", 0), 0u);
        // "GARBAGE:" is eight characters long, so the rest from position 8 must parse as a UUID.
        EXPECT_TRUE(KQUUID::initWithUUIDString(made.substr(8)).has_value());
        seen.insert(made);
    }
    // The set drops duplicates, so a size of 3 means that no two results were the same.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CalendarIdentityTest, EntityIdentifiersComeFromTheKindOfEntity)
{
    auto sourceID = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "S"}});
    auto calendarID = KQCalendarStoreTesting::seedCalendar(sourceID, {{"calendarIdentifier", "C"}});
    auto eventID = KQCalendarStoreTesting::seedEvent(calendarID, {{"uniqueIdentifier", "E"}});
    auto reminderID = KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "R"}});
    auto store = open();
    auto other = KQCalendarItem::calendarItemWithEntityTypeEventStore(KQCalendarEntityType::OtherItem, store);
    struct Case {
        // The common base type lets the table mix stored entities with an object ID, which is a
        // KQObject but no entity, and with null. Both of these must give no identifier.
        std::shared_ptr<const KQObject> entity;
        std::optional<std::string> identifier;
    } cases[] = {
        {store->objectWithObjectID(sourceID), "S"},
        {store->objectWithObjectID(calendarID), "C"},
        {store->objectWithObjectID(eventID), "E"},
        {store->objectWithObjectID(reminderID), "R"},
        {other, std::nullopt},
        {eventID, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZAVIdentifierForCalendarEntity(c.entity), c.identifier);
}

}  // namespace
