/*
 * Pins down the wire format and the object behaviour of the messages, mostly through
 * JVDProtoMessageRequest and JVDProtoMessageResponse, since all classes share one table-driven
 * runtime. Expected bytes are written out by hand, so a changed field number or kind shows up even
 * where writing and reading still agree with each other. Other tests cover defaults, equality,
 * hashing, merging, the dictionary form and the log names of the payload types.
 */
#include "watchapp-connectivity/messages/JVDPayloadSendType.h"
#include "watchapp-connectivity/messages/JVDProtoMessages.h"

#include <functional>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"

namespace {

using Bytes = std::vector<uint8_t>;
using JVDProtoMessagesTest = KQTestEnvironment;

KQData data(Bytes b) { return KQData(std::move(b)); }
Bytes bytesOf(const WPCodable& m) {
    KQData d = m.data();
    return Bytes(d.begin(), d.end());
}

// Held in 64 bits so that products such as 3 * kMultiplier, which is above the 32-bit range, are
// not cut off in the expected hashes.
constexpr uint64_t kMultiplier = 2654435761u;

}  // namespace

TEST_F(JVDProtoMessagesTest, EveryMessageRoundTripsWithAllItsFields) {
    auto request = JVDProtoMessageRequest::init();
    request->setVersion(1);
    request->setClientData(data({1, 2, 3}));
    request->setExpectsResponse(true);
    request->setDictionaryMessage(true);
    // False is the telling value here: if the field were dropped on the way, the accessor would
    // read true again.
    request->setIsInUse(false);
    auto response = JVDProtoMessageResponse::init();
    response->setVersion(1);
    response->setClientData(data({9}));
    response->setErrorCode(7);
    response->setDictionaryMessage(false);
    auto context = JVDProtoApplicationContext::init();
    context->setVersion(1);
    // Empty but held client data must survive the trip as a present field, distinct from none.
    context->setClientData(data({}));
    auto clients = JVDProtoDaemonClientsInformation::init();
    clients->setVersion(1);
    clients->setInformationData(data({0x62, 0x70}));
    auto state = JVDProtoFirstUnlockState::init();
    state->setVersion(1);
    state->setFirstUnlocked(true);
    auto ack = JVDProtoFirstUnlockAck::init();
    ack->setVersion(1);
    ack->setAcknowledgedState(false);
    auto syncAck = JVDProtoTwinSyncComplicationsStartedAck::init();
    syncAck->setVersion(1);
    syncAck->setSuccess(false);
    auto ping = JVDProtoComplicationPing::init();
    ping->setVersion(1);
    ping->setCommunicationID("com.example.app");
    std::vector<std::shared_ptr<WPCodable>> messages{request, response, context, clients, state, ack, syncAck, ping};
    // These four are appended after the eight above, so they take indexes 8 to 11.
    for (auto m : std::initializer_list<std::shared_ptr<WPCodable>>{
             JVDProtoDaemonStartedUp::init(), JVDProtoFirstUnlockRequest::init(),
             JVDProtoTwinSyncComplicationsStarted::init(), JVDProtoInstalledAppsChanged::init()}) {
        messages.push_back(m);
    }
    // Index 8 is JVDProtoDaemonStartedUp, which makes the static_cast valid; inserting a message
    // earlier in the list would break it. The other three stay without fields and so cover the
    // empty message.
    static_cast<JVDProtoDaemonStartedUp&>(*messages[8]).setVersion(1);

    for (const auto& message : messages) {
        auto back = std::static_pointer_cast<WPCodable>(message->copy());
        // A fresh instance of the same class, read from the bytes.
        auto empty = std::static_pointer_cast<WPCodable>(KQClass::named(message->className())->create());
        // A null here means the class could not be created by name; the assertion stops the test
        // before the pointer is used.
        ASSERT_TRUE(empty) << message->className();
        ASSERT_TRUE(empty->readFromData(message->data())) << message->className();
        EXPECT_TRUE(empty->isEqual(*message)) << message->description();
        EXPECT_EQ(empty->hash(), message->hash());
        EXPECT_TRUE(back->isEqual(*message));
    }
}

TEST_F(JVDProtoMessagesTest, FieldsAreWrittenInNumberOrderAndScalarsOnlyWhenPresent) {
    auto request = JVDProtoMessageRequest::init();
    request->setIsInUse(false);  // set before the others: order comes from the field numbers
    request->setExpectsResponse(false);
    request->setClientData(data({0x61, 0x62}));
    request->setVersion(1);
    // A tag is the field number times 8 plus the wire type: 0x12 is field 2 as length-delimited,
    // followed by length 2 and the two bytes, and 0x28 is field 5 as a varint. Both false values
    // appear because they were set, while dictionaryMessage (0x20) was not and is missing.
    EXPECT_EQ(bytesOf(*request), (Bytes{0x08, 0x01, 0x12, 0x02, 0x61, 0x62, 0x18, 0x00, 0x28, 0x00}));

    auto response = JVDProtoMessageResponse::init();
    response->setVersion(1);
    EXPECT_EQ(bytesOf(*response), (Bytes{0x08, 0x01}));
    // Clearing the presence flag is enough to drop the field from the output, even though 1 had
    // been stored.
    response->setHasVersion(false);
    EXPECT_TRUE(bytesOf(*response).empty());
    response->setClientData(data({}));  // an empty object is still held
    EXPECT_EQ(bytesOf(*response), (Bytes{0x12, 0x00}));
}

TEST_F(JVDProtoMessagesTest, ReadingFollowsTheWireRules) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
        std::function<void(const JVDProtoMessageRequest&)> check;
    };
    // The bytes are laid out by hand. In the first case 0x38, 0x41, 0x4a, 0x53 and 0x5d are tags
    // for fields 7 to 11, none of which the request defines. The group opened by 0x53 contains 08
    // 01, which must be skipped with it rather than taken as version 1; 0x54 closes it, and the
    // real version, 2, comes later.
    const std::vector<Case> cases{
        {"unknown varint, fixed64, length-delimited, group and fixed32 fields are skipped",
         {0x38, 0x05, 0x41, 1, 2, 3, 4, 5, 6, 7, 8, 0x4a, 0x02, 0xff, 0xfe, 0x53, 0x08, 0x01, 0x54, 0x5d, 1, 2, 3, 4,
          0x08, 0x02, 0x18, 0x01},
         true,
         [](const JVDProtoMessageRequest& m) {
             EXPECT_EQ(m.version(), 2u);
             EXPECT_TRUE(m.expectsResponse());
         }},
        {"a known number is read with its own encoding whatever the tag's wire type",
         {0x0d, 0x07, 0x1a, 0x01},
         true,
         [](const JVDProtoMessageRequest& m) {
             // 0x0d announces field 1 as fixed32 and 0x1a field 3 as length-delimited, yet one
             // varint byte is consumed for each. Were the wire type followed, the fixed32 would
             // run past the three bytes left.
             EXPECT_EQ(m.version(), 7u);
             EXPECT_TRUE(m.expectsResponse());
         }},
        {"end-group ends the message", {0x08, 0x03, 0x0c, 0x18, 0x01}, true,
         [](const JVDProtoMessageRequest& m) {
             // 0x0c is an end-group tag with no group open. Reading stops there with success, so
             // the 18 01 after it never sets expectsResponse.
             EXPECT_EQ(m.version(), 3u);
             EXPECT_FALSE(m.hasExpectsResponse());
         }},
        {"the last value wins", {0x08, 0x01, 0x08, 0x05, 0x12, 0x01, 0x61, 0x12, 0x01, 0x62}, true,
         [](const JVDProtoMessageRequest& m) {
             // Repeated fields replace each other: version goes from 1 to 5, and the bytes become
             // 0x62 alone, not both values joined.
             EXPECT_EQ(m.version(), 5u);
             EXPECT_EQ(*m.clientData(), data({0x62}));
         }},
        {"any non-zero varint is true", {0x20, 0x80, 0x01}, true,
         [](const JVDProtoMessageRequest& m) { EXPECT_TRUE(m.dictionaryMessage()); }},
        {"a length beyond the bytes fails", {0x12, 0x7f, 0x61}, false, nullptr},
        {"a huge length fails", {0x4a, 0xff, 0xff, 0xff, 0xff, 0x0f, 0x61}, false, nullptr},
        {"a failed skip fails the read", {0x08, 0x01, 0x4e}, false, nullptr},
        {"a truncated varint fails", {0x08, 0x80}, false, nullptr},
    };
    // The failing cases differ in where they break: a length of 127 with one byte left, a length
    // of 0xffffffff on unknown field 9, wire type 6 in tag 0x4e, and a varint whose last byte
    // still asks for another.
    for (const auto& c : cases) {
        auto message = JVDProtoMessageRequest::init();
        EXPECT_EQ(message->readFromData(data(c.bytes)), c.ok) << c.what;
        // Failing cases have no check, so what a message holds after a failed read is left
        // unspecified here.
        if (c.check) c.check(*message);
        // The factory must agree with readFromData, giving null exactly when the read fails.
        EXPECT_EQ(JVDProtoMessageRequest::initWithData(data(c.bytes)) != nullptr, c.ok) << c.what;
    }
}

TEST_F(JVDProtoMessagesTest, AbsentFieldsReadAsTheReceiversDefaults) {
    // Only version 1 and one byte of client data are encoded, so the three Booleans are all
    // absent.
    auto request = JVDProtoMessageRequest::initWithData(data({0x08, 0x01, 0x12, 0x01, 0x61}));
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->isInUse());
    // The value reads true while the flag stays false: asking for a default must not make the
    // field present.
    EXPECT_FALSE(request->hasIsInUse());
    EXPECT_FALSE(request->expectsResponse());
    EXPECT_FALSE(request->dictionaryMessage());
    request->setIsInUse(false);
    EXPECT_FALSE(request->isInUse());

    auto syncAck = JVDProtoTwinSyncComplicationsStartedAck::initWithData(data({0x08, 0x01}));
    ASSERT_TRUE(syncAck);
    EXPECT_TRUE(syncAck->success());
    EXPECT_FALSE(JVDProtoFirstUnlockState::init()->firstUnlocked());
    // An acknowledgement without a state must be distinguishable from one that says false, which
    // only the has accessor shows.
    EXPECT_FALSE(JVDProtoFirstUnlockAck::initWithData(data({0x08, 0x01}))->hasAcknowledgedState());
    EXPECT_EQ(JVDProtoMessageResponse::init()->errorCode(), 0u);
}

TEST_F(JVDProtoMessagesTest, EqualityNeedsTheSameClassAndTheSamePresence) {
    auto started = JVDProtoDaemonStartedUp::init();
    auto changed = JVDProtoInstalledAppsChanged::init();
    started->setVersion(1);
    changed->setVersion(1);
    // The bytes do not name their class, which is why a payload type number has to travel beside
    // them and why isEqual has to compare classes as well.
    EXPECT_EQ(started->data(), changed->data());
    EXPECT_FALSE(started->isEqual(*changed));

    auto zero = JVDProtoApplicationContext::init();
    zero->setVersion(0);
    auto none = JVDProtoApplicationContext::init();
    // A version of 0 that was set differs from one never set, although both read as 0.
    EXPECT_FALSE(zero->isEqual(*none));
    none->setVersion(0);
    EXPECT_TRUE(zero->isEqual(*none));
    zero->setClientData(data({1}));
    EXPECT_FALSE(zero->isEqual(*none));
    none->setClientData(data({1}));
    EXPECT_TRUE(zero->isEqual(*none));
}

TEST_F(JVDProtoMessagesTest, HashIsTheExclusiveOrOfTheFieldTerms) {
    auto request = JVDProtoMessageRequest::init();
    EXPECT_EQ(request->hash(), 0u);
    request->setVersion(3);
    request->setExpectsResponse(true);
    request->setDictionaryMessage(false);  // present but 0
    // Each present scalar adds its value times the multiplier, so a present false adds 0 and
    // leaves the hash unchanged. Two messages that differ only in this way are unequal but share a
    // hash.
    EXPECT_EQ(request->hash(), (3 * kMultiplier) ^ (1 * kMultiplier));
    request->setClientData(data({1, 2}));
    // Bytes contribute the hash of their KQValue, with no multiplier applied.
    EXPECT_EQ(request->hash(), (3 * kMultiplier) ^ (1 * kMultiplier) ^ KQValue(data({1, 2})).hash());

    auto ping = JVDProtoComplicationPing::init();
    ping->setVersion(0xffffffffu);
    // The largest 32-bit version would overflow if multiplied in 32 bits; the cast makes the
    // expected product a full 64-bit one, which it fits.
    EXPECT_EQ(ping->hash(), uint64_t{0xffffffffu} * kMultiplier);
}

TEST_F(JVDProtoMessagesTest, CopyAndMergeTakeOnlyPresentFields) {
    auto source = JVDProtoMessageResponse::init();
    // Zero is set on purpose: the merge has to go by presence, not by whether the value is
    // non-zero.
    source->setErrorCode(0);
    source->setClientData(data({5}));
    auto target = JVDProtoMessageResponse::init();
    target->setVersion(1);
    target->setDictionaryMessage(true);
    target->mergeFrom(*source);
    // The source never had a version or dictionaryMessage, so the target keeps its own.
    EXPECT_EQ(target->version(), 1u);
    EXPECT_TRUE(target->dictionaryMessage());
    EXPECT_TRUE(target->hasErrorCode());
    EXPECT_EQ(*target->clientData(), data({5}));

    auto copied = JVDProtoMessageResponse::init();
    source->copyTo(*copied);
    EXPECT_TRUE(copied->isEqual(*source));
    auto other = JVDProtoMessageRequest::init();
    other->setVersion(9);
    // Both classes have a version under number 1, so without a class check the 9 would land in the
    // target.
    target->mergeFrom(*other);  // another class: nothing happens
    EXPECT_EQ(target->version(), 1u);
}

TEST_F(JVDProtoMessagesTest, DictionaryHoldsPresentFieldsUnderTheirNames) {
    auto request = JVDProtoMessageRequest::init();
    request->setVersion(1);
    request->setIsInUse(false);
    request->setClientData(data({7}));
    KQDictionary expected;
    expected.set(KQValue("version"), KQValue(uint32_t{1}));
    expected.set(KQValue("clientData"), KQValue(data({7})));
    expected.set(KQValue("isInUse"), KQValue(false));
    // The unset expectsResponse and dictionaryMessage have no key at all, whereas isInUse is
    // listed although it is false.
    EXPECT_EQ(KQValue(request->dictionaryRepresentation()), KQValue(expected));
    EXPECT_NE(request->description().find("isInUse"), std::string::npos);

    auto ping = JVDProtoComplicationPing::init();
    ping->setCommunicationID("com.example");
    EXPECT_EQ(ping->dictionaryRepresentation().objectForKey("communicationID"), KQValue("com.example"));
}

TEST_F(JVDProtoMessagesTest, PayloadTypesHaveTheirLogNames) {
    const std::vector<std::pair<uint32_t, const char*>> cases{
        {0, "UNKNOWN"},  {1, "Request"},
        {2, "Response"}, {3, "ApplicationContext"},
        {4, "DaemonStarted"}, {5, "DaemonsClientsInformation"},
        {6, "UNKNOWN"},  {7, "UNKNOWN"},
        {8, "UNKNOWN"},  {9, "UserInfoComplication"},
        {10, "FirstUnlockState"}, {11, "FirstUnlockRequest"},
        {12, "FirstUnlockAck"}, {13, "UNKNOWN"},
        {14, "UNKNOWN"}, {15, "TwinSyncComplicationsStarted"},
        {16, "TwinSyncComplicationsStartedAck"}, {17, "InstalledAppsUpdated"},
        {18, "UNKNOWN"}, {0xffffffffu, "UNKNOWN"},
    };
    // The table covers each gap (6 to 8, 13 and 14) and both ends: 0, 18 and the largest uint32_t.
    for (const auto& [type, name] : cases) EXPECT_EQ(descriptionFromPayloadSendType(type), name) << type;
    // The enum overload casts to the number and must give the same name.
    EXPECT_EQ(descriptionFromPayloadSendType(JVDPayloadSendType::FirstUnlockAck), "FirstUnlockAck");
}
