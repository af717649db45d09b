/*
 * Checks the wire reader, the writer that mirrors it and the UTF-8 check with small hand-made byte
 * strings. Most reader tests build a reader over fixed bytes, make one or more calls, then compare
 * three things: the value, the error flag and the position. The error flag matters because a
 * failed read answers 0 or an empty result, which could also be real data. The writer tests
 * compare exact bytes or read the output back, and a seeded random run drives the reader's calls
 * in mixed order.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/proto/WPDataReader.h"
#include "platform/proto/WPDataWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The position is the offset expected after the read, so a row also pins how many bytes were
// consumed, even on failure.
struct VarintCase {
    const char* name;
    Bytes bytes;
    uint64_t value;
    bool error;
    size_t position;
};

// Each byte gives seven bits, lowest group first: 0xAC 0x02 is 0x2C + (2 << 7) = 44 + 256 = 300.
// After ten bytes that all carry the continuation bit the reader gives up with 0 but sets no
// error, leaving the eleventh byte (0x07) unread. Running out of input earlier does set the error.
TEST(WPDataReader, ReadsVarintsByTheTenByteRule) {
    const VarintCase cases[] = {
        {"single byte", {0x05}, 5, false, 1},
        {"two bytes", {0xAC, 0x02}, 300, false, 2},
        {"max uint64", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, UINT64_MAX, false, 10},
        {"overlong reads 0 without error",
         {0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x07}, 0, false, 10},
        {"cut short reads 0 with error", {0xAC}, 0, true, 1},
        {"empty reads 0 with error", {}, 0, true, 0},
    };
    for (const auto& c : cases) {
        WPDataReader reader(c.bytes);
        EXPECT_EQ(reader.readVarint(), c.value) << c.name;
        EXPECT_EQ(reader.hasError(), c.error) << c.name;
        EXPECT_EQ(reader.position(), c.position) << c.name;
    }
}

TEST(WPDataReader, ReadsFixedWidthLittleEndianAndFailsWhenShort) {
    // The last eight bytes are 0x405E000000000000 in little-endian order, the IEEE 754 form of
    // 120.0.
    WPDataReader reader(Bytes{0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x5E, 0x40});
    EXPECT_EQ(reader.readFixed32(), 0x12345678u);
    EXPECT_EQ(reader.readDouble(), 120.0);
    EXPECT_FALSE(reader.hasError());

    // One byte short of a double: the reader answers 0.0 and moves to the end instead of staying
    // at the start.
    WPDataReader shortDouble(Bytes{0, 0, 0, 0, 0, 0, 0x5E});
    EXPECT_EQ(shortDouble.readDouble(), 0.0);
    EXPECT_TRUE(shortDouble.hasError());
    EXPECT_EQ(shortDouble.position(), 7u);
}

// The prefix claims five bytes while two follow. Besides raising the error, the failure moves the
// reader to its end.
TEST(WPDataReader, LengthBeyondTheBufferIsAnErrorNotARead) {
    WPDataReader reader(Bytes{0x05, 'a', 'b'});
    EXPECT_TRUE(reader.readLengthDelimited().empty());
    EXPECT_TRUE(reader.hasError());
    EXPECT_EQ(reader.position(), reader.length());

    // A length near 2^64 must not wrap the bounds check.
    WPDataReader huge(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'x'});
    EXPECT_TRUE(huge.readLengthDelimited().empty());
    EXPECT_TRUE(huge.hasError());
}

// The bytes start just after the tag, whose wire type is passed separately. Successful rows end
// with 0x99, which must stay unread.
struct SkipCase {
    const char* name;
    uint8_t wireType;
    Bytes bytes;
    bool ok;
    size_t position;
};

// In the nested group row, 0x08 0x01 is a varint field, 0x13 opens field 2, 0x18 0x02 is a varint
// inside it, 0x14 closes field 2 and 0x0C closes field 1, the outer group. That makes 7 bytes;
// stopping at the first end tag would give 6.
TEST(WPDataReader, SkipsOneValuePerWireType) {
    const SkipCase cases[] = {
        {"varint", 0, {0xAC, 0x02, 0x99}, true, 2},
        {"fixed64", 1, {1, 2, 3, 4, 5, 6, 7, 8, 0x99}, true, 8},
        {"length-delimited", 2, {0x02, 'a', 'b', 0x99}, true, 3},
        {"fixed32", 5, {1, 2, 3, 4, 0x99}, true, 4},
        {"group with nested group", 3, {0x08, 0x01, 0x13, 0x18, 0x02, 0x14, 0x0C, 0x99}, true, 7},
        {"truncated varint", 0, {0x80}, false, 1},
        {"truncated fixed64", 1, {1, 2, 3}, false, 3},
        {"truncated fixed32", 5, {1, 2, 3}, false, 3},
        {"length past end", 2, {0x05, 'a'}, false, 1},
        {"unterminated group", 3, {0x08, 0x01}, false, 2},
        {"lone end group", 4, {0x99}, false, 0},
        {"wire type 6", 6, {0x99}, false, 0},
        {"wire type 7", 7, {0x99}, false, 0},
    };
    for (const auto& c : cases) {
        WPDataReader reader(c.bytes);
        EXPECT_EQ(reader.skip(c.wireType), c.ok) << c.name;
        EXPECT_EQ(reader.hasError(), !c.ok) << c.name;
        // After a failed skip only the result and the error flag are part of the contract tested
        // here, so the position in those rows is not compared.
        if (c.ok) {
            EXPECT_EQ(reader.position(), c.position) << c.name;
        }
    }
}

// While a mark is placed, length() is the end of the nested bytes, not of the buffer. Only one of
// the two nested bytes is read, yet recalling the mark lands on offset 2, so unread nested data is
// dropped and the next varint is 3.
TEST(WPDataReader, MarkLimitsReadingAndRecallMovesPastTheNestedBytes) {
    WPDataReader reader(Bytes{0x01, 0x02, 0x03, 0x04});
    WPDataReader::Mark mark;
    ASSERT_TRUE(reader.placeMark(2, mark));
    EXPECT_EQ(reader.length(), 2u);
    EXPECT_EQ(reader.readVarint(), 1u);
    reader.recallMark(mark);
    EXPECT_EQ(reader.length(), 4u);
    EXPECT_EQ(reader.position(), 2u);
    EXPECT_EQ(reader.readVarint(), 3u);

    WPDataReader tooLong(Bytes{0x01, 0x02});
    EXPECT_FALSE(tooLong.placeMark(3, mark));
    EXPECT_TRUE(tooLong.hasError());
}

// Without the mark these bytes would read as 128. The mark ends after 0x80, whose continuation bit
// asks for a byte outside the nested range, so the read fails.
TEST(WPDataReader, ReadInsideAMarkStopsAtTheMark) {
    WPDataReader reader(Bytes{0x80, 0x01});
    WPDataReader::Mark mark;
    ASSERT_TRUE(reader.placeMark(1, mark));
    EXPECT_EQ(reader.readVarint(), 0u);
    EXPECT_TRUE(reader.hasError());
}

TEST(WPDataReader, NestingBeyondTheLimitFails) {
    Bytes bytes(WPDataReader::kMaxNestingDepth + 1, 0);
    WPDataReader reader(bytes);
    WPDataReader::Mark mark;
    // Marks of length 0 consume nothing, so depth alone makes the next call fail. None is
    // recalled, which keeps every level open.
    for (int i = 0; i < WPDataReader::kMaxNestingDepth; ++i) ASSERT_TRUE(reader.placeMark(0, mark));
    EXPECT_FALSE(reader.placeMark(0, mark));
}

// A tag is the field number shifted left by three, plus the wire type. Field 20 with Fixed32 gives
// 160 + 5 = 165, which no longer fits seven bits and becomes 0xA5 0x01.
TEST(WPDataWriter, WritesTheStandardEncoding) {
    WPDataWriter writer;
    writer.writeTag(1, WPWireType::Varint);
    writer.writeVarint(300);
    writer.writeTag(2, WPWireType::Fixed64);
    writer.writeDouble(120.0);
    writer.writeTag(20, WPWireType::Fixed32);
    writer.writeFixed32(5);
    writer.writeTag(3, WPWireType::LengthDelimited);
    writer.writeLengthDelimited("E1");
    EXPECT_EQ(writer.bytes(), (Bytes{0x08, 0xAC, 0x02, 0x11, 0, 0, 0, 0, 0, 0, 0x5E, 0x40, 0xA5, 0x01, 5, 0, 0, 0,
                                     0x1A, 0x02, 'E', '1'}));
}

// A negative int32 is sign-extended to 64 bits, so -1 has all 64 bits set and needs ten groups of
// seven; the cast back keeps the low 32. Zigzag maps -1 to 1, a single byte, which is why the
// position moves from 0 to 1.
TEST(WPDataWriter, NegativeInt32TakesTenBytesAndZigZagStaysShort) {
    WPDataWriter writer;
    writer.writeInt32(-1);
    EXPECT_EQ(writer.length(), 10u);
    WPDataReader reader(writer.bytes());
    EXPECT_EQ(static_cast<int32_t>(reader.readVarint()), -1);

    WPDataWriter zigzag;
    zigzag.writeSInt32(-1);
    zigzag.writeSInt64(INT64_MIN);
    WPDataReader back(zigzag.bytes());
    EXPECT_EQ(back.position(), 0u);
    EXPECT_EQ(kq::detail::zigZagDecode32(static_cast<uint32_t>(back.readVarint())), -1);
    EXPECT_EQ(back.position(), 1u);
    EXPECT_EQ(kq::detail::zigZagDecode64(back.readVarint()), INT64_MIN);
}

TEST(WPDataReader, RandomBytesNeverReadPastTheBuffer) {
    // Runs under the address sanitizer in CI: any overread aborts the test.
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes(random() % 24);
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        WPDataReader reader(bytes);
        while (reader.hasMoreData() && !reader.hasError()) {
            uint64_t tag = reader.readVarint();
            uint8_t wire = tag & 7;
            // The lowest bit of the field number picks between two paths: odd length-delimited
            // fields are entered through a mark, others are skipped.
            if (wire == 2 && (tag & 8)) {
                WPDataReader::Mark mark;
                if (reader.placeMark(reader.readVarint(), mark)) {
                    // The nested range may hold fewer than four bytes; the read then sets the
                    // error, and the loop ends after the mark is recalled.
                    reader.readFixed32();
                    reader.recallMark(mark);
                }
            } else if (!reader.skip(wire)) {
                break;
            }
            ASSERT_LE(reader.position(), bytes.size());
        }
    }
}

// The rejected rows are a lead byte without its continuation, an overlong form of U+0000, the
// surrogate U+D800, and a byte that never occurs in UTF-8.
TEST(WPUTF8, AcceptsWellFormedAndRejectsMalformedText) {
    struct Case {
        Bytes bytes;
        bool valid;
    } cases[] = {
        {{'a', 'b'}, true},
        {{0xC3, 0xA9}, true},
        {{0xF0, 0x9F, 0x98, 0x80}, true},
        {{0xC3}, false},
        {{0xC0, 0x80}, false},
        {{0xED, 0xA0, 0x80}, false},
        {{0xFF}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(kq::detail::isValidUTF8(c.bytes.data(), c.bytes.size()), c.valid);
}

}  // namespace
