/*
 * Checks the frame codec alone, with no link, queue or fixture. One test sends a full frame
 * through encodeFrame and decodeFrame and compares the two ends; the others check that encoding
 * refuses a value it cannot carry and that decoding refuses broken bytes. Refusal shows as a
 * result that tests false.
 */
#include <gtest/gtest.h>

#include "platform/core/KQUUID.h"
#include "platform/devicelink/QLXDevice.h"
#include "platform/devicelink/QLXFrame.h"

using kq::detail::decodeFrame;
using kq::detail::encodeFrame;
using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

namespace {

TEST(QLXFrameTest, EveryFieldAndEveryPlainValueKindSurvivesTheRoundTrip) {
    QLXFrame frame;
    frame.kind = QLXFrameKind::Resource;
    frame.service = "com.test.service";
    frame.identifier = "ID-1";
    // The largest 16-bit value; the malformed cases below cover a type that goes past it.
    frame.type = 0xFFFF;
    frame.isResponse = true;
    frame.peerResponseIdentifier = "ID-0";
    frame.expectsPeerResponse = true;
    frame.priority = -5;
    // Contains 0 and 255, so a codec that treated the payload as text or stopped at a zero byte
    // would fail.
    frame.payload = {0, 1, 2, 255};
    frame.resourceName = "file.bin";
    // Covers the edges as well as the kinds: a negative integer, an unsigned value too large for
    // int64_t, empty containers, nesting, and a key that is an integer instead of a string.
    frame.metadata = KQDictionary{
        {"null", KQValue::null()},     {"bool", false},
        {"int", int64_t{-42}},         {"uint", uint64_t{0xFFFFFFFFFFFFFFFFull}},
        {"double", 2.25},              {"string", "text ✓"},
        {"data", KQData{9, 8}},        {"date", KQDate(12.5)},
        {"uuid", KQValue(*KQUUID::initWithUUIDString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"))},
        {"array", KQArray{1, KQArray{}, "x"}},
        {"set", KQSet{"a", "b"}},
        {int64_t{7}, KQDictionary{{"deep", KQDictionary{}}}},
    };
    auto bytes = encodeFrame(frame);
    ASSERT_TRUE(bytes);
    auto back = decodeFrame(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, frame.kind);
    EXPECT_EQ(back->service, frame.service);
    EXPECT_EQ(back->identifier, frame.identifier);
    EXPECT_EQ(back->type, frame.type);
    EXPECT_TRUE(back->isResponse);
    EXPECT_EQ(back->peerResponseIdentifier, frame.peerResponseIdentifier);
    EXPECT_TRUE(back->expectsPeerResponse);
    EXPECT_EQ(back->priority, -5);
    EXPECT_EQ(back->payload, frame.payload);
    EXPECT_EQ(back->resourceName, frame.resourceName);
    EXPECT_EQ(back->metadata, frame.metadata);
    // Asked directly, so the test does not depend on whether dictionary equality tells signed from
    // unsigned numbers.
    EXPECT_TRUE(back->metadata.get("int").isSigned());
    EXPECT_TRUE(back->metadata.get("uint").isUnsigned());
    EXPECT_TRUE(back->metadata.get("null").isNull());
}

// An object in the metadata makes the whole encoding fail; the entry is not silently left out.
TEST(QLXFrameTest, ObjectsCannotCrossTheLink) {
    QLXFrame frame;
    frame.metadata = KQDictionary{{"account", KQValue(QLXAccount::initWithUniqueID("a"))}};
    EXPECT_FALSE(encodeFrame(frame));
}

TEST(QLXFrameTest, MalformedBytesAreRefused) {
    QLXFrame frame;
    frame.kind = QLXFrameKind::Protobuf;
    frame.service = "s";
    frame.payload = {1, 2, 3};
    frame.metadata = KQDictionary{{"k", "v"}};
    // A valid frame from which the truncated case is cut, by dropping its last byte.
    const KQData good = *encodeFrame(frame);
    struct Case {
        const char* name;
        KQData bytes;
    };
    const std::vector<Case> cases = {
        {"empty (no kind)", {}},
        {"unknown kind", {0x08, 0x09}},
        {"type above 16 bits", {0x08, 0x01, 0x20, 0x80, 0x80, 0x04}},
        {"truncated", KQData(good.begin(), good.end() - 1)},
        {"length beyond the end", {0x08, 0x01, 0x12, 0x7F, 'a'}},
        {"metadata that is not a dictionary", {0x08, 0x01, 0x5A, 0x04, 0x08, 0x03, 0x10, 0x01}},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
    for (const auto& c : cases) EXPECT_FALSE(decodeFrame(c.bytes)) << c.name;
    // The control: the uncut frame decodes, so the truncated case is refused for its missing byte
    // and nothing else.
    EXPECT_TRUE(decodeFrame(good));
}

}  // namespace
