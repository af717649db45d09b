/*
 * Pins the envelope's wire format and the conversion between envelopes and sync objects. The
 * CalendarEnvelope tests compare encoded bytes literally and decode them again, and
 * EnvelopePayloadOrder checks which payload wins when several are present. The EnvelopeCoding
 * tests go one level up: dataForObject takes the next send number and encodes, while
 * objectFromData decodes, hands the payload to a converter and then checks the packet number.
 * Those tests share the static packet counters and the captured log, so they set a counter before
 * they rely on its value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeCoding.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPacketNumberingTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "sync-support/JYWLog.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes to 0A 02 45 31 10 04 for "E1": the sync id as string field 1, then the type as varint
// field 2. Several expected byte lists below contain this run.
std::shared_ptr<ZAVPBDeletionWrapper> eventDeletion(const char* syncId) {
    auto deletion = ZAVPBDeletionWrapper::init();
    deletion->setSyncId(syncId);
    deletion->setType(4);
    return deletion;
}

TEST(CalendarEnvelope, DeletionWithPacketNumberIsTheFourteenFixedBytes) {
    auto envelope = ZAVPBProtoBuffMessage::init();
    envelope->setPacketNumber(5);
    envelope->setDeletionWrapper(eventDeletion("E1"));
    // 0x22 is field 4, length-delimited, with 6 payload bytes. A5 01 is the varint 165 = 20 * 8 +
    // 5, so field 20 as fixed32, followed by 5 in little-endian order. The number was set first
    // yet comes last, because fields are written by tag and not by setter order.
    const Bytes expected{0x22, 0x06, 0x0A, 0x02, 0x45, 0x31, 0x10, 0x04, 0xA5, 0x01, 0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(envelope->data(), expected);

    envelope->setPacketNumber(5 | 0x80000000u);
    Bytes restart = expected;
    // 0x80000005 is stored low byte first as 05 00 00 80, so the restart bit shows up in the last
    // byte alone.
    restart.back() = 0x80;
    EXPECT_EQ(envelope->data(), restart);

    auto read = ZAVPBProtoBuffMessage::initWithData(restart);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqual(*envelope));
    // The decoder hands over the raw number with the restart bit still in it; taking the bit off
    // is left to the packet number check.
    EXPECT_EQ(read->packetNumber(), 0x80000005u);
    EXPECT_EQ(read->deletionWrapper()->syncId(), "E1");
}

// One envelope to build and the kind the receiver must pick from it. The name becomes the suffix
// of the generated test, so it must be unique and made of characters GoogleTest accepts there.
struct PayloadCase {
    const char* name;
    std::function<void(ZAVPBProtoBuffMessage&)> fill;
    ZAVSyncPayloadKind expected;
};
// GoogleTest finds this overload by argument type and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const PayloadCase& c, std::ostream* os) { *os << c.name; }

class EnvelopePayloadOrder : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(EnvelopePayloadOrder, ReceiverTakesTheFirstSyncPayloadInItsOrder) {
    auto envelope = ZAVPBProtoBuffMessage::init();
    envelope->setPacketNumber(1);
    GetParam().fill(*envelope);
    // Through the wire, so the order cannot come from the setters.
    auto read = ZAVPBProtoBuffMessage::initWithData(envelope->data());
    ASSERT_TRUE(read);
    // syncPayloadKind and syncPayload have to agree: None goes with a null payload, and another
    // kind with a non-null one.
    EXPECT_EQ(read->syncPayloadKind(), GetParam().expected);
    if (GetParam().expected == ZAVSyncPayloadKind::None) EXPECT_EQ(read->syncPayload(), nullptr);
    else EXPECT_NE(read->syncPayload(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Envelope, EnvelopePayloadOrder,
    ::testing::Values(
        PayloadCase{"CalendarBeforeItem",
                    [](auto& e) {
                        // The loser is set before the winner in this list's two-payload orderings,
                        // so a rule of "first set wins" would fail. The messages are empty, yet
                        // count as present, since a zero-length field is still written and read
                        // back.
                        e.setICSWrapper(ZAVPBICSWrapper::init());
                        e.setCalendarWrapper(ZAVPBCalendarWrapper::init());
                    },
                    ZAVSyncPayloadKind::Calendar},
        PayloadCase{"SourceBeforeAll",
                    [](auto& e) {
                        // Four payloads at once, set with the expected winner last.
                        e.setValidationWrapper(ZAVPBValidationWrapper::init());
                        e.setDeletionWrapper(ZAVPBDeletionWrapper::init());
                        e.setICSWrapper(ZAVPBICSWrapper::init());
                        e.setStoreWrapper(ZAVPBSourceWrapper::init());
                    },
                    ZAVSyncPayloadKind::Source},
        PayloadCase{"ItemBeforeDeletion",
                    [](auto& e) {
                        e.setDeletionWrapper(ZAVPBDeletionWrapper::init());
                        e.setICSWrapper(ZAVPBICSWrapper::init());
                    },
                    ZAVSyncPayloadKind::ICS},
        PayloadCase{"DeletionBeforeValidation",
                    [](auto& e) {
                        e.setValidationWrapper(ZAVPBValidationWrapper::init());
                        e.setDeletionWrapper(ZAVPBDeletionWrapper::init());
                    },
                    ZAVSyncPayloadKind::Deletion},
        PayloadCase{"ValidationBesideAMutation",
                    [](auto& e) {
                        // A mutation request is no rival in the ordering: the validation payload
                        // is still found beside it.
                        e.setDeleteEvent(ZAVPBDeleteEvent::init());
                        e.setValidationWrapper(ZAVPBValidationWrapper::init());
                    },
                    ZAVSyncPayloadKind::Validation},
        PayloadCase{"MutationsAloneAreNoSyncPayload",
                    [](auto& e) {
                        // The four mutation requests are readable through their own getters but do
                        // not count as sync payloads, so the kind is None even with all of them
                        // set.
                        e.setSetReminderComplete(ZAVPBSetReminderComplete::init());
                        e.setSetParticipantStatus(ZAVPBSetParticipantStatus::init());
                        e.setSetAlarmSnooze(ZAVPBSetAlarmSnooze::init());
                        e.setDeleteEvent(ZAVPBDeleteEvent::init());
                    },
                    ZAVSyncPayloadKind::None},
        PayloadCase{"PacketNumberAlone", [](auto&) {}, ZAVSyncPayloadKind::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalendarEnvelope, UnknownTagsAreSkippedAndNotWrittenAgain) {
    // The unknown fields use four wire types, each skipped in its own way: up to the varint's last
    // byte, 4 bytes, 8 bytes, or a length prefix and its content. A skip of the wrong size would
    // make the decoder read the next tag from the wrong place and lose the deletion or the number.
    const Bytes withUnknown{
        0x38, 0x07,                    // tag 7, varint
        0x22, 0x06, 0x0A, 0x02, 0x45, 0x31, 0x10, 0x04,
        0xCD, 0x01, 0x01, 0x02, 0x03, 0x04,  // tag 25, fixed32
        0x31, 1, 2, 3, 4, 5, 6, 7, 8,  // tag 6, fixed64
        0x72, 0x01, 0x00,              // tag 14, length-delimited
        0xA5, 0x01, 0x05, 0x00, 0x00, 0x00,
    };
    auto envelope = ZAVPBProtoBuffMessage::initWithData(withUnknown);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->syncPayloadKind(), ZAVSyncPayloadKind::Deletion);
    EXPECT_EQ(envelope->packetNumber(), 5u);
    // Of the 34 input bytes, the 20 belonging to unknown fields are gone, leaving the same 14
    // bytes as an envelope that never had them.
    EXPECT_EQ(envelope->data(),
              (Bytes{0x22, 0x06, 0x0A, 0x02, 0x45, 0x31, 0x10, 0x04, 0xA5, 0x01, 0x05, 0x00, 0x00, 0x00}));
}

TEST(CalendarEnvelope, AFailedNestedReadFailsTheWholeEnvelope) {
    // In the first entry the length says 6 but 3 bytes follow. In the second, the string claims 5
    // bytes while its 3-byte payload has 1 left. In the fourth, the number has 3 of its 4 bytes.
    // The last ends on 0x80, whose top bit promises another varint byte.
    const std::vector<Bytes> broken{
        {0x22, 0x06, 0x0A, 0x02, 0x45},             // payload shorter than its length
        {0x22, 0x03, 0x0A, 0x05, 0x45, 0xA5, 0x01},  // string longer than its payload
        {0x12, 0x02, 0x0A, 0x03},                    // nested source cut inside the calendar
        {0x22, 0x00, 0xA5, 0x01, 0x05, 0x00},        // packet number cut short
        {0x22, 0x02, 0x08, 0x80},                    // varint running off the payload
    };
    // The result is null, not a partly filled envelope, even where an earlier field was well
    // formed, such as the empty deletion before the short packet number.
    for (const Bytes& bytes : broken) EXPECT_EQ(ZAVPBProtoBuffMessage::initWithData(bytes), nullptr);
}

TEST(CalendarEnvelope, MutationRequestsTravelInTags10To13) {
    auto complete = ZAVPBSetReminderComplete::init();
    complete->setIsComplete(true);
    auto status = ZAVPBSetParticipantStatus::init();
    status->setStatus(2);
    auto snooze = ZAVPBSetAlarmSnooze::init();
    snooze->setAlarmIdentifier("a");
    auto remove = ZAVPBDeleteEvent::init();
    remove->setEventTitle("t");

    auto envelope = ZAVPBProtoBuffMessage::init();
    // Set from tag 13 down to tag 10, the reverse of the expected byte order, so the output shows
    // that the encoder sorts by tag.
    envelope->setDeleteEvent(remove);
    envelope->setSetAlarmSnooze(snooze);
    envelope->setSetParticipantStatus(status);
    envelope->setSetReminderComplete(complete);
    // The outer tags are field * 8 + 2: 0x52 is 10, 0x5A is 11, 0x62 is 12 and 0x6A is 13. Inside,
    // 0x2A is field 5, the alarm identifier, and 0x12 is field 2, the event title.
    EXPECT_EQ(envelope->data(), (Bytes{0x52, 0x02, 0x08, 0x01, 0x5A, 0x02, 0x08, 0x02, 0x62, 0x03, 0x2A, 0x01, 'a',
                                       0x6A, 0x03, 0x12, 0x01, 't'}));
    auto read = ZAVPBProtoBuffMessage::initWithData(envelope->data());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqual(*envelope));
    // The getter, despite its look: the field itself is called setReminderComplete, so its setter
    // is setSetReminderComplete.
    EXPECT_TRUE(read->setReminderComplete()->isComplete());
    // An absent number stays absent after a round trip and can be told apart from a number of 0.
    EXPECT_FALSE(read->hasPacketNumber());
}

// A stand-in for the calendar store's sync objects.
class CalendarTestObject : public KQObject {
    // The class name matters to the tests, because the receive log line prints it as the type of
    // the returned object.
    KQ_CLASS(CalendarTestObject, KQObject)

public:
    // Uses new directly, since std::make_shared could not reach the protected constructor.
    static std::shared_ptr<CalendarTestObject> make() {
        return std::shared_ptr<CalendarTestObject>(new CalendarTestObject());
    }
    // Records the kind the converter was given, so a test can see what objectFromData passed on.
    ZAVSyncPayloadKind kind = ZAVSyncPayloadKind::None;

protected:
    CalendarTestObject() = default;
};

class EnvelopeCoding : public KQTestEnvironment {
protected:
    // Converter for objectFromData. It ignores the envelope's content and notes the kind, which
    // keeps these tests independent of real calendar objects.
    static std::shared_ptr<KQObject> makeObject(const ZAVPBProtoBuffMessage&, ZAVSyncPayloadKind kind) {
        auto object = CalendarTestObject::make();
        object->kind = kind;
        return object;
    }

    // Without a payload the result is just the six bytes of the number field: a decodable envelope
    // with nothing to convert.
    static Bytes numbered(uint32_t packetNumber, bool withPayload) {
        auto envelope = ZAVPBProtoBuffMessage::init();
        envelope->setPacketNumber(packetNumber);
        if (withPayload) envelope->setDeletionWrapper(eventDeletion("E1"));
        return envelope->data();
    }

    size_t gapCount() { return log().count("Transport number gap detected. Might be a problem, might not."); }
};

TEST_F(EnvelopeCoding, ObjectOfNoKnownClassIsSentWithItsNumberAlone) {
    // The counter holds the last number sent, so 9 makes the next envelope carry 10, the 0A in the
    // expected bytes.
    ZAVPacketNumberingTesting::setSendCounter(9);
    auto object = CalendarTestObject::make();
    EXPECT_EQ(ZAVEnvelopeCoding::dataForObject(*object, nullptr), (Bytes{0xA5, 0x01, 0x0A, 0x00, 0x00, 0x00}));

    // The callback fills in the payload before encoding. The call takes a number of its own, 11 or
    // 0x0B, so the earlier envelope without a payload used up its number as well.
    const Bytes data = ZAVEnvelopeCoding::dataForObject(
        *object, [](ZAVPBProtoBuffMessage& e) { e.setDeletionWrapper(eventDeletion("E1")); });
    EXPECT_EQ(data, (Bytes{0x22, 0x06, 0x0A, 0x02, 0x45, 0x31, 0x10, 0x04, 0xA5, 0x01, 0x0B, 0x00, 0x00, 0x00}));
}

TEST_F(EnvelopeCoding, DecodedPayloadBecomesTheObjectAndIsChecked) {
    // With 4 as the last number received, 5 is next in line and no gap may be logged.
    ZAVPacketNumberingTesting::setReceiveCounter(4);
    auto object = ZAVEnvelopeCoding::objectFromData(numbered(5, true), &makeObject);
    ASSERT_TRUE(object);
    EXPECT_EQ(kq::as<CalendarTestObject>(object)->kind, ZAVSyncPayloadKind::Deletion);
    EXPECT_EQ(ZAVPacketNumberingTesting::receiveCounter(), 5u);
    // The number is printed as eight hex digits in two groups of four.
    EXPECT_TRUE(log().containsLine("ZWChangeWithData: returning object of type: CalendarTestObject R_PKT_NUM:0000_0005"));
    EXPECT_EQ(gapCount(), 0u);
}

TEST_F(EnvelopeCoding, EnvelopeWithoutSyncPayloadYieldsNothingAndLeavesTheCounter) {
    ZAVPacketNumberingTesting::setReceiveCounter(41);
    auto mutationOnly = ZAVPBProtoBuffMessage::init();
    mutationOnly->setPacketNumber(42);
    mutationOnly->setDeleteEvent(ZAVPBDeleteEvent::init());
    // Three ways to have nothing to convert: a number alone, a mutation request alone, and bytes
    // that do not decode because the length says 9 and one byte follows.
    const std::vector<Bytes> inputs{numbered(42, false), mutationOnly->data(), Bytes{0x22, 0x09, 0x01}};
    for (const Bytes& input : inputs) {
        // Cleared per input, so the two expected error lines belong to this call.
        log().clear();
        EXPECT_EQ(ZAVEnvelopeCoding::objectFromData(input, &makeObject), nullptr);
        auto errors = log().linesAtLevel(KQLogLevel::Error);
        ASSERT_EQ(errors.size(), 2u);
        // rfind with position 0 tests for a prefix; what follows depends on the envelope.
        EXPECT_EQ(errors[0].publicText.rfind("ZWChangeWithData - unrecognized type: ", 0), 0u);
        EXPECT_EQ(errors[1].fullText, "Could not create wrapper object");
        // The first two inputs carry 42, the very next number, and still do not advance the
        // counter: the number check is reached only once an object exists.
        EXPECT_EQ(ZAVPacketNumberingTesting::receiveCounter(), 41u);
    }
    // The sender moved on: the next good envelope shows the gap.
    ASSERT_TRUE(ZAVEnvelopeCoding::objectFromData(numbered(43, true), &makeObject));
    // The counter stayed at 41, so 42 was expected and 43 counts as a gap. The counter then takes
    // over 43.
    EXPECT_EQ(gapCount(), 1u);
    EXPECT_EQ(ZAVPacketNumberingTesting::receiveCounter(), 43u);
}

TEST_F(EnvelopeCoding, UnrecognizedEnvelopeIsLoggedThroughTheObfuscationSwitch) {
    const Bytes packetOnly = numbered(42, false);
    JYWLog::setObfuscate(false);
    ZAVEnvelopeCoding::objectFromData(packetOnly, &makeObject);
    ZAVEnvelopeCoding::objectFromData(Bytes{0x22}, &makeObject);
    JYWLog::setObfuscate(true);
    ZAVEnvelopeCoding::objectFromData(packetOnly, &makeObject);

    auto errors = log().linesAtLevel(KQLogLevel::Error);
    // Each of the three calls logs two errors, so the envelope lines sit at indices 0, 2 and 4,
    // with the "Could not create wrapper object" lines between them.
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_NE(errors[0].publicText.find("packetNumber = 42"), std::string::npos) << errors[0].publicText;
    // A lone tag byte does not decode, so there is no envelope to describe and the text is (null).
    EXPECT_EQ(errors[2].publicText, "ZWChangeWithData - unrecognized type: (null)");
    const std::string& hidden = errors[4].publicText;
    // With the switch on, the line keeps its prefix but shows a bracketed replacement in which the
    // field names no longer appear.
    EXPECT_EQ(hidden.find("packetNumber"), std::string::npos) << hidden;
    EXPECT_EQ(hidden.rfind("ZWChangeWithData - unrecognized type: [", 0), 0u) << hidden;
}

TEST_F(EnvelopeCoding, ConverterGivingNothingLogsOnceAndLeavesTheCounter) {
    ZAVPacketNumberingTesting::setReceiveCounter(41);
    auto none = [](const ZAVPBProtoBuffMessage&, ZAVSyncPayloadKind) { return std::shared_ptr<KQObject>(); };
    EXPECT_EQ(ZAVEnvelopeCoding::objectFromData(numbered(42, true), none), nullptr);
    // One line here against two for an unrecognized envelope, since the payload kind was known and
    // just the conversion gave null. Comparing the whole log also rules out a receive line or a
    // gap message.
    EXPECT_EQ(log().texts(), (std::vector<std::string>{"Could not create wrapper object"}));
    EXPECT_EQ(ZAVPacketNumberingTesting::receiveCounter(), 41u);
}

}  // namespace
