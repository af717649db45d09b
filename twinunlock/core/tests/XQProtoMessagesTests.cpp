#include <gtest/gtest.h>

#include <functional>

#include "platform/proto/WPDataWriter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "twinunlock/core/XQProtoMessages.h"

namespace {

using KQDataBytes = KQData;

KQData bytesOf(const std::function<void(WPDataWriter&)>& fill) {
    WPDataWriter w;
    fill(w);
    return w.takeBytes();
}

// Every wire type the records do not define, under a tag none of them uses.
void writeUnknownFields(WPDataWriter& w) {
    w.writeTag(90, WPWireType::Varint);
    w.writeVarint(300);
    w.writeTag(91, WPWireType::Fixed64);
    w.writeFixed64(7);
    w.writeTag(92, WPWireType::LengthDelimited);
    w.writeLengthDelimited("skip me");
    w.writeTag(93, WPWireType::Fixed32);
    w.writeFixed32(9);
}

std::shared_ptr<XQProtoPasscodeState> stateOf(bool p, bool l, bool u, std::optional<bool> wrist) {
    auto s = XQProtoPasscodeState::init();
    s->setHasPasscode(p);
    s->setIsLocked(l);
    s->setIsUnlockOnly(u);
    if (wrist) s->setIsWristDetectionEnabled(*wrist);
    return s;
}

class XQProtoMessagesTests : public KQTestEnvironment {};

struct RecordCase {
    const char* name;
    std::function<std::shared_ptr<WPCodable>()> full;   // every field set
    std::function<std::shared_ptr<WPCodable>()> empty;  // a fresh record
    std::function<std::shared_ptr<WPCodable>(const KQData&)> decode;
    KQData zeroEncoding;  // a fresh record's bytes: the always-written fields at 0
    KQDictionary fullDictionary;
};

std::vector<RecordCase> recordCases() {
    auto fieldless = [](const char* name, auto factory, auto decoder) {
        return RecordCase{name, factory, factory, decoder, {}, {}};
    };
    std::vector<RecordCase> cases;
    cases.push_back({"SetShouldNotifyNextUnlock",
                     [] {
                         auto r = XQProtoSetShouldNotifyNextUnlock::init();
                         r->setShouldNotify(true);
                         return r;
                     },
                     [] { return XQProtoSetShouldNotifyNextUnlock::init(); },
                     [](const KQData& d) { return XQProtoSetShouldNotifyNextUnlock::initWithData(d); },
                     {0x08, 0x00},
                     {{"shouldNotify", true}}});
    cases.push_back({"StartRemoteAction",
                     [] {
                         auto r = XQProtoStartRemoteAction::init();
                         r->setActionID(5);
                         r->setPasscodeType(2);
                         return r;
                     },
                     [] { return XQProtoStartRemoteAction::init(); },
                     [](const KQData& d) { return XQProtoStartRemoteAction::initWithData(d); },
                     {0x08, 0x00},
                     {{"actionID", uint64_t(5)}, {"passcodeType", uint64_t(2)}}});
    cases.push_back({"PasscodeState", [] { return stateOf(true, true, true, true); },
                     [] { return XQProtoPasscodeState::init(); },
                     [](const KQData& d) { return XQProtoPasscodeState::initWithData(d); },
                     {0x08, 0x00, 0x10, 0x00, 0x18, 0x00},
                     {{"hasPasscode", true}, {"isLocked", true}, {"isUnlockOnly", true}, {"isWristDetectionEnabled", true}}});
    cases.push_back({"RequestCompleted",
                     [] {
                         auto r = XQProtoRequestCompleted::init();
                         r->setMessageID(102);
                         r->setSuccess(true);
                         r->setErrorData(KQData{1, 2, 3});
                         r->setPasscodeState(stateOf(true, false, false, std::nullopt));
                         return r;
                     },
                     [] { return XQProtoRequestCompleted::init(); },
                     [](const KQData& d) { return XQProtoRequestCompleted::initWithData(d); },
                     {0x08, 0x00, 0x10, 0x00},
                     {{"messageID", uint64_t(102)},
                      {"success", true},
                      {"errorData", KQData{1, 2, 3}},
                      {"passcodeState", KQDictionary{{"hasPasscode", true}, {"isLocked", false}, {"isUnlockOnly", false}}}}});
    cases.push_back(fieldless("RequestDisableOnlyRemoteUnlock", [] { return XQProtoRequestDisableOnlyRemoteUnlock::init(); },
                              [](const KQData& d) { return XQProtoRequestDisableOnlyRemoteUnlock::initWithData(d); }));
    cases.push_back(fieldless("RemoveLockout", [] { return XQProtoRemoveLockout::init(); },
                              [](const KQData& d) { return XQProtoRemoveLockout::initWithData(d); }));
    cases.push_back(fieldless("DidUnlock", [] { return XQProtoDidUnlock::init(); },
                              [](const KQData& d) { return XQProtoDidUnlock::initWithData(d); }));
    cases.push_back(fieldless("GetPasscodeState", [] { return XQProtoGetPasscodeState::init(); },
                              [](const KQData& d) { return XQProtoGetPasscodeState::initWithData(d); }));
    return cases;
}

TEST_F(XQProtoMessagesTests, EveryRecordRoundTripsSkipsUnknownFieldsAndDescribesItself) {
    for (const auto& c : recordCases()) {
        SCOPED_TRACE(c.name);
        auto full = c.full();
        auto back = c.decode(full->data());
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(*full));
        EXPECT_EQ(back->hash(), full->hash());
        EXPECT_EQ(c.empty()->data(), c.zeroEncoding);
        EXPECT_EQ(full->dictionaryRepresentation(), c.fullDictionary);

        // Unknown fields of every wire type around the known ones are skipped.
        KQData known = full->data();
        KQData padded = bytesOf([&](WPDataWriter& w) {
            writeUnknownFields(w);
            w.writeRaw(known.data(), known.size());
            writeUnknownFields(w);
        });
        auto skipped = c.decode(padded);
        ASSERT_TRUE(skipped);
        EXPECT_TRUE(skipped->isEqual(*full));

        // End-group ends the loop: what follows is not read.
        KQData ended = bytesOf([&](WPDataWriter& w) {
            w.writeTag(94, WPWireType::EndGroup);
            w.writeRaw(known.data(), known.size());
        });
        auto stopped = c.decode(ended);
        ASSERT_TRUE(stopped);
        EXPECT_TRUE(stopped->isEqual(*c.empty()));

        auto copied = std::dynamic_pointer_cast<WPCodable>(full->copy());
        ASSERT_TRUE(copied);
        EXPECT_TRUE(copied->isEqual(*full));
        auto merged = c.empty();
        merged->mergeFrom(*full);
        EXPECT_TRUE(merged->isEqual(*full));

        EXPECT_EQ(full->description(), full->KQObject::description() + " " + KQValue(c.fullDictionary).description());
    }
}

TEST_F(XQProtoMessagesTests, FieldlessRecordsIgnoreFieldsAndAreAllEqual) {
    KQData withFields = bytesOf([](WPDataWriter& w) {
        w.writeTag(1, WPWireType::Varint);
        w.writeVarint(1);
        writeUnknownFields(w);
    });
    auto a = XQProtoRemoveLockout::initWithData(withFields);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isEqual(*XQProtoRemoveLockout::init()));
    EXPECT_EQ(a->hash(), 0u);
    EXPECT_TRUE(a->data().empty());
    EXPECT_FALSE(a->isEqual(*XQProtoDidUnlock::init()));  // same fields, other class
}

TEST_F(XQProtoMessagesTests, OptionalScalarsTravelOnlyWithTheirBit) {
    auto state = stateOf(true, false, true, true);
    state->setHasIsWristDetectionEnabled(false);  // value stays YES, bit clear
    EXPECT_EQ(state->data(), (KQData{0x08, 0x01, 0x10, 0x00, 0x18, 0x01}));
    auto decoded = XQProtoPasscodeState::initWithData(state->data());
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->hasIsWristDetectionEnabled());
    EXPECT_FALSE(decoded->dictionaryRepresentation().contains("isWristDetectionEnabled"));

    auto action = XQProtoStartRemoteAction::initWithData(KQData{0x08, 0x03});
    ASSERT_TRUE(action);
    EXPECT_EQ(action->actionID(), 3u);
    EXPECT_EQ(action->passcodeType(), 0u);
    EXPECT_FALSE(action->hasPasscodeType());

    // Absent differs from present 0, in equality and on the wire.
    auto zero = XQProtoStartRemoteAction::init();
    zero->setActionID(3);
    zero->setPasscodeType(0);
    EXPECT_FALSE(zero->isEqual(*action));
    EXPECT_EQ(zero->data(), (KQData{0x08, 0x03, 0x10, 0x00}));

    // An unsigned 32-bit field keeps the low 32 bits of a wider varint.
    auto wide = XQProtoStartRemoteAction::initWithData(bytesOf([](WPDataWriter& w) {
        w.writeTag(1, WPWireType::Varint);
        w.writeVarint((uint64_t(1) << 32) | 7);
    }));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->actionID(), 7u);
}

TEST_F(XQProtoMessagesTests, ATruncatedEmbeddedStateFailsTheWholeRecord) {
    KQData truncated = bytesOf([](WPDataWriter& w) {
        w.writeTag(1, WPWireType::Varint);
        w.writeVarint(100);
        w.writeTag(4, WPWireType::LengthDelimited);
        const uint8_t cut[] = {0x08};  // a key without its value
        w.writeLengthDelimited(cut, sizeof cut);
    });
    EXPECT_FALSE(XQProtoRequestCompleted::initWithData(truncated));
    EXPECT_FALSE(XQProtoRequestCompleted::initWithData(KQData{0x08}));  // the record's own field cut off
    EXPECT_FALSE(XQProtoPasscodeState::initWithData(KQData{0x80}));     // a key that never ends
}

TEST_F(XQProtoMessagesTests, MergeTakesPresentFieldsAndMergesTheNestedStateFieldByField) {
    auto into = XQProtoRequestCompleted::init();
    into->setMessageID(1);
    into->setErrorData(KQData{9});
    into->setPasscodeState(stateOf(true, true, false, false));

    auto other = XQProtoRequestCompleted::init();
    other->setMessageID(203);
    other->setSuccess(true);
    other->setPasscodeState(stateOf(false, false, true, std::nullopt));
    into->mergeFrom(*other);

    EXPECT_EQ(into->messageID(), 203u);
    EXPECT_TRUE(into->success());
    EXPECT_EQ(into->errorData(), KQData{9});  // not set there, kept here
    ASSERT_TRUE(into->passcodeState());
    EXPECT_TRUE(into->passcodeState()->isEqual(*stateOf(false, false, true, false)));

    // A deep copy: changing the copy's nested state leaves the original alone.
    auto copy = std::dynamic_pointer_cast<XQProtoRequestCompleted>(into->copy());
    ASSERT_TRUE(copy);
    copy->passcodeState()->setIsLocked(true);
    EXPECT_FALSE(into->passcodeState()->isLocked());
    EXPECT_FALSE(copy->isEqual(*into));

    auto unset = XQProtoRequestCompleted::init();
    auto withState = XQProtoRequestCompleted::init();
    withState->setPasscodeState(XQProtoPasscodeState::init());
    EXPECT_FALSE(unset->isEqual(*withState));
}

TEST_F(XQProtoMessagesTests, HashCombinesScalarTermsWithTheNestedHash) {
    constexpr uint64_t k = 2654435761u;
    auto state = stateOf(true, false, true, std::nullopt);
    EXPECT_EQ(state->hash(), (1 * k) ^ (0 * k) ^ (1 * k) ^ 0);
    auto done = XQProtoRequestCompleted::init();
    done->setMessageID(100);
    done->setPasscodeState(state);
    EXPECT_EQ(done->hash(), (100 * k) ^ (0 * k) ^ state->hash());
}

}  // namespace
