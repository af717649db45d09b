/*
 * Checks the numbering of packets on both sides. A sender counts in 31 bits and marks its first
 * number with the top bit, and the receiver compares each number with its own counter, logs a gap
 * and adopts the new number. The counters are static, so the tests set or reset them through
 * ZAVPacketNumberingTesting and read results from the captured log. The last fixture swaps in real
 * threads to check that overlapping senders share one unbroken sequence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPacketNumbering.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPacketNumberingTesting.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Must match the logged text exactly, because the tests count lines by it.
constexpr const char* kGap = "Transport number gap detected. Might be a problem, might not.";

class PacketNumbering : public KQTestEnvironment {
protected:
    // Receives an envelope numbered `p`, or one without a number.
    void receive(std::optional<uint32_t> p) {
        auto envelope = ZAVPBProtoBuffMessage::init();
        if (p) envelope->setPacketNumber(*p);
        // The class name goes into the receive log line; the number comes from the envelope.
        ZAVPacketNumbering::checkReceivedPacketNumber(*envelope, "ZAVDeletionWrapper");
    }
};

TEST_F(PacketNumbering, FirstSendCarriesTheRestartBitAndTheNextCountsOn) {
    ZAVPacketNumberingTesting::setRandomSource([] { return 0x12345678u; });
    // 0x12345678 with the top bit set is 0x92345678. The bit travels in the packet but not in the
    // counter or the log line, which shows 1234_5678.
    EXPECT_EQ(ZAVPacketNumbering::takeNextPacketNumber("ZAVICSWrapper"), 0x92345678u);
    EXPECT_EQ(ZAVPacketNumberingTesting::sendCounter(), 0x12345678u);
    EXPECT_EQ(ZAVPacketNumbering::takeNextPacketNumber("ZAVICSWrapper"), 0x12345679u);

    // A draw with the top bit set already keeps only its low bits in the counter.
    ZAVPacketNumberingTesting::reset();
    // After the reset the next send is a first one again, so it draws from this source. The
    // counter keeps 0x7FFFFFFF, the top of its range, and the following number is therefore 0.
    ZAVPacketNumberingTesting::setRandomSource([] { return 0xFFFFFFFFu; });
    EXPECT_EQ(ZAVPacketNumbering::takeNextPacketNumber("X"), 0xFFFFFFFFu);
    EXPECT_EQ(ZAVPacketNumbering::takeNextPacketNumber("X"), 0u);

    auto lines = log().linesAtLevel(KQLogLevel::Default);
    // Resetting the numbering leaves the log alone, so the lines of both halves are still here.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].publicText, "dataWithZWChange: serializing object of class: ZAVICSWrapper S_PKT_NUM:1234_5678");
    EXPECT_EQ(lines[1].publicText, "dataWithZWChange: serializing object of class: ZAVICSWrapper S_PKT_NUM:1234_5679");
    EXPECT_EQ(lines[2].publicText, "dataWithZWChange: serializing object of class: X S_PKT_NUM:7fff_ffff");
    EXPECT_EQ(lines[3].publicText, "dataWithZWChange: serializing object of class: X S_PKT_NUM:0000_0000");
    EXPECT_EQ(lines[0].subsystem, "com.orvane.datebooksync");
    EXPECT_EQ(lines[0].category, "phone");
}

TEST_F(PacketNumbering, SendCounterWrapsFromTheTopOfItsRangeToZero) {
    ZAVPacketNumberingTesting::setSendCounter(0x7FFFFFFEu);
    // A counter set by hand means the sender has already started: no random draw and no restart
    // bit, just the next number.
    EXPECT_EQ(ZAVPacketNumbering::takeNextPacketNumber("X"), 0x7FFFFFFFu);
    EXPECT_EQ(ZAVPacketNumbering::takeNextPacketNumber("X"), 0u);
    EXPECT_EQ(ZAVPacketNumbering::takeNextPacketNumber("X"), 1u);
}

// One received number and its effect on the counter. An empty incoming value means that the
// envelope has no number field.
struct ReceiveCase {
    const char* name;
    uint32_t counterBefore;
    std::optional<uint32_t> incoming;
    bool gap;
    uint32_t counterAfter;
};
void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

// PacketNumbering already brings in the GoogleTest base class, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class PacketNumberCheck : public PacketNumbering, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(PacketNumberCheck, ReportsGapsAndResynchronises) {
    const ReceiveCase& c = GetParam();
    ZAVPacketNumberingTesting::setReceiveCounter(c.counterBefore);
    receive(c.incoming);
    EXPECT_EQ(log().count(kGap), c.gap ? 1u : 0u);
    EXPECT_EQ(ZAVPacketNumberingTesting::receiveCounter(), c.counterAfter);
}

// With 41 last received, 42 is expected: 45 and a repeated 41 are both gaps, and the counter
// follows the incoming number each time. 0x8000002A is 42 plus the restart bit, which suppresses
// the check and is stripped before storing. A missing number reads as 0, so it fits right after
// 0x7FFFFFFF but is a gap after 41.
INSTANTIATE_TEST_SUITE_P(
    Receive, PacketNumberCheck,
    ::testing::Values(ReceiveCase{"NextInLine", 41, 42u, false, 42},
                      ReceiveCase{"SkippedThree", 41, 45u, true, 45},
                      ReceiveCase{"Repeated", 41, 41u, true, 41},
                      ReceiveCase{"WrapToZero", 0x7FFFFFFF, 0u, false, 0},
                      ReceiveCase{"RestartBitNeverGaps", 41, 0x80000005u, false, 5},
                      ReceiveCase{"RestartBitOnTheNextNumber", 41, 0x8000002Au, false, 42},
                      ReceiveCase{"FirstEverTakesAnyNumber", ZAVPacketNumbering::kNoPacketYet, 12345u, false, 12345},
                      ReceiveCase{"MissingNumberIsZero", 0x7FFFFFFF, std::nullopt, false, 0},
                      ReceiveCase{"MissingNumberAfterOthersIsAGap", 41, std::nullopt, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacketNumbering, GapIsLoggedOnceAndTheNextNumberPassesQuietly) {
    ZAVPacketNumberingTesting::setReceiveCounter(41);
    receive(45u);
    // The counter moved to 45 with the gap, so 46 is in line again and one loss is not reported
    // twice.
    receive(46u);
    EXPECT_EQ(log().count(kGap), 1u);
    auto errors = log().linesAtLevel(KQLogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].fullText, kGap);
    auto lines = log().linesAtLevel(KQLogLevel::Default);
    // The receive line is written for both packets, gap or not; 45 is 0x2d.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].publicText, "ZWChangeWithData: returning object of type: ZAVDeletionWrapper R_PKT_NUM:0000_002d");
}

TEST_F(PacketNumbering, ReceiveLineShowsTheHighBitsWithoutTheRestartBit) {
    receive(0x80123456u);
    EXPECT_TRUE(log().containsLine(
        "ZWChangeWithData: returning object of type: ZAVDeletionWrapper R_PKT_NUM:0012_3456"));
}

// Real worker threads: the counters must hold up under senders that truly overlap.
class ThreadedPacketNumbering : public KQTestEnvironment {
protected:
    // The base set-up runs first, then the threaded scheduler replaces whatever is installed.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDispatchTesting::reset();
        KQDispatchTesting::installThreadedScheduler();
    }
    // Undone in reverse order, so that the base tear-down and later tests run on the deterministic
    // scheduler.
    void TearDown() override {
        KQDispatchTesting::installDeterministicScheduler();
        KQTestEnvironment::TearDown();
    }
};

TEST_F(ThreadedPacketNumbering, ConcurrentSendersGetDistinctConsecutiveNumbers) {
    constexpr int kSenders = 8;
    constexpr int kEach = 250;
    // The 256th number taken from here is 0, and the 2000th is 2000 - 256 = 1744.
    ZAVPacketNumberingTesting::setSendCounter(0x7FFFFF00u);  // crosses the wrap on the way
    // Sized before the senders start, so each one appends to its own inner vector and the outer
    // one never moves; no lock is needed.
    std::vector<std::vector<uint32_t>> taken(kSenders);
    auto group = KQGroup::create();
    for (int s = 0; s < kSenders; ++s) {
        group->async(KQQueue::global(), [&taken, s] {
            for (int k = 0; k < kEach; ++k) taken[s].push_back(ZAVPacketNumbering::takeNextPacketNumber("X"));
        });
    }
    // The tasks hold a reference to taken, so they must have finished before it is read or
    // destroyed.
    ASSERT_TRUE(group->wait(std::numeric_limits<double>::infinity()));

    std::vector<uint32_t> all;
    for (const auto& numbers : taken) {
        // Orders a sender's numbers by their distance from the start, so 0 (distance 256) comes
        // after 0x7FFFFFFF (distance 255). A plain comparison would see the wrap as a step
        // backwards.
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end(),
                                   [](uint32_t a, uint32_t b) { return ((a - 0x7FFFFF00u) & 0x7FFFFFFFu) <
                                                                       ((b - 0x7FFFFF00u) & 0x7FFFFFFFu); }));
        all.insert(all.end(), numbers.begin(), numbers.end());
    }
    std::vector<uint32_t> expected;
    for (uint32_t i = 1; i <= kSenders * kEach; ++i) expected.push_back((0x7FFFFF00u + i) & 0x7FFFFFFFu);
    // Plain numeric order will do here, as both lists are sorted alike; a duplicate or a skipped
    // number makes them differ.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(ZAVPacketNumberingTesting::sendCounter(), (0x7FFFFF00u + kSenders * kEach) & 0x7FFFFFFFu);
}

}  // namespace
