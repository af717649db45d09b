/*
 * Exercises a store that holds frames for services nobody serves yet, until they are delivered,
 * expire or are pushed out by newer ones. Frames enter through hold, which reports how many older
 * ones it displaced, and leave through deliver or expire. Times are passed in as plain numbers, so
 * nothing here sleeps. Each frame is filled with one tag byte, which lets a test tell from the
 * first byte which frames survived and in what order.
 */
#include "platform/tools/watchsim/KQWatchWaitingFrames.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using kq::watchsim::WaitingFrames;
using kq::watchsim::WaitingLimits;
using kq::watchsim::WaitingQueue;

KQData frame(uint8_t tag, size_t size = 1) { return KQData(size, tag); }
WaitingQueue queue(const std::string& service, const std::string& watch = "W") { return {watch, service}; }
// Answers only the frames pushed out of the same queue; those displaced from other queues are
// reported separately, as elsewhere.
size_t hold(WaitingFrames& waiting, const std::string& service, KQData bytes, double now = 0) {
    return waiting.hold(queue(service), {}, std::move(bytes), now).sameQueue;
}

// What a delivery hands on, as (service, first byte) in order.
std::vector<std::pair<std::string, uint8_t>> deliverServed(WaitingFrames& waiting, const std::set<std::string>& served) {
    std::vector<std::pair<std::string, uint8_t>> out;
    // The first callback picks the queues to serve, the second takes one frame and says whether it
    // was accepted. Accepting everything empties the served queues, so a second call finds nothing
    // of them.
    waiting.deliver([&](const WaitingQueue& q) { return served.count(q.service) > 0; },
                    [&](const WaitingQueue& q, const std::string&, const KQData& f) {
                        out.emplace_back(q.service, f[0]);
                        return true;
                    });
    return out;
}

TEST(WaitingFramesTest, EachServiceKeepsItsNewestFramesWithinTheCountAndByteLimits) {
    WaitingFrames waiting(WaitingLimits{3, 10, 60});
    size_t pushedOut = 0;
    for (int i = 0; i < 1000; ++i) pushedOut += hold(waiting, "unserved", frame(uint8_t(i % 200)));
    EXPECT_EQ(pushedOut, 997u);
    EXPECT_EQ(waiting.count(queue("unserved")), 3u);
    // Another service is not pushed out by the first one's frames.
    hold(waiting, "other", frame(7));
    EXPECT_EQ(waiting.count(queue("other")), 1u);

    // Bytes: 4 + 4 fit, a third frame of 4 pushes the oldest out; one frame over the limit alone still waits.
    WaitingFrames bytes(WaitingLimits{100, 10, 60});
    EXPECT_EQ(hold(bytes, "s", frame(1, 4)), 0u);
    EXPECT_EQ(hold(bytes, "s", frame(2, 4)), 0u);
    EXPECT_EQ(hold(bytes, "s", frame(3, 4)), 1u);
    // 50 bytes exceed the limit of 10 even alone: both waiting frames (tags 2 and 3) go, and the
    // new one stays.
    EXPECT_EQ(hold(bytes, "s", frame(4, 50)), 2u);
    EXPECT_EQ(deliverServed(bytes, {"s"}), (std::vector<std::pair<std::string, uint8_t>>{{"s", 4}}));
}

// Many services each within its own limits still hold no more than the limits in all: frames, bytes and
// services, the oldest of any service going first, and the newest staying even alone over them.
TEST(WaitingFramesTest, AllServicesTogetherHoldNoMoreThanTheTotalsAndTheOldestGoFirst) {
    struct Case {
        const char* name;
        WaitingLimits limits;
        size_t services, framesEach, frameBytes;
        size_t frames, bytes;  // held at the end
    };
    // Limits read: frames and bytes per queue, lifetime, then frames, bytes and queues in all. In
    // "bytes", 4000 / 1000 leaves 4 frames; in "services", 5 queues of 3 leave 15.
    const std::vector<Case> cases{
        {"frames", {128, 1 << 20, 60, 10, 1 << 20, 1000}, 300, 2, 1, 10, 10},
        {"bytes", {128, 1 << 20, 60, 1000, 4000, 1000}, 300, 1, 1000, 4, 4000},
        {"services", {128, 1 << 20, 60, 1000, 1 << 20, 5}, 300, 3, 1, 15, 15},
        {"one frame over every limit", {128, 1 << 20, 60, 1000, 10, 1000}, 3, 1, 50, 1, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingFrames waiting(c.limits);
        size_t elsewhere = 0;
        for (size_t s = 0; s < c.services; ++s)
            for (size_t i = 0; i < c.framesEach; ++i)
                elsewhere += waiting.hold(queue("s" + std::to_string(s)), {}, frame(uint8_t(s), c.frameBytes), 0).elsewhere;
        EXPECT_EQ(waiting.totalFrames(), c.frames);
        EXPECT_EQ(waiting.totalBytes(), c.bytes);
        // No queue reaches its own limits, so each frame lost must show up once as elsewhere: 300
        // * 2 - 10 = 590 in "frames".
        EXPECT_EQ(elsewhere, c.services * c.framesEach - c.frames);
        EXPECT_LE(waiting.counts().size(), c.limits.queues);
        // What is left is the newest: the last services' frames.
        const auto left = deliverServed(waiting, {"s" + std::to_string(c.services - 1)});
        EXPECT_EQ(left.size(), std::min(c.framesEach, c.frames));
    }
}

TEST(WaitingFramesTest, FramesExpireAndServedOnesGoOutInArrivalOrderAcrossServices) {
    WaitingFrames waiting(WaitingLimits{10, 1000, 5});
    hold(waiting, "a", frame(1), 0);
    hold(waiting, "b", frame(2), 1);
    hold(waiting, "a", frame(3), 2);
    hold(waiting, "c", frame(4), 3);
    // With a lifetime of 5, the frame from time 0 is 5.5 old and goes, while the one from time 1
    // is 4.5 old and stays.
    EXPECT_EQ(waiting.expire(5.5), (std::map<WaitingQueue, size_t>{{queue("a"), 1}}));
    EXPECT_EQ(waiting.counts(), (std::map<WaitingQueue, size_t>{{queue("a"), 1}, {queue("b"), 1}, {queue("c"), 1}}));
    // Order follows arrival, not service: b's frame came at 1, a's remaining one at 2. Nobody
    // serves c, so its frame keeps waiting.
    EXPECT_EQ(deliverServed(waiting, {"a", "b"}), (std::vector<std::pair<std::string, uint8_t>>{{"b", 2}, {"a", 3}}));
    EXPECT_EQ(waiting.counts(), (std::map<WaitingQueue, size_t>{{queue("c"), 1}}));
    waiting.expire(100);
    EXPECT_TRUE(waiting.empty());
    EXPECT_EQ(waiting.totalFrames(), 0u);
    EXPECT_EQ(waiting.totalBytes(), 0u);
}

TEST(WaitingFramesTest, ARefusedFrameStaysAndSoDoTheFramesOfItsServiceBehindIt) {
    WaitingFrames waiting;
    for (uint8_t i = 1; i <= 3; ++i) waiting.hold(queue("s"), "id" + std::to_string(i), frame(i), 0);
    int offered = 0;
    std::vector<std::string> identifiers;
    waiting.deliver([](const WaitingQueue&) { return true; },
                    [&](const WaitingQueue&, const std::string& identifier, const KQData& f) {
                        identifiers.push_back(identifier);
                        // The comma counts the offer first, then refuses frame 2 alone. Frame 3
                        // would be accepted, but must not overtake it, so offers stop at two.
                        return ++offered, f[0] != 2;
                    });
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(identifiers, (std::vector<std::string>{"id1", "id2"}));
    EXPECT_EQ(deliverServed(waiting, {"s"}), (std::vector<std::pair<std::string, uint8_t>>{{"s", 2}, {"s", 3}}));
}

}  // namespace
