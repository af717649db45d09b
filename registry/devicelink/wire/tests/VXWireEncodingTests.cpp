#include <gtest/gtest.h>

#include "platform/proto/WPDataReader.h"
#include "registry/devicelink/wire/tests/WireSamples.h"

using namespace wiretest;

namespace {

struct EncodingCase {
    const char* what;
    std::function<std::shared_ptr<WPCodable>()> make;
    Bytes expected;
};

Bytes setKeyBytes(size_t keyLength) {
    Bytes expected{0x0A, static_cast<uint8_t>(keyLength)};
    for (size_t i = 0; i < keyLength; ++i) expected.push_back(static_cast<uint8_t>(i * 3));
    expected.insert(expected.end(), {0x10, 0x05});
    return expected;
}

std::shared_ptr<WPCodable> setKeyRequest(size_t keyLength) {
    auto r = VXPBMigrationSetKeyRequest::init();
    KQData key;
    for (size_t i = 0; i < keyLength; ++i) key.push_back(static_cast<uint8_t>(i * 3));
    r->setKey(key);
    r->setRevision(5);
    return r;
}

}  // namespace

TEST(VXWireEncoding, RecordsEncodeToTheFixedBytes) {
    const std::vector<EncodingCase> cases = {
        {"pairing mode 3 alone", [] {
             auto r = VXPBPairingModeRequest::init();
             r->setPairingMode(3);
             return r;
         }, {0x08, 0x03}},
        {"pairing mode 3 with max version 2", [] {
             auto r = VXPBPairingModeRequest::init();
             r->setPairingMode(3);
             r->setPhonePairingProtocolVersionMax(2);
             return r;
         }, {0x08, 0x03, 0x10, 0x02}},
        {"ping 300 / 120 s / type 1", [] {
             auto r = VXPBPingRequest::init();
             r->setResponseQLXPriority(300);
             r->setTimeout(120);
             r->setPingType(1);
             return r;
         }, {0x08, 0xAC, 0x02, 0x11, 0, 0, 0, 0, 0, 0, 0x5E, 0x40, 0x18, 0x01}},
        {"all properties, none listed", [] {
             auto r = VXPBPropertiesChanged::init();
             r->setThisIsAllOfThem(true);
             return r;
         }, {0x08, 0x01}},
        {"changed properties, none listed", [] { return VXPBPropertiesChanged::init(); }, {0x08, 0x00}},
        {"property request", [] { return VXPBPropertyRequest::init(); }, {}},
        {"will-unpair response", [] { return VXPBDeviceWillUnpairResponse::init(); }, {}},
        {"check-terms response not acknowledged", [] {
             auto r = VXPBCheckTermsEventResponse::init();
             r->setAcknowledged(false);
             return r;
         }, {0x08, 0x00}},
        {"check-terms response with nothing set", [] { return VXPBCheckTermsEventResponse::init(); }, {}},
        {"error 5 in domain x", [] { return error(5, "x"); }, {0x08, 0x05, 0x12, 0x01, 0x78}},
        {"negative error code takes ten varint bytes", [] {
             auto r = VXPBKQError::init();
             r->setCode(-2);
             return r;
         }, {0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"negative int32 sign-extends to ten bytes", [] {
             auto r = VXPBMigrationResponse::init();
             r->setErrorCode(-1);
             return r;
         }, {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"set-key with a 3-byte key", [] { return setKeyRequest(3); }, setKeyBytes(3)},
        {"set-key with a 127-byte key", [] { return setKeyRequest(127); }, setKeyBytes(127)},
        {"migration request as the daemon builds it", [] {
             auto r = VXPBMigrationRequest::init();
             r->setShouldCancel(false);
             return r;
         }, {0x08, 0x00}},
        {"will-unpair with obliterate present and NO", [] {
             auto r = VXPBDeviceWillUnpairRequest::init();
             r->setAdvertisedName("w");
             r->setShouldObliterate(false);
             return r;
         }, {0x0A, 0x01, 0x77, 0x10, 0x00}},
        {"empty switch collection", [] { return VXPBSwitchRecordCollection::init(); }, {}},
        {"challenge write without phone name", [] {
             auto r = VXPBBTMigrationChallengeWrite::init();
             r->setChallenge(data({0xC1, 0xC2}));
             return r;
         }, {0x0A, 0x02, 0xC1, 0xC2}},
        {"completion request with status 0", [] {
             auto r = VXPBWatchMigrationCompletionRequest::init();
             r->setStatus(0);
             return r;
         }, {0x08, 0x00}},
        {"presence cleared after set writes nothing", [] {
             auto r = VXPBMigrationSetKeyResponse::init();
             r->setErrorCode(9);
             r->setHasErrorCode(false);
             return r;
         }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = c.make();
        EXPECT_EQ(bytesOf(*record), c.expected);
        // Each fixed encoding reads back as the record it came from.
        auto back = c.make();
        auto fresh = std::dynamic_pointer_cast<WPCodable>(record->objectClass()->create());
        ASSERT_NE(fresh, nullptr);
        ASSERT_TRUE(fresh->readFromData(KQData(c.expected)));
        EXPECT_TRUE(fresh->isEqual(*back));
    }
}

TEST(VXWireEncoding, NeverSetAdvertisedNameTravelsAsEmptyText) {
    // The name is required, so it is written even when never set; the peer reads "".
    auto unpair = VXPBDeviceWillUnpairRequest::init();
    EXPECT_EQ(bytesOf(*unpair), (Bytes{0x0A, 0x00}));
    auto back = VXPBDeviceWillUnpairRequest::initWithData(unpair->data());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->advertisedName(), "");
}

TEST(VXWireEncoding, EveryRecordWritesItsFieldsInFieldNumberOrder) {
    for (const auto& sample : wireSamples()) {
        SCOPED_TRACE(sample.name);
        Bytes encoded = bytesOf(*sample.makeFull());
        WPDataReader reader(encoded);
        Bytes tags;
        while (reader.hasMoreData() && !reader.hasError()) {
            uint64_t tag = reader.readVarint();
            tags.push_back(static_cast<uint8_t>(tag));
            ASSERT_TRUE(reader.skip(static_cast<uint8_t>(tag & 7)));
        }
        EXPECT_FALSE(reader.hasError());
        EXPECT_EQ(tags, sample.tags);
    }
}

TEST(VXWireEncoding, NegativeErrorCodeSurvivesTheRoundTrip) {
    for (int64_t code : {int64_t{-1}, int64_t{-4}, INT64_MIN}) {
        auto decoded = VXPBKQError::initWithData(error(code, "d")->data());
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->code(), code);
        EXPECT_EQ(decoded->data().size(), 1 + 10 + 3u);
    }
}

TEST(VXWireEncoding, PingFillerAddsItsTagAndLengthToTheRequestedSize) {
    auto ping = VXPBPingRequest::init();
    ping->setResponseQLXPriority(300);
    ping->setTimeout(120);
    ping->setPingType(1);
    const size_t bare = ping->data().size();
    ASSERT_EQ(bare, 14u);
    ping->setPayload(KQData(100 - bare, 0xA5));
    EXPECT_EQ(ping->data().size(), 102u);
}

TEST(VXWireEncoding, PhoneMetadataCarriesAllThreeFields) {
    auto metadata = VXPBWatchPairingExtendedMetadata::init();
    metadata->setProductType("VP74,12");
    metadata->setChipID(0xA1C4);
    metadata->setPostFailsafeObliteration(false);
    auto back = VXPBWatchPairingExtendedMetadata::initWithData(metadata->data());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->productType(), "VP74,12");
    EXPECT_TRUE(back->hasChipID());
    EXPECT_EQ(back->chipID(), 0xA1C4);
    EXPECT_TRUE(back->hasPostFailsafeObliteration());
    EXPECT_FALSE(back->postFailsafeObliteration());
}
