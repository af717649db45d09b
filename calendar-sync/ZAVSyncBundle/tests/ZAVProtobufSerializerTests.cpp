// The session's serializer: every sync object through the numbered envelope.

#include <gtest/gtest.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPacketNumberingTesting.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVValidationWrapper.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVZizaziTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVProtobufSerializer.h"
#include "platform/log/KQTransmissionLogger.h"

namespace {

// The packet counter and the transmission log sit behind static calls, outside the fixture, so
// SetUp resets both after the base setup. Without that, the line counts of 0 and 1 below would
// depend on which tests ran earlier.
class ZAVProtobufSerializerTest : public ZizaziTest {
protected:
    void SetUp() override
    {
        ZizaziTest::SetUp();
        ZAVPacketNumberingTesting::reset();
        KQTransmissionLoggerTesting::reset();
    }
    ZAVProtobufSerializer serializer;
};

// Reduces a change to class name, identifier and change type, so a decoded object can be compared
// with its source by value. The cast is needed because className() is reached through KQObject. A
// null change gives "none", so a failed decode shows up as a mismatch instead of a crash.
std::string describeChange(const ZWChangeRef& change)
{
    auto object = std::dynamic_pointer_cast<KQObject>(change);
    return object ? std::string(object->className()) + " " + change->objectIdentifier() + " " +
                        std::to_string(change->changeType())
                  : "none";
}

TEST_F(ZAVProtobufSerializerTest, EveryKindTravelsAsOneNumberedEnvelope)
{
    auto sourceAttributes = ZAVSourceAttributes::init();
    sourceAttributes->setAccountPersistentID(std::string("SRC"));
    auto calendarAttributes = ZAVCalendarAttributes::init();
    calendarAttributes->setUUID(std::string("CAL"));
    auto ics = ZAVICSWrapper::init();
    ics->syncId = "ICS-1";
    ics->calendarIdentifier = ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(std::string("CAL"), false);
    // The string beside each change just labels the trace of a failing case. The class itself is
    // checked through describeChange on both sides.
    const std::vector<std::pair<ZWChangeRef, std::string>> cases = {
        {ZAVSourceWrapper::initWithAttributes(sourceAttributes), "ZAVSourceWrapper"},
        {ZAVCalendarWrapper::initWithSourceIdentifierAttributesCalendarIdentifier(
             ZAVSourceID::initWithPersistentIDIsLocalStore(std::string("SRC"), false), calendarAttributes,
             std::string("CAL")),
         "ZAVCalendarWrapper"},
        {ics, "ZAVICSWrapper"},
        {ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType(std::string("E"), std::string("CAL"), 4),
         "ZAVDeletionWrapper"},
        {ZAVValidationWrapper::validationWrapperForRightNow(), "ZAVValidationWrapper"},
    };
    for (const auto& [change, className] : cases) {
        SCOPED_TRACE(className);
        const uint32_t sent = ZAVPacketNumberingTesting::sendCounter();
        const KQData data = serializer.dataFromChange(change);
        ASSERT_FALSE(data.empty());
        EXPECT_NE(ZAVPacketNumberingTesting::sendCounter(), sent) << "each envelope takes a number";
        auto back = serializer.changeFromDataOfType(data, 99);  // the type is not read
        ASSERT_TRUE(back);
        EXPECT_EQ(describeChange(back), describeChange(change));
        // The older-protocol pair is the same coding.
        EXPECT_EQ(describeChange(serializer.decodeChangeDataFromProtocolVersionOfType(
                      serializer.encodeZWChangeForBackwardCompatibilityProtocolVersion(change, 1), 1, 2)),
                  describeChange(change));
    }
    // Envelopes are decoded in the order they were numbered, with none skipped, so no line may
    // speak of a missed one.
    EXPECT_EQ(phoneLinesContaining("Missed"), 0u);
}

TEST_F(ZAVProtobufSerializerTest, UndecodableBytesMakeNoChange)
{
    // The space after the third \xff also ends the escape; a hex digit there would be read as part
    // of it.
    const std::string junk = "\xff\xff\xff not an envelope";
    EXPECT_FALSE(serializer.changeFromDataOfType(KQData(junk.begin(), junk.end()), 2));
    EXPECT_FALSE(serializer.changeFromDataOfType(KQData{}, 2));
    EXPECT_GE(phoneLinesContaining("Could not create wrapper object"), 1u);
}

TEST_F(ZAVProtobufSerializerTest, AReminderWithALocationIsLoggedToTheTransmissionLog)
{
    auto ics = ZAVICSWrapper::init();
    ics->calendarIdentifier = ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(std::string("CAL"), false);
    // The returned bytes are dropped because the log line is what counts. The same object is
    // encoded twice with just the flag changed, so the one new line can come from nothing else.
    serializer.dataFromChange(ics);
    EXPECT_EQ(KQTransmissionLoggerTesting::lineCount(ZAVTransmissionLoggerTag), 0u);
    ics->isReminderWithLocation = true;
    serializer.dataFromChange(ics);
    EXPECT_EQ(KQTransmissionLoggerTesting::lineCount(ZAVTransmissionLoggerTag), 1u);
}

}  // namespace
