#include <gtest/gtest.h>

#include "platform/proto/WPDataReader.h"
#include "registry/devicelink/wire/tests/WireSamples.h"

using namespace wiretest;

namespace {

template <class T>
std::shared_ptr<T> decodeInto(const Bytes& bytes, bool& ok) {
    auto record = T::init();
    ok = record->readFromData(KQData(bytes));
    return record;
}

}  // namespace

TEST(VXWireDecoding, EmptyInputGivesDefaults) {
    auto unpair = VXPBDeviceWillUnpairRequest::initWithData(KQData());
    ASSERT_NE(unpair, nullptr);
    EXPECT_FALSE(unpair->advertisedName().has_value());
    EXPECT_FALSE(unpair->hasShouldObliterate());
    EXPECT_FALSE(unpair->hasPairingFailureCode());
    EXPECT_FALSE(unpair->hasAbortReason());
    EXPECT_FALSE(unpair->hasShouldBrick());
    EXPECT_FALSE(unpair->hasShouldPreserveESim());
    EXPECT_FALSE(unpair->shouldBrick());

    auto ping = VXPBPingRequest::initWithData(KQData());
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->responseQLXPriority(), 0);
    EXPECT_EQ(ping->timeout(), 0.0);
    EXPECT_FALSE(ping->hasPayload());

    // Absent status and error codes read 0, which receivers take as success.
    auto completion = VXPBWatchMigrationCompletionRequest::initWithData(KQData());
    ASSERT_NE(completion, nullptr);
    EXPECT_FALSE(completion->hasStatus());
    EXPECT_EQ(completion->status(), 0);

    auto check = VXPBCheckTermsEventResponse::initWithData(KQData());
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->acknowledged());
    EXPECT_FALSE(check->hasError());
}

TEST(VXWireDecoding, FixedWidthValueCutShortFailsAndKeepsEarlierFields) {
    // Priority 1, then a time-out with only 7 of its 8 bytes.
    const Bytes ping{0x08, 0x01, 0x11, 0, 0, 0, 0, 0, 0, 0x5E};
    bool ok = true;
    auto partial = decodeInto<VXPBPingRequest>(ping, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(partial->responseQLXPriority(), 1);
    EXPECT_EQ(partial->timeout(), 0.0);
    EXPECT_EQ(VXPBPingRequest::initWithData(KQData(ping)), nullptr);

    // An optional double cut short still has its presence bit set.
    auto changed = decodeInto<VXPBPropertiesChanged>({0x08, 0x01, 0x19, 1, 2, 3, 4, 5, 6, 7}, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(changed->thisIsAllOfThem());
    EXPECT_TRUE(changed->hasBornOn());
    EXPECT_EQ(changed->bornOn(), 0.0);
}

TEST(VXWireDecoding, ReadingRulesOnOneField) {
    struct Case {
        const char* what;
        Bytes input;
        bool ok;
        int32_t pairingMode;
        bool hasMax;
        int32_t max;
    };
    const std::vector<Case> cases = {
        {"end group between fields stops with success", {0x08, 0x03, 0x0C, 0x10, 0x02}, true, 3, false, 0},
        {"overlong varint reads 0 and reading goes on", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0x10, 0x02}, true, 0, true, 2},
        {"known field under a fixed32 tag is read as a varint", {0x0D, 0x03}, true, 3, false, 0},
        {"last occurrence wins", {0x08, 0x01, 0x10, 0x05, 0x08, 0x04}, true, 4, true, 5},
        {"int32 keeps the low 32 bits", {0x08, 0x83, 0x80, 0x80, 0x80, 0x10}, true, 3, false, 0},
        {"varint cut short fails", {0x08, 0x03, 0x10, 0x80}, false, 3, true, 0},
        {"unknown fields of every skippable type are dropped",
         {0x08, 0x03, 0x48, 0x01, 0x52, 0x02, 0xAA, 0xBB, 0x5D, 1, 2, 3, 4, 0x61, 1, 2, 3, 4, 5, 6, 7, 8, 0x6B, 0x08,
          0x01, 0x6C, 0x10, 0x02},
         true, 3, true, 2},
        {"unknown field with an unskippable wire type fails", {0x08, 0x03, 0x4E, 0x10, 0x02}, false, 3, false, 0},
        {"unknown field longer than the data fails", {0x08, 0x03, 0x52, 0x05, 0x01}, false, 3, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        auto r = decodeInto<VXPBPairingModeRequest>(c.input, ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(r->pairingMode(), c.pairingMode);
        EXPECT_EQ(r->hasPhonePairingProtocolVersionMax(), c.hasMax);
        EXPECT_EQ(r->phonePairingProtocolVersionMax(), c.max);
    }
}

TEST(VXWireDecoding, UnknownFieldsAreNotReencoded) {
    auto r = VXPBPairingModeRequest::initWithData(KQData(Bytes{0x08, 0x03, 0x48, 0x01, 0x52, 0x01, 0xAA}));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(bytesOf(*r), (Bytes{0x08, 0x03}));
}

TEST(VXWireDecoding, LastAbortReasonIsKept) {
    auto r = VXPBDeviceWillUnpairRequest::initWithData(KQData(Bytes{0x22, 0x01, 'a', 0x22, 0x01, 'b'}));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->abortReason(), "b");
}

TEST(VXWireDecoding, SecondEventReplacesTheFirstInsteadOfMerging) {
    auto first = VXPBTermsEvent::init();
    first->setDocumentationID("first");
    auto second = VXPBTermsEvent::init();
    second->setEventType(4);
    auto a = VXPBAddTermsEventRequest::init();
    a->setEvent(first);
    auto b = VXPBAddTermsEventRequest::init();
    b->setEvent(second);
    Bytes both = bytesOf(*a);
    Bytes tail = bytesOf(*b);
    both.insert(both.end(), tail.begin(), tail.end());

    auto r = VXPBAddTermsEventRequest::initWithData(KQData(both));
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->hasEvent());
    EXPECT_FALSE(r->event()->hasDocumentationID());
    EXPECT_EQ(r->event()->eventType(), 4);
}

TEST(VXWireDecoding, DamagedNestedRecordFailsTheWhole) {
    const Bytes eventBytes = bytesOf(*termsEvent("doc"));
    struct Case {
        const char* what;
        Bytes input;
    };
    Bytes cutInside{0x0A, static_cast<uint8_t>(eventBytes.size())};
    // The nested length fits the data, but the event inside ends in the middle of its text.
    cutInside.insert(cutInside.end(), eventBytes.begin(), eventBytes.begin() + 20);
    cutInside[1] = 20;
    Bytes lengthPastEnd{0x0A, 0x30, 0x12, 0x01};
    for (const auto& c : {Case{"nested record cut short", cutInside}, Case{"nested length past the end", lengthPastEnd}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VXPBAddTermsEventRequest::initWithData(KQData(c.input)), nullptr);
        EXPECT_EQ(VXPBCheckTermsEventRequest::initWithData(KQData(c.input)), nullptr);
        // The same bytes under the error field of a response.
        EXPECT_EQ(VXPBAddTermsEventResponse::initWithData(KQData(c.input)), nullptr);
    }
}

TEST(VXWireDecoding, DamagedSwitchRecordFailsTheCollectionAndStaysInTheList) {
    // A good record (switch index 1), then one whose double is cut short.
    const Bytes input{0x0A, 0x02, 0x18, 0x01, 0x0A, 0x03, 0x11, 0x00, 0x00};
    bool ok = true;
    auto collection = decodeInto<VXPBSwitchRecordCollection>(input, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(collection->recordsCount(), 2u);
    EXPECT_EQ(collection->recordsAtIndex(0)->switchIndex(), 1);
    EXPECT_TRUE(collection->recordsAtIndex(1)->hasDateTimeInterval());
    EXPECT_EQ(VXPBSwitchRecordCollection::initWithData(KQData(input)), nullptr);
}

TEST(VXWireDecoding, RecordsWithoutFieldsSkipEverythingWellFormed) {
    const Bytes input = bytesOf(*wireSamples().front().makeFull());
    for (auto record : {std::shared_ptr<WPCodable>(VXPBPropertyRequest::init()),
                        std::shared_ptr<WPCodable>(VXPBDeviceWillUnpairResponse::init())}) {
        SCOPED_TRACE(record->className());
        ASSERT_TRUE(record->readFromData(KQData(input)));
        EXPECT_TRUE(record->isEqual(*record->objectClass()->create()));
        EXPECT_TRUE(bytesOf(*record).empty());
    }
}
