/*
 * Checks the wire format of the calendar messages byte by byte, along with their dictionary form,
 * presence flags, merging and copying. A table of cases drives one parameterized test that encodes
 * a message, compares the bytes, reads them back and compares the two messages. The separate tests
 * cover malformed input, a field that is dropped, lists of unequal length and the sharing of
 * nested objects. In the byte strings a tag is the field number times 8 plus the wire type: 0 for
 * a varint, 1 for eight fixed bytes, 2 for a length and its bytes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const WPCodable& message) { return message.data(); }

// make builds a new message per call, so cases share no state. expected serves twice, as the
// output to match and as the input to read back.
struct EncodingCase {
    const char* name;
    std::function<std::shared_ptr<WPCodable>()> make;
    Bytes expected;
};
// GoogleTest calls this to show a parameter, so a failure prints the case name and not a dump of
// the object's bytes.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

// The table is built on the first call and then kept for the life of the process. Names must be
// unique and hold only letters, digits or underscores, since they become test names.
const std::vector<EncodingCase>& encodingCases() {
    static const std::vector<EncodingCase> cases{
        {"CalendarUUIDAlone", [] {
             auto m = ZAVPBCalendarAttributes::init();
             m->setUUID("A");
             return m;
         }, {0x0A, 0x01, 0x41}},
        {"CalendarIsHiddenFalseIsStillWritten", [] {
             // Presence follows the setter, not the value: false is written as field 4 with a 0.
             auto m = ZAVPBCalendarAttributes::init();
             m->setIsHidden(false);
             return m;
         }, {0x20, 0x00}},
        {"CalendarNegativeDisplayOrderTakesTenBytes", [] {
             // The value is widened to 64 bits with its sign, and 64 set bits need ten groups of
             // seven: nine 0xFF and a last 0x01. The tag takes two bytes, as field 20 gives 160,
             // which is above 127.
             auto m = ZAVPBCalendarAttributes::init();
             m->setDisplayOrder(-1);
             return m;
         }, {0xA0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"CalendarTagsPastTheGap", [] {
             // These tags take two bytes: 0xAA 0x02 is 42 + 2 * 128 = 298, field 37 with wire type
             // 2. The others are fields 39 and 50.
             auto m = ZAVPBCalendarAttributes::init();
             m->setNotes("n");
             m->setSubCalAccountID("s");
             m->setOwnerIdentityLastName("o");
             return m;
         }, {0xAA, 0x02, 0x01, 0x6E, 0xBA, 0x02, 0x01, 0x73, 0x92, 0x03, 0x01, 0x6F}},
        {"LocalStoreSourceIsItsFlagAlone", [] {
             auto m = ZAVPBSourceID::init();
             m->setIsLocalStore(true);
             return m;
         }, {0x10, 0x01}},
        {"SourceAlarmOffsetUnsetIsNotWritten", [] {
             auto m = ZAVPBSourceAttributes::init();
             m->setType(3);
             return m;
         }, {0x18, 0x03}},
        {"SourceAlarmOffsetZeroIsWritten", [] {
             auto m = ZAVPBSourceAttributes::init();
             m->setDefaultAlarmOffset(0);
             return m;
         }, {0x10, 0x00}},
        {"SourceNegativeAlarmOffsetTravelsAsItsUnsignedPattern", [] {
             // An unsigned 32-bit field isn't widened with a sign: 4294967295 fits in five bytes,
             // where the display order of -1 above takes ten.
             auto m = ZAVPBSourceAttributes::init();
             m->setDefaultAlarmOffset(static_cast<uint32_t>(-1));
             return m;
         }, {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"SourceWrapperWithoutAttributesIsEmpty", [] { return ZAVPBSourceWrapper::init(); }, {}},
        {"DefaultLocalCalendarIsItsFlagAlone", [] {
             auto m = ZAVPBCalendarIdentifier::init();
             m->setIsDefaultLocalCalendar(true);
             return m;
         }, {0x10, 0x01}},
        {"ItemDisplayOrderZeroIsEightBytes", [] {
             // Unlike the calendar's display order, the item's is a fixed eight-byte field (0x59
             // is field 11, wire type 1), so its size doesn't depend on the value.
             auto m = ZAVPBICSWrapper::init();
             m->setDisplayOrder(0);
             return m;
         }, {0x59, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"ItemCompletionDateIsADouble", [] {
             // 1.5 is 0x3FF8000000000000 as a double; the low byte goes first, so F8 3F come last.
             auto m = ZAVPBICSWrapper::init();
             m->setCalendarItemCount(1);
             m->setTaskCompletionDate(1.5);
             return m;
         }, {0x18, 0x01, 0x41, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"ItemKeysAllPrecedeEntries", [] {
             // The entry is added before the keys, yet both keys (field 4) are written first, then
             // the entry (field 5). A reader has to pair them by position in the two lists.
             auto m = ZAVPBICSWrapper::init();
             auto entry = ZAVPBICSWrapperMetadata::init();
             entry->setEntityType(2);
             m->addMetadataValues(entry);
             m->addMetadataKeys("a");
             m->addMetadataKeys("b");
             m->setSyncID("s");
             return m;
         }, {0x22, 0x01, 0x61, 0x22, 0x01, 0x62, 0x2A, 0x02, 0x18, 0x02, 0x32, 0x01, 0x73}},
        {"StatusOnlyEntry", [] {
             // A start date of 0 is a set value and takes its eight bytes; 0x89 0x01 is 137, field
             // 17 with wire type 1.
             auto m = ZAVPBICSWrapperMetadata::init();
             m->setEntityType(2);
             m->setAttendeeStatus(7);
             m->setStartDate(0);
             return m;
         }, {0x18, 0x02, 0x70, 0x07, 0x89, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"EventDeletion", [] {
             auto m = ZAVPBDeletionWrapper::init();
             m->setSyncId("E1");
             m->setType(4);
             m->setCalendarIdentifier("C");
             return m;
         }, {0x0A, 0x02, 0x45, 0x31, 0x10, 0x04, 0x1A, 0x01, 0x43}},
        {"ValidationAlwaysCarriesShowAlert", [] {
             auto m = ZAVPBValidationWrapper::init();
             m->setMasterCount(3);
             m->setOccurrenceCount(0);
             m->setShowAlert(false);
             return m;
         }, {0x18, 0x03, 0x20, 0x00, 0x28, 0x00}},
        {"ReminderCompleteFalseIsWritten", [] {
             auto m = ZAVPBSetReminderComplete::init();
             m->setIsComplete(false);
             m->setExternalIdentifier("x");
             return m;
         }, {0x08, 0x00, 0x22, 0x01, 0x78}},
        {"ParticipantStatusAndSpan", [] {
             auto m = ZAVPBSetParticipantStatus::init();
             m->setStatus(2);
             m->setSpan(1);
             return m;
         }, {0x08, 0x02, 0x10, 0x01}},
        {"SnoozeAmountIsADouble", [] {
             auto m = ZAVPBSetAlarmSnooze::init();
             m->setSnoozeAmount(300);
             m->setStoreIdentifier("s");
             return m;
         }, {0x09, 0, 0, 0, 0, 0, 0xC0, 0x72, 0x40, 0x3A, 0x01, 0x73}},
        {"DeleteEventStartAndSpan", [] {
             // The span is set first but written last: the output follows the field numbers (3,
             // then 7), not the order of the setters.
             auto m = ZAVPBDeleteEvent::init();
             m->setSpan(1);
             m->setEventStart(1.5);
             return m;
         }, {0x19, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0x38, 0x01}},
    };
    return cases;
}

class CalendarMessageEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(CalendarMessageEncoding, EncodesExactlyAndReadsBackEqual) {
    auto message = GetParam().make();
    EXPECT_EQ(bytesOf(*message), GetParam().expected);
    // The second message starts empty from the class object and is filled from the expected bytes,
    // not from the first one's output, so reading is checked on its own. A failed read stops the
    // test, since comparing a half-read message would say nothing.
    auto again = std::static_pointer_cast<WPCodable>(message->objectClass()->create());
    ASSERT_TRUE(again->readFromData(GetParam().expected));
    EXPECT_TRUE(message->isEqual(*again));
    EXPECT_EQ(message->hash(), again->hash());
}

INSTANTIATE_TEST_SUITE_P(Messages, CalendarMessageEncoding, ::testing::ValuesIn(encodingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarMessages, NeverSetScalarIsAbsentFromBytesAndDictionary) {
    auto m = ZAVPBCalendarAttributes::init();
    m->setTitle("Work");
    EXPECT_FALSE(m->hasIsHidden());
    EXPECT_EQ(bytesOf(*m), (Bytes{0x12, 0x04, 'W', 'o', 'r', 'k'}));
    EXPECT_TRUE(m->dictionaryRepresentation().objectForKey(KQValue("isHidden")).isNil());
}

TEST(CalendarMessages, DictionaryKeysFollowTheFieldNamesExceptTheRenamedOnes) {
    auto attributes = ZAVPBCalendarAttributes::init();
    attributes->setUUID("U");
    attributes->setIsHidden(false);
    auto ics = ZAVPBICSWrapper::init();
    ics->setICSData(KQData{'B'});
    ics->setSyncID("s");
    auto envelope = ZAVPBProtoBuffMessage::init();
    envelope->setICSWrapper(ics);
    envelope->setStoreWrapper(ZAVPBSourceWrapper::init());
    envelope->setPacketNumber(7);

    KQDictionary a = attributes->dictionaryRepresentation();
    EXPECT_EQ(a.objectForKey(KQValue("UUID")), KQValue("U"));
    EXPECT_EQ(a.objectForKey(KQValue("isHidden")), KQValue(false));
    EXPECT_EQ(a.count(), 2u);

    KQDictionary e = envelope->dictionaryRepresentation();
    EXPECT_EQ(e.count(), 3u);
    // The source wrapper was set but is empty; it still gets its key, with an empty dictionary as
    // value.
    EXPECT_EQ(e.objectForKey(KQValue("storeWrapper")), KQValue(KQDictionary()));
    EXPECT_EQ(e.objectForKey(KQValue("packetNumber")), KQValue(uint32_t{7}));
    KQDictionary i = e.objectForKey(KQValue("ICSWrapper")).dictionaryValue();
    EXPECT_EQ(i.objectForKey(KQValue("ICSData")), KQValue(KQData{'B'}));
    EXPECT_EQ(i.objectForKey(KQValue("syncID")), KQValue("s"));
}

TEST(CalendarMessages, MetadataKeysStayInTheDictionaryOnceTheListExists) {
    auto ics = ZAVPBICSWrapper::init();
    EXPECT_TRUE(ics->dictionaryRepresentation().objectForKey(KQValue("metadataKeys")).isNil());

    ics->addMetadataKeys("k");
    ics->addMetadataValues(ZAVPBICSWrapperMetadata::init());
    // Clearing empties the lists without undoing that they were created. The keys then show as an
    // empty array, while the emptied values list gets no key at all.
    ics->clearMetadataKeys();
    ics->clearMetadataValues();
    KQDictionary d = ics->dictionaryRepresentation();
    EXPECT_EQ(d.objectForKey(KQValue("metadataKeys")), KQValue(KQArray()));
    EXPECT_TRUE(d.objectForKey(KQValue("metadataValues")).isNil());

    // A list that came from the wire exists as well.
    auto read = ZAVPBICSWrapper::initWithData(Bytes{0x22, 0x01, 0x61});
    ASSERT_TRUE(read);
    read->clearMetadataKeys();
    EXPECT_EQ(read->dictionaryRepresentation().objectForKey(KQValue("metadataKeys")), KQValue(KQArray()));
}

TEST(CalendarMessages, ReceiverPairsOnlyAsManyMetadataEntriesAsBothListsHold) {
    // Two keys, one entry: the second key has no partner.
    auto ics = ZAVPBICSWrapper::initWithData(Bytes{0x22, 0x01, 0x61, 0x22, 0x01, 0x62, 0x2A, 0x02, 0x18, 0x02});
    ASSERT_TRUE(ics);
    // Reading keeps the surplus key; the pair count is the smaller of the two sizes, so a loop
    // over pairs must use it and not the key count.
    EXPECT_EQ(ics->metadataKeysCount(), 2u);
    EXPECT_EQ(ics->metadataValuesCount(), 1u);
    EXPECT_EQ(ics->metadataPairCount(), 1u);
    EXPECT_EQ(ics->metadataKeysAtIndex(0), "a");
    EXPECT_EQ(ics->metadataValuesAtIndex(0)->entityType(), 2u);

    auto moreEntries = ZAVPBICSWrapper::initWithData(Bytes{0x2A, 0x00, 0x2A, 0x00, 0x22, 0x01, 0x61});
    ASSERT_TRUE(moreEntries);
    EXPECT_EQ(moreEntries->metadataPairCount(), 1u);
}

TEST(CalendarMessages, FailureInsideAMetadataEntryFailsTheWholeItem) {
    // The entry claims three bytes, but its string claims five.
    const Bytes brokenEntry{0x2A, 0x03, 0x0A, 0x05, 0x41};
    EXPECT_EQ(ZAVPBICSWrapper::initWithData(brokenEntry), nullptr);
    // Wraps the item as field 3 of the envelope; its length of 5 fits in one byte. The error now
    // has to pass up through two levels of nesting.
    Bytes envelope{0x1A, static_cast<uint8_t>(brokenEntry.size())};
    envelope.insert(envelope.end(), brokenEntry.begin(), brokenEntry.end());
    EXPECT_EQ(ZAVPBProtoBuffMessage::initWithData(envelope), nullptr);
    // A key that is cut short is not added, and fails the read as well.
    EXPECT_EQ(ZAVPBICSWrapper::initWithData(Bytes{0x22, 0x04, 0x61}), nullptr);
}

TEST(CalendarMessages, WatchCalendarReadsItsFieldsAndDropsTag38) {
    const Bytes fromWatch{
        0x0A, 0x03, 0x0A, 0x01, 'S',                               // source by identifier
        0x12, 0x01, 'C',                                           // calendar identifier
        0x1A, 0x09, 0x0A, 0x01, 'C', 0xB0, 0x02, 0x01, 0x12, 0x01, 'T',  // attributes with tag 38
        0x28, 0x01,                                                // default event calendar
        0x32, 0x01, 'O',                                           // old identifier
    };
    auto calendar = ZAVPBCalendarWrapper::initWithData(fromWatch);
    ASSERT_TRUE(calendar);
    ASSERT_TRUE(calendar->hasSourceIdentifier());
    EXPECT_EQ(calendar->sourceIdentifier()->persistentID(), "S");
    EXPECT_FALSE(calendar->sourceIdentifier()->hasIsLocalStore());
    EXPECT_EQ(calendar->calendarIdentifier(), "C");
    ASSERT_TRUE(calendar->hasAttributes());
    EXPECT_EQ(calendar->attributes()->uUID(), "C");
    EXPECT_EQ(calendar->attributes()->title(), "T");
    EXPECT_TRUE(calendar->isDefaultEventCalendar());
    EXPECT_FALSE(calendar->hasIsDefaultTaskCalendar());
    EXPECT_EQ(calendar->oldCalendarIdentifier(), "O");

    // Tag 38 (0xB0 0x02, value 1) is three bytes, so the attributes shrink from 9 to 6 when
    // written again: the field is not carried along.
    EXPECT_EQ(bytesOf(*calendar), (Bytes{0x0A, 0x03, 0x0A, 0x01, 'S', 0x12, 0x01, 'C', 0x1A, 0x06, 0x0A, 0x01, 'C',
                                         0x12, 0x01, 'T', 0x28, 0x01, 0x32, 0x01, 'O'}));
}

std::shared_ptr<ZAVPBICSWrapperMetadata> entry(uint64_t entityType) {
    auto m = ZAVPBICSWrapperMetadata::init();
    m->setEntityType(entityType);
    return m;
}

TEST(CalendarMessages, MetadataListsMergeByAppendingAndCopyToReplacesOnlyWhenNotEmpty) {
    auto target = ZAVPBICSWrapper::init();
    target->addMetadataKeys("p");
    target->addMetadataKeys("q");
    target->addMetadataValues(entry(2));

    auto source = ZAVPBICSWrapper::init();
    source->addMetadataKeys("x");
    source->setSyncID("s");

    // Merged on a copy, so target still holds p and q for the copyTo check below.
    auto merged = std::static_pointer_cast<ZAVPBICSWrapper>(target->copy());
    merged->mergeFrom(*source);
    EXPECT_EQ(merged->metadataKeys(), (std::vector<std::string>{"p", "q", "x"}));
    EXPECT_EQ(merged->metadataValuesCount(), 1u);
    EXPECT_EQ(merged->syncID(), "s");

    // The argument is the one written to: the one-key list of source replaces p and q instead of
    // joining them.
    source->copyTo(*target);
    EXPECT_EQ(target->metadataKeys(), (std::vector<std::string>{"x"}));
    EXPECT_EQ(target->metadataValuesCount(), 1u);  // source's empty list leaves it
    EXPECT_EQ(target->syncID(), "s");
}

TEST(CalendarMessages, CopyIsDeepAndCopyToShares) {
    auto ics = ZAVPBICSWrapper::init();
    auto identifier = ZAVPBCalendarIdentifier::init();
    identifier->setIdentifier("C");
    ics->setCalendarIdentifier(identifier);
    ics->addMetadataValues(entry(3));

    auto copied = std::static_pointer_cast<ZAVPBICSWrapper>(ics->copy());
    EXPECT_TRUE(copied->isEqual(*ics));
    // These compare pointers: the copy has its own nested objects, so the change made to its entry
    // below doesn't reach the original.
    EXPECT_NE(copied->calendarIdentifier(), ics->calendarIdentifier());
    EXPECT_NE(copied->metadataValuesAtIndex(0), ics->metadataValuesAtIndex(0));
    copied->metadataValuesAtIndex(0)->setEntityType(2);
    EXPECT_EQ(ics->metadataValuesAtIndex(0)->entityType(), 3u);

    auto target = ZAVPBICSWrapper::init();
    // target now points at the same nested objects as ics, so a change through one would show in
    // the other.
    ics->copyTo(*target);
    EXPECT_EQ(target->calendarIdentifier(), ics->calendarIdentifier());
    EXPECT_EQ(target->metadataValuesAtIndex(0), ics->metadataValuesAtIndex(0));
}

TEST(CalendarMessages, ListOperationsAndElementTypes) {
    auto ics = ZAVPBICSWrapper::init();
    EXPECT_EQ(ZAVPBICSWrapper::metadataValuesType(), ZAVPBICSWrapperMetadata::kqClass());
    EXPECT_EQ(ZAVPBICSWrapper::metadataKeysType(), KQValueKind::String);
    // Lookup by name has to yield the same class object that the type itself returns.
    EXPECT_EQ(KQClass::named("ZAVPBICSWrapperMetadata"), ZAVPBICSWrapperMetadata::kqClass());
    ics->addMetadataKeys("a");
    EXPECT_EQ(ics->metadataKeysCount(), 1u);
    ics->clearMetadataKeys();
    EXPECT_EQ(ics->metadataKeysCount(), 0u);
}

}  // namespace
