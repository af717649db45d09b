#include <gtest/gtest.h>

#include "platform/proto/WPDataReader.h"
#include "registry/devicelink/wire/tests/WireSamples.h"

using namespace wiretest;

// The layout of these records is ours; the bytes pin it so the watch side agrees.
TEST(VXPlatformRecord, LayoutIsFixed) {
    struct Case {
        const char* what;
        std::shared_ptr<WPCodable> record;
        Bytes expected;
    };
    auto shortValue = VXPBNumber::init();
    shortValue->setInt32Value(-56);
    shortValue->setIsShortOrChar(false);
    auto unsignedLong = VXPBNumber::init();
    unsignedLong->setInt64Value(static_cast<int64_t>(UINT64_MAX));
    unsignedLong->setIsUnsigned(true);
    auto flags = VXPBNumber::init();
    flags->setBoolValue(true);
    flags->setFloatValue(1.0f);
    auto set = VXPBPropertyValue::init();
    set->addArrayValues(stringValue("a"));
    set->setIsSet(true);
    auto uuid = VXPBPropertyValue::init();
    uuid->setUUIDValue(data({1, 2}));
    uuid->setDataValue(data({3}));
    auto event = VXPBTermsEvent::init();
    event->setDocumentationID("d");
    event->setEventType(4);
    event->setEventDate(1.0);

    const std::vector<Case> cases = {
        {"property name and value", property("a", stringValue("b")), {0x0A, 0x01, 'a', 0x12, 0x03, 0x1A, 0x01, 'b'}},
        {"property without value", property("a", nullptr), {0x0A, 0x01, 'a'}},
        {"char -56", shortValue,
         {0x08, 0xC8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x20, 0x00}},
        {"unsigned 64-bit maximum", unsignedLong,
         {0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x18, 0x01}},
        {"bool and float", flags, {0x28, 0x01, 0x35, 0x00, 0x00, 0x80, 0x3F}},
        {"size as two floats", size(1.0f, 2.0f), {0x0D, 0x00, 0x00, 0x80, 0x3F, 0x15, 0x00, 0x00, 0x00, 0x40}},
        {"set of one string", set, {0x32, 0x03, 0x1A, 0x01, 'a', 0x38, 0x01}},
        {"uuid and data bytes", uuid, {0x22, 0x02, 0x01, 0x02, 0x2A, 0x01, 0x03}},
        {"terms event", event,
         {0x12, 0x01, 'd', 0x20, 0x04, 0x29, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bytesOf(*c.record), c.expected);
    }
}

TEST(VXPlatformRecord, ShortOrCharPresenceSurvivesTheRoundTrip) {
    for (auto presence : {0, 1, 2}) {
        SCOPED_TRACE(presence);
        auto number = VXPBNumber::init();
        number->setInt32Value(200);
        number->setIsUnsigned(true);
        if (presence > 0) number->setIsShortOrChar(presence == 2);
        auto back = VXPBNumber::initWithData(number->data());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->hasIsShortOrChar(), presence > 0);
        EXPECT_EQ(back->isShortOrChar(), presence == 2);
        EXPECT_TRUE(back->isUnsigned());
        EXPECT_EQ(back->int32Value(), 200);
        EXPECT_FALSE(back->hasInt64Value());
    }
}

TEST(VXPlatformRecord, DictionaryShapedValueRoundTrips) {
    auto message = VXPBPropertiesChanged::init();
    message->setThisIsAllOfThem(true);
    message->addProperties(property("full", fullValue()));
    message->addProperties(property("plain", stringValue("x")));
    auto back = VXPBPropertiesChanged::initWithData(message->data());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEqual(*message));
    ASSERT_EQ(back->propertiesCount(), 2u);
    const auto& value = back->propertiesAtIndex(0)->value();
    ASSERT_EQ(value->arrayValuesCount(), 2u);
    EXPECT_EQ(value->arrayValuesAtIndex(0)->dictionaryKey()->stringValue(), "key");
    EXPECT_FALSE(value->arrayValuesAtIndex(1)->hasDictionaryKey());
    EXPECT_EQ(value->sizeValue()->height(), 3.5f);
    EXPECT_EQ(value->numberValue()->doubleValue(), -0.25);
    EXPECT_EQ(back->propertiesAtIndex(1)->name(), "plain");
}

TEST(VXPlatformRecord, ReaderFunctionsDecodeInPlace) {
    Bytes bytes = bytesOf(*property("n", stringValue("v")));
    WPDataReader reader(bytes);
    auto record = VXPBProperty::init();
    record->setName("old");
    ASSERT_TRUE(VXPBPropertyReadFrom(*record, reader));
    EXPECT_EQ(record->name(), "n");
    EXPECT_EQ(reader.position(), bytes.size());

    Bytes eventBytes = bytesOf(*termsEvent("doc"));
    eventBytes.pop_back();
    WPDataReader cut(eventBytes);
    auto event = VXPBTermsEvent::init();
    EXPECT_FALSE(VXPBTermsEventReadFrom(*event, cut));
    EXPECT_EQ(event->documentationID(), "doc");  // read before the damage
}

TEST(VXPlatformRecord, DeeplyNestedValueFailsInsteadOfExhaustingTheStack) {
    // Each level: tag of dictionaryKey, then the nested length.
    Bytes bytes;
    const int depth = 400;
    for (int i = 0; i < depth; ++i) {
        size_t remaining = static_cast<size_t>(depth - i - 1) * 3;
        bytes.push_back(0x42);
        WPDataWriter length;
        length.writeVarint(remaining);
        bytes.insert(bytes.end(), length.bytes().begin(), length.bytes().end());
    }
    // Short of the exact lengths the reader would need; either way it must fail cleanly.
    EXPECT_EQ(VXPBPropertyValue::initWithData(KQData(bytes)), nullptr);

    // A well-formed chain deeper than the nesting limit is refused too.
    auto value = stringValue("leaf");
    for (int i = 0; i < WPDataReader::kMaxNestingDepth + 5; ++i) {
        auto outer = VXPBPropertyValue::init();
        outer->setDictionaryKey(value);
        value = outer;
    }
    EXPECT_EQ(VXPBPropertyValue::initWithData(value->data()), nullptr);
}
