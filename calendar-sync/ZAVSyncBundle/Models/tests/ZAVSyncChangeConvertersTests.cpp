// Sync objects to messages and back: the edge cases that matter and a seeded
// store carried through envelope bytes.

#include <gtest/gtest.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncChangeConverters.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"

namespace {

// Tests for the converter pairs. Some compare the message in memory, to see which fields are
// present, and others send it through carried() to cover the encoding as well.
class ZAVConvertersTest : public ZizaziTest {
protected:
    // Through envelope bytes and back.
    static std::shared_ptr<ZAVPBProtoBuffMessage> carried(const std::function<void(ZAVPBProtoBuffMessage&)>& fill)
    {
        // The filled envelope is turned into bytes and parsed into a new message, so nothing the
        // result holds is shared with the original. EXPECT is used because an ASSERT cannot return
        // from a function that has a result.
        auto envelope = ZAVPBProtoBuffMessage::init();
        fill(*envelope);
        auto back = ZAVPBProtoBuffMessage::initWithData(envelope->data());
        EXPECT_NE(back, nullptr);
        return back;
    }
};

TEST_F(ZAVConvertersTest, CalendarObjectsCarryTheirSourceIdentityAndSnapshot)
{
    auto attributes = ZAVCalendarAttributes::init();
    attributes->setTitle(std::string("Work"));
    attributes->setIsHolidyCalendar(true);
    attributes->setSupportedEntityTypes(3);
    attributes->setSelfIdentityAddress(KQURL::URLWithString("mailto:me@example.com"));
    // Expected wire content for the two ways to identify a source. A local store is sent as the
    // flag alone, and the identifier given with it must not appear. Any other source sends its
    // identifier and leaves the flag out altogether.
    struct Case {
        const char* name;
        std::shared_ptr<ZAVSourceID> source;
        bool localOnWire;
        std::optional<std::string> persistentOnWire;
    } cases[] = {
        {"local store", ZAVSourceID::initWithPersistentIDIsLocalStore(std::string("IGNORED"), true), true, std::nullopt},
        {"persistent identifier", ZAVSourceID::initWithPersistentIDIsLocalStore(std::string("P1"), false), false, "P1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto wrapper = ZAVCalendarWrapper::initWithSourceIdentifierAttributesCalendarIdentifier(c.source, attributes, std::string("CAL"));
        wrapper->oldCalendarIdentifier = "OLD";
        wrapper->isDefaultEventCalendar = true;
        auto message = ZAVPBCalendarWrapperFromCalendarWrapper(*wrapper);
        EXPECT_EQ(message->sourceIdentifier()->hasIsLocalStore(), c.localOnWire);
        EXPECT_EQ(message->sourceIdentifier()->persistentID(), c.persistentOnWire);
        // The old identifier is written to the message, but the decoder does not take it over, as
        // the check on the decoded wrapper shows.
        EXPECT_EQ(message->oldCalendarIdentifier(), "OLD");
        // This flag was never set on the wrapper, yet it is in the message as an explicit false.
        // Optional values such as the published URL and the type are left out when they have no
        // value.
        EXPECT_TRUE(message->hasIsDefaultTaskCalendar());
        EXPECT_FALSE(message->attributes()->hasPublishedURLString());
        EXPECT_TRUE(message->attributes()->hasIsInbox());  // every scalar is present, false too
        EXPECT_FALSE(message->attributes()->hasType());

        auto back = ZAVCalendarWrapperFromPBCalendarWrapper(*message);
        EXPECT_EQ(back->storeIdentifier()->isLocalStore(), c.localOnWire);
        EXPECT_EQ(back->storeIdentifier()->persistentID(), c.persistentOnWire);
        EXPECT_FALSE(back->oldCalendarIdentifier);
        EXPECT_TRUE(back->isDefaultEventCalendar);
        // The explicit false comes back as false, and the two default flags are not mixed up.
        EXPECT_FALSE(back->isDefaultTaskCalendar);
        EXPECT_EQ(back->attributes()->title(), "Work");
        EXPECT_TRUE(back->attributes()->isHolidyCalendar());
        EXPECT_EQ(back->attributes()->supportedEntityTypes(), 3);
        EXPECT_FALSE(back->attributes()->publishedURL());
        EXPECT_EQ(back->attributes()->selfIdentityAddress()->absoluteString(), "mailto:me@example.com");
    }
    // Without a snapshot or a source identity nothing breaks.
    auto bare = ZAVPBCalendarWrapperFromCalendarWrapper(*ZAVCalendarWrapper::initWithCalendarRef(nullptr));
    EXPECT_FALSE(bare->hasAttributes());
    EXPECT_TRUE(bare->hasSourceIdentifier());
    EXPECT_FALSE(ZAVCalendarWrapperFromPBCalendarWrapper(*ZAVPBCalendarWrapper::init())->attributes());
}

TEST_F(ZAVConvertersTest, ICSObjectsInTheFullAndTheMinimalForm)
{
    auto wrapper = ZAVICSWrapper::init();
    wrapper->calendarIdentifier = ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(std::string("CAL"), false);
    wrapper->calendarItemCount = 1;
    wrapper->oldCalendarIdentifier = "OLDCAL";
    wrapper->oldIdentifier = "OLD";
    wrapper->nuevoIdentifier = "NEW";
    // An item and one occurrence of it get the same properties, so that the message has two
    // metadata entries to keep apart.
    for (const char* id : {"M", "M/RID=100"}) {
        auto record = wrapper->settablePropertiesForCalendarItemIdentifier(id);
        // The kind is set from ZAVLocalItemKind, travels as 2 for an event and is read back as a
        // KQCalendarItemKind, so each direction has a mapping of its own.
        record->entityType = static_cast<uint64_t>(ZAVLocalItemKind::Event);
        wrapper->setAttendeeStatusForIdentifier(static_cast<int64_t>(KQCalendarParticipantStatus::Accepted), id);
        wrapper->setTimeChangedForIdentifier(true, id);
        wrapper->setStartDateForIdentifier(KQDate(100), id);
        wrapper->setSelfAttendeeEmailForIdentifier(std::string("me@example.com"), id);
    }
    // Set for "M" alone, so that the entry of "M/RID=100" shows a missing status staying missing
    // and not turning into 0.
    wrapper->setProperInvitationStatusForIdentifier(3, "M");
    const std::string longText(5000, 'x');

    // One wrapper is converted twice, and whether it has text decides the form. With text the
    // message has the full metadata; without it, the metadata is cut down to little more than the
    // kind and the attendee status.
    struct Case {
        const char* name;
        std::optional<KQData> text;
    } cases[] = {{"full", KQData(longText.begin(), longText.end())}, {"minimal", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wrapper->setICSData(c.text);
        auto message = carried([&](auto& e) { e.setICSWrapper(ZAVPBICSWrapperFromICSWrapper(*wrapper)); })->iCSWrapper();
        ASSERT_NE(message, nullptr);
        // Keys and values are two parallel lists joined by index. The loop below reads both, so a
        // wrong count has to stop the test here.
        ASSERT_EQ(message->metadataKeysCount(), 2u);
        ASSERT_EQ(message->metadataValuesCount(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const auto& value = message->metadataValuesAtIndex(i);
            EXPECT_EQ(value->entityType(), 2u);
            // The attendee status is the one property tested here that works the other way round:
            // it is sent when the text is missing.
            EXPECT_EQ(value->hasAttendeeStatus(), !c.text);
            EXPECT_EQ(value->hasSelfAttendeeEmail(), c.text.has_value());
            EXPECT_EQ(value->hasInvitationChangedPropertyFlagDate(), c.text.has_value());
            // The key is looked up at the same index, so the test does not depend on the order of
            // the entries.
            EXPECT_EQ(value->hasProperInvitationStatus(), c.text && message->metadataKeysAtIndex(i) == "M");
        }
        EXPECT_EQ(message->hasICSData(), c.text.has_value());
        EXPECT_EQ(message->hasOldCalendarIdentifier(), c.text.has_value());
        EXPECT_EQ(message->hasOldIdentifier(), c.text.has_value());
        EXPECT_EQ(message->hasNuevoIdentifier(), c.text.has_value());
        if (c.text) {
            EXPECT_EQ(message->iCSData(), c.text);  // plain on the wire
        }

        auto back = ZAVICSWrapperFromPBICSWrapper(*message);
        EXPECT_EQ(back->syncId, wrapper->syncId);
        EXPECT_EQ(back->calendarIdentifier->identifier(), "CAL");
        EXPECT_EQ(back->entityTypeForCalendarItemWithIdentifier("M/RID=100"), static_cast<uint64_t>(KQCalendarItemKind::Event));
        if (c.text) {
            // The text crosses the wire plain, but the decoded wrapper keeps it compressed and
            // unpacks it when ICSData() is called.
            EXPECT_TRUE(back->holdsCompressedICSData());
            EXPECT_EQ(back->ICSData(), c.text);
            EXPECT_EQ(back->oldIdentifier, "OLD");
            EXPECT_EQ(back->nuevoIdentifier, "NEW");
            EXPECT_TRUE(back->timeChangedForIdentifier("M"));
            // Only the time flag was set before sending, so this one must not pick up its value.
            EXPECT_FALSE(back->dateChangedForIdentifier("M"));
            EXPECT_EQ(back->properInvitationStatusForIdentifier("M"), 3u);
            EXPECT_EQ(back->properInvitationStatusForIdentifier("M/RID=100"), std::nullopt);
            EXPECT_EQ(back->startDateForIdentifier("M/RID=100"), KQDate(100));
            EXPECT_EQ(back->selfAttendeeEmailForIdentifier("M"), "me@example.com");
        } else {
            EXPECT_FALSE(back->ICSData());
            EXPECT_EQ(back->attendeeStatusForIdentifier("M"), static_cast<int64_t>(KQCalendarParticipantStatus::Accepted));
            // The wire uses the attendee status enumeration and the wrapper the participant
            // status, so the value is translated on the way out and again on the way back. The
            // check above shows that Accepted survives both steps.
            EXPECT_EQ(message->metadataValuesAtIndex(0)->attendeeStatus(),
                      static_cast<uint64_t>(KQCalendarAttendeeStatusFromParticipantStatus(2)));
        }
    }
}

TEST_F(ZAVConvertersTest, UntrustedICSMessagesDecodeWithoutCrashing)
{
    auto message = ZAVPBICSWrapper::init();
    // Two keys but one value: the decoder has to stop at the shorter list. "A" gets its
    // properties, and "B" is left without any.
    message->addMetadataKeys("A");
    message->addMetadataKeys("B");
    auto value = ZAVPBICSWrapperMetadata::init();
    value->setEntityType(3);
    value->setHasInvitationChangedPropertyFlagTitle(true);  // present, false
    message->addMetadataValues(value);
    // The completion date is the one sign of completion in this message, and it is enough for the
    // decoded wrapper to count as completed.
    message->setTaskCompletionDate(55);
    auto back = ZAVICSWrapperFromPBICSWrapper(*message);
    // Identifiers missing from the message stay missing in the wrapper; no default takes their
    // place.
    EXPECT_FALSE(back->calendarIdentifier);
    EXPECT_FALSE(back->syncId);
    EXPECT_TRUE(back->isTaskCompleted());
    EXPECT_EQ(back->taskCompletionDate, 55);
    EXPECT_TRUE(back->hasPropertiesForIdentifier("A"));
    EXPECT_FALSE(back->hasPropertiesForIdentifier("B"));  // a key without its value
    EXPECT_EQ(back->entityTypeForCalendarItemWithIdentifier("A"), static_cast<uint64_t>(KQCalendarItemKind::Reminder));

    auto reminder = ZAVICSWrapper::init();
    reminder->settablePropertiesForCalendarItemIdentifier("R")->entityType = static_cast<uint64_t>(ZAVLocalItemKind::Reminder);
    // The encoder writes 3 for a reminder, the same number that was decoded as a reminder above,
    // so the two mappings agree.
    EXPECT_EQ(ZAVPBICSWrapperFromICSWrapper(*reminder)->metadataValuesAtIndex(0)->entityType(), 3u);
}

TEST_F(ZAVConvertersTest, SourcesDeletionsAndCensuses)
{
    // A missing alarm offset has to stay distinct from a number, so it is sent without the field
    // and comes back empty, while 900 comes back as 900.
    struct Case {
        std::optional<int64_t> offset;
    } cases[] = {{std::nullopt}, {900}};
    for (const auto& c : cases) {
        auto attributes = ZAVSourceAttributes::init();
        attributes->setName(std::string("Mail"));
        attributes->setType(1);
        attributes->setIsSocialNetworkSource(true);
        attributes->setAccountPersistentID(std::string("ACC"));
        attributes->setDefaultAlarmOffset(c.offset);
        auto message = carried([&](auto& e) {
                           e.setStoreWrapper(ZAVPBSourceWrapperFromSourceWrapper(*ZAVSourceWrapper::initWithAttributes(attributes)));
                       })->storeWrapper();
        EXPECT_EQ(message->attributes()->hasDefaultAlarmOffset(), c.offset.has_value());
        // The flag was not set above, but it is sent all the same, as an explicit false.
        EXPECT_TRUE(message->attributes()->hasIsLocalStore());
        auto back = ZAVSourceWrapperFromPBSourceWrapper(*message);
        EXPECT_EQ(back->attributes()->defaultAlarmOffset(), c.offset);
        EXPECT_EQ(back->attributes()->type(), 1);
        EXPECT_TRUE(back->attributes()->isSocialNetworkSource());
        // The wrapper is identified by the persistent identifier of its account, which therefore
        // has to survive the trip.
        EXPECT_EQ(back->objectIdentifier(), "ACC");
    }
    // Even a message without attributes gives a source wrapper with an attributes object that has
    // no name. The calendar converter differs here: it leaves the attributes null.
    EXPECT_FALSE(ZAVSourceWrapperFromPBSourceWrapper(*ZAVPBSourceWrapper::init())->attributes()->name());

    // A deletion without an identifier still gets a syncId, made up with a fixed prefix, so the
    // field is filled in either way. The missing calendar identifier is simply left out.
    auto nameless = ZAVPBDeletionWrapperFromDeletionWrapper(
        *ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType(std::nullopt, std::nullopt, 3));
    EXPECT_TRUE(nameless->syncId()->starts_with("GARBAGE:"));
    EXPECT_FALSE(nameless->hasCalendarIdentifier());
    auto deletion = ZAVDeletionWrapperFromPBDeletionWrapper(*ZAVPBDeletionWrapperFromDeletionWrapper(
        *ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType(std::string("E"), std::string("C"), 4)));
    EXPECT_EQ(deletion->identifier(), "E");
    EXPECT_EQ(deletion->calendarIdentifier(), "C");
    EXPECT_EQ(deletion->type(), 4);

    // The two dates lie 1209600 seconds, or 14 days, apart, give or take their fractions. Those
    // fractions would be lost if the message kept whole seconds or single-precision numbers, and
    // the exact comparisons below would then fail.
    auto census = ZAVValidationWrapper::withSpan(KQDate(800000000.123456), KQDate(801209600.654321));
    census->setMasterCount(12);
    census->setOccurrenceCount(40);
    auto read = ZAVValidationWrapperFromPBValidationWrapper(
        *carried([&](auto& e) { e.setValidationWrapper(ZAVPBValidationWrapperFromValidationWrapper(*census)); })->validationWrapper());
    EXPECT_EQ(read->start(), census->start());
    EXPECT_EQ(read->end(), census->end());
    EXPECT_EQ(read->masterCount(), 12);
    EXPECT_EQ(read->occurrenceCount(), 40);
    EXPECT_TRUE(read->isEqual(*census));
}

TEST_F(ZAVConvertersTest, ASeededStoreRoundTripsThroughEnvelopeBytes)
{
    // The seeding goes from the outside in, because each call needs the ID returned by the one
    // before: source, calendar, then the items in it.
    auto source = KQCalendarStoreTesting::seedSource({{"sourceIdentifier", "SRC"}, {"title", "Account"}});
    auto calendarID = KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", "CAL"}, {"title", "Home"}});
    auto seriesID = KQCalendarStoreTesting::seedSeries(calendarID, KQDate(800000000), 3600,
                                                       KQCalendarRecurrenceRule::rule(KQCalendarRecurrenceFrequency::Daily, 1, 5),
                                                       {{"uniqueIdentifier", "S"}, {"title", "Run"}});
    // 800086400 is 800000000 + 86400, the second day of the daily series. This occurrence gets a
    // title of its own, so the recurrence rule alone no longer describes the series.
    KQCalendarStoreTesting::seedDetachedOccurrence(seriesID, KQDate(800086400), {{"title", "Run late"}});
    auto reminderID = KQCalendarStoreTesting::seedReminder(calendarID, {{"uniqueIdentifier", "R"}, {"title", "Stretch"},
                                                                        {"completionDate", KQDate(799999000)}});
    // The IDs from the seeding are looked up in this store, so it is opened once the seeding is
    // done.
    auto store = open();
    auto environment = ZAVEnvironment::init();
    // The record map is in place before the event store is built on the environment and before the
    // wrappers below are made through it.
    environment->setRecordMap(ZAVRecordMap::initWithDatabaseManager(nullptr));
    auto eventStore = ZAVEventStore::initWithEnvironment(environment);

    auto sourceObject = ZAVSourceWrapper::initWithSource(store->objectWithObjectIDAs<KQCalendarSource>(source));
    auto sourceBack = ZAVSourceWrapperFromPBSourceWrapper(
        *carried([&](auto& e) { e.setStoreWrapper(ZAVPBSourceWrapperFromSourceWrapper(*sourceObject)); })->storeWrapper());
    // Compared with the object that was sent, so the check holds whichever attribute the
    // identifier is derived from.
    EXPECT_EQ(sourceBack->objectIdentifier(), sourceObject->objectIdentifier());
    EXPECT_EQ(sourceBack->attributes()->name(), "Account");

    auto calendarObject = ZAVCalendarWrapper::initWithCalendarRef(store->objectWithObjectIDAs<KQCalendar>(calendarID));
    auto calendarBack = ZAVCalendarWrapperFromPBCalendarWrapper(
        *carried([&](auto& e) { e.setCalendarWrapper(ZAVPBCalendarWrapperFromCalendarWrapper(*calendarObject)); })->calendarWrapper());
    EXPECT_EQ(calendarBack->objectIdentifier(), "CAL");
    EXPECT_EQ(calendarBack->attributes()->title(), "Home");

    // A recurring series with a changed occurrence and a completed reminder go through the same
    // steps. Their text and metadata are generated, so the checks compare with the sent object and
    // not with literals.
    for (const auto& id : {seriesID, reminderID}) {
        auto object = ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(store->objectWithObjectIDAs<KQCalendarItem>(id),
                                                                                std::nullopt, eventStore);
        auto back = ZAVICSWrapperFromPBICSWrapper(
            *carried([&](auto& e) { e.setICSWrapper(ZAVPBICSWrapperFromICSWrapper(*object)); })->iCSWrapper());
        EXPECT_EQ(back->objectIdentifier(), object->objectIdentifier());
        EXPECT_EQ(back->ICSData(), object->ICSData());
        // The loop below checks that each identifier sent has arrived. This equal size adds that
        // none were gained on the way.
        EXPECT_EQ(back->ICSWrapperMetadata().size(), object->ICSWrapperMetadata().size());
        EXPECT_EQ(back->calendarIdentifier->identifier(), "CAL");
        EXPECT_EQ(back->oldCalendarIdentifier, object->oldCalendarIdentifier);
        object->enumerateCalendarItemIdentifiersUsingBlock([&](const std::string& item) {
            EXPECT_TRUE(back->hasPropertiesForIdentifier(item)) << item;
            // Not every item needs a start date. If both sides lack one, the same default stands
            // in on each side and they compare equal.
            EXPECT_EQ(back->startDateForIdentifier(item).value_or(KQDate()), object->startDateForIdentifier(item).value_or(KQDate()));
        });
        // The text imports into another store's calendar as an equal item.
        auto target = KQCalendarStore::init();
        // The sync identifier is part of the calendar's name, so each round of the loop imports
        // into a calendar of its own.
        auto other = KQCalendarStoreTesting::seedCalendar(source, {{"calendarIdentifier", "CAL2-" + *object->syncId}});
        auto imported = target->importICSDataIntoCalendarsOptions({*back->ICSData()}, {target->objectWithObjectIDAs<KQCalendar>(other)}, 0);
        // One text went in, so its result is the first list. The series must come back as a single
        // item even with its changed occurrence, and the size is asserted before the element is
        // read.
        ASSERT_EQ(imported[0].size(), 1u);
        // The imported item is known by the wrapper's sync identifier, which ties the identity in
        // the message to the one inside the text.
        EXPECT_EQ(imported[0][0]->uniqueIdentifier(), object->syncId);
        EXPECT_EQ(imported[0][0]->title(), object->title());
    }
}

}  // namespace
