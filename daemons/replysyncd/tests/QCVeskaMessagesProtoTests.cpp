#include <gtest/gtest.h>

#include "daemons/replysyncd/QCVeskaMessagesProto.h"

namespace {

KQData bytes(std::initializer_list<uint8_t> b) { return KQData(b); }

TEST(QCVeskaMessagesProto, FieldNumbersAndWireTypes) {
    auto salt = VeskaMessagesProtoSyncDeviceSalt::init();
    salt->setDeviceSalt(bytes({0xde, 0xad}));
    EXPECT_EQ(salt->data(), bytes({0x0a, 0x02, 0xde, 0xad}));

    // The field-less records are zero bytes, and zero bytes read as them.
    EXPECT_TRUE(VeskaMessagesProtoRemoveDynamicDictionaries::init()->data().empty());
    EXPECT_TRUE(VeskaMessagesProtoFetchCurrentLocation::init()->data().empty());
    EXPECT_NE(VeskaMessagesProtoRemoveDynamicDictionaries::initWithData({}), nullptr);

    auto location = VeskaMessagesProtoDidFetchCurrentLocation::init();
    location->setErrorCode(5);
    EXPECT_EQ(location->data(), bytes({0x48, 0x05}));
    location = VeskaMessagesProtoDidFetchCurrentLocation::init();
    location->setLocationLatitude(0.0);
    EXPECT_EQ(location->data(), bytes({0x09, 0, 0, 0, 0, 0, 0, 0, 0}));
    location->setErrorDomain("d");
    EXPECT_EQ(location->data(), bytes({0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0x52, 0x01, 'd'}));

    auto mute = VeskaMessagesProtoChatMuteDidChange::init();
    mute->setChatGUID("g");
    mute->setUnmuteTime(1.0);
    EXPECT_EQ(mute->data(), bytes({0x0a, 0x01, 'g', 0x11, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));
    auto back = VeskaMessagesProtoChatMuteDidChange::initWithData(mute->data());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*mute));
    EXPECT_EQ(back->unmuteTime(), 1.0);
}

TEST(QCVeskaMessagesProto, ReadRules) {
    struct Case {
        const char* name;
        KQData input;
        bool ok;
        std::optional<KQData> salt;
    };
    const KQData overlongTag = bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00});
    KQData afterOverlong = overlongTag;
    for (uint8_t b : {0x0a, 0x01, 0x33}) afterOverlong.push_back(b);
    const Case cases[] = {
        {"the salt", bytes({0x0a, 0x01, 0x33}), true, bytes({0x33})},
        // Ten continuing bytes read as tag 0 (field 0, varint): the next byte is skipped as its value.
        {"overlong tag reads as tag 0", afterOverlong, true, bytes({0x33})},
        {"end of group ends the record", bytes({0x0c, 0x0a, 0x01, 0x33}), true, std::nullopt},
        {"unknown varint skipped", bytes({0x18, 0x05, 0x0a, 0x01, 0x33}), true, bytes({0x33})},
        {"unknown fixed64 skipped", bytes({0x21, 1, 2, 3, 4, 5, 6, 7, 8, 0x0a, 0x01, 0x33}), true, bytes({0x33})},
        {"failed skip", bytes({0x0a, 0x01, 0x33, 0x1a, 0x05, 0x01}), false, bytes({0x33})},
        {"truncated salt", bytes({0x0a, 0x04, 0x33}), false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto salt = VeskaMessagesProtoSyncDeviceSalt::init();
        EXPECT_EQ(salt->readFromData(c.input), c.ok) << c.name;
        EXPECT_EQ(salt->deviceSalt(), c.salt) << c.name;
    }
    // The field-less records skip every field, and fail only on a failed skip.
    auto remove = VeskaMessagesProtoRemoveDynamicDictionaries::init();
    EXPECT_TRUE(remove->readFromData(bytes({0x0a, 0x01, 0x33, 0x10, 0x01})));
    EXPECT_FALSE(remove->readFromData(bytes({0x0a, 0x05})));
}

TEST(QCVeskaMessagesProto, EqualityHashCopyMergeAndDictionary) {
    // Field-less records: equal to any record of exactly the same class, hash 0.
    auto remove = VeskaMessagesProtoRemoveDynamicDictionaries::init();
    EXPECT_TRUE(remove->isEqual(*VeskaMessagesProtoRemoveDynamicDictionaries::init()));
    EXPECT_FALSE(remove->isEqual(*VeskaMessagesProtoFetchCurrentLocation::init()));
    EXPECT_EQ(remove->hash(), 0u);
    EXPECT_EQ(VeskaMessagesProtoFetchCurrentLocation::init()->hash(), 0u);

    // A scalar's presence counts, also at value 0.
    auto a = VeskaMessagesProtoDidFetchCurrentLocation::init();
    auto b = VeskaMessagesProtoDidFetchCurrentLocation::init();
    EXPECT_TRUE(a->isEqual(*b));
    a->setErrorCode(0);
    EXPECT_FALSE(a->isEqual(*b));
    b->setErrorCode(0);
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    b->setErrorCode(7);
    EXPECT_NE(a->hash(), b->hash());

    // Merge overwrites with what the other has; copy takes the present fields.
    auto merged = VeskaMessagesProtoDidFetchCurrentLocation::init();
    merged->setLocationLatitude(1.5);
    merged->setErrorDomain("old");
    auto other = VeskaMessagesProtoDidFetchCurrentLocation::init();
    other->setErrorDomain("new");
    merged->mergeFrom(*other);
    EXPECT_EQ(merged->errorDomain(), "new");
    EXPECT_EQ(merged->locationLatitude(), 1.5);
    auto copied = std::static_pointer_cast<VeskaMessagesProtoDidFetchCurrentLocation>(merged->copy());
    EXPECT_TRUE(copied->isEqual(*merged));

    const KQDictionary d = merged->dictionaryRepresentation();
    EXPECT_EQ(d.count(), 2u);
    EXPECT_EQ(d.get("locationLatitude").doubleValue(), 1.5);
    EXPECT_EQ(d.get("errorDomain").stringValue(), "new");
    EXPECT_NE(merged->description().find("errorDomain"), std::string::npos);
}

}  // namespace
