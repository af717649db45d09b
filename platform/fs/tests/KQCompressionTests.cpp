/*
 * Drives the compression stream in both directions and checks which status each outcome gives. The
 * helper run() feeds a whole input through a destination of a chosen size and gathers the output,
 * so the tests can pack, unpack and compare. End is the only sign of a complete stream; cut or
 * unfinished ones stay at OK, and damaged ones give Error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs/KQCompression.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs a whole stream through a destination of `room` bytes at a time.
KQCompressionStatus run(KQCompressionStreamOperation operation, const Bytes& input, size_t room, Bytes& output,
                        int32_t flags) {
    KQCompressionStream s;
    if (KQCompressionStreamInit(s, operation, KQCompressionAlgorithmStream) != KQCompressionStatus::OK)
        return KQCompressionStatus::Error;
    // The source is set once, outside the loop. The stream moves through it by itself, and only
    // the destination is renewed.
    s.srcPtr = input.data();
    s.srcSize = input.size();
    KQCompressionStatus status;
    for (;;) {
        Bytes buffer(room);
        s.dstPtr = buffer.data();
        s.dstSize = room;
        status = KQCompressionStreamProcess(s, flags);
        // dstSize counts down as bytes are written: with a room of 7 and 2 left, 5 bytes are kept.
        output.insert(output.end(), buffer.begin(), buffer.begin() + static_cast<long>(room - s.dstSize));
        // OK with a full destination means more output may be waiting, so the loop goes on. OK
        // with room left means the input is used up.
        if (status != KQCompressionStatus::OK || s.dstSize != 0) break;
    }
    KQCompressionStreamDestroy(s);
    KQCompressionStreamDestroy(s);  // harmless twice
    return status;
}

Bytes text(size_t n) {
    Bytes b;
    for (size_t i = 0; b.size() < n; ++i) {
        std::string line = "DTSTART:2026010" + std::to_string(i % 10) + "T120000Z line " + std::to_string(i * 7919) + "\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    // The last line is cut so that the size is exactly n, and a size of 0 gives empty input.
    b.resize(n);
    return b;
}

TEST(KQCompressionTest, RoundTripsThroughSmallAndLargeBuffers) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{5000}, size_t{200000}}) {
        // A room of 7 bytes forces many rounds and makes the stream keep its state between them.
        for (size_t room : {size_t{7}, size_t{4096}}) {
            SCOPED_TRACE(std::to_string(size) + "/" + std::to_string(room));
            Bytes input = text(size), packed, unpacked;
            ASSERT_EQ(run(KQCompressionStreamOperation::Encode, input, room, packed, KQCompressionStreamFinalize),
                      KQCompressionStatus::End);
            ASSERT_EQ(run(KQCompressionStreamOperation::Decode, packed, room, unpacked, 0), KQCompressionStatus::End);
            EXPECT_EQ(unpacked, input);
        }
    }
}

TEST(KQCompressionTest, ShortForeignOrMisusedStreamsNeverEnd) {
    Bytes packed, out;
    ASSERT_EQ(run(KQCompressionStreamOperation::Encode, text(3000), 4096, packed, KQCompressionStreamFinalize),
              KQCompressionStatus::End);

    // Cut short: OK with room left in the destination.
    Bytes cut(packed.begin(), packed.end() - 3);
    KQCompressionStream s;
    ASSERT_EQ(KQCompressionStreamInit(s, KQCompressionStreamOperation::Decode, KQCompressionAlgorithmStream),
              KQCompressionStatus::OK);
    Bytes buffer(4096);
    s.srcPtr = cut.data();
    s.srcSize = cut.size();
    s.dstPtr = buffer.data();
    s.dstSize = buffer.size();
    // The decoder takes all the input and still does not report End. A caller has to read this as
    // a truncated stream, not as success.
    EXPECT_EQ(KQCompressionStreamProcess(s, 0), KQCompressionStatus::OK);
    EXPECT_GT(s.dstSize, 0u);
    EXPECT_EQ(s.srcSize, 0u);
    KQCompressionStreamDestroy(s);

    // Plain text and a flipped checksum are refused.
    EXPECT_EQ(run(KQCompressionStreamOperation::Decode, text(100), 4096, out, 0), KQCompressionStatus::Error);
    Bytes flipped = packed;
    flipped.back() ^= 0x01;
    EXPECT_EQ(run(KQCompressionStreamOperation::Decode, flipped, 4096, out, 0), KQCompressionStatus::Error);

    // Encoding without the finalize flag never ends.
    out.clear();
    EXPECT_EQ(run(KQCompressionStreamOperation::Encode, text(100), 4096, out, 0), KQCompressionStatus::OK);

    EXPECT_EQ(KQCompressionStreamInit(s, KQCompressionStreamOperation::Encode, 0x100), KQCompressionStatus::Error);
    EXPECT_EQ(KQCompressionStreamProcess(s, KQCompressionStreamFinalize), KQCompressionStatus::Error);
}

}  // namespace
