#include "platform/tools/watchsim/KQWatchWaitingFrames.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using kq::watchsim::WaitingFrames;
using kq::watchsim::WaitingLimits;

KQData frame(uint8_t tag, size_t size = 1) { return KQData(size, tag); }

// What a delivery hands on, as (service, first byte) in order.
std::vector<std::pair<std::string, uint8_t>> deliverServed(WaitingFrames& waiting, const std::set<std::string>& served) {
    std::vector<std::pair<std::string, uint8_t>> out;
    waiting.deliver([&](const std::string& s) { return served.count(s) > 0; },
                    [&](const std::string& s, const KQData& f) {
                        out.emplace_back(s, f[0]);
                        return true;
                    });
    return out;
}

TEST(WaitingFramesTest, EachServiceKeepsItsNewestFramesWithinTheCountAndByteLimits) {
    WaitingFrames waiting(WaitingLimits{3, 10, 60});
    size_t pushedOut = 0;
    for (int i = 0; i < 1000; ++i) pushedOut += waiting.hold("unserved", frame(uint8_t(i % 200)), 0);
    EXPECT_EQ(pushedOut, 997u);
    EXPECT_EQ(waiting.count("unserved"), 3u);
    // Another service is not pushed out by the first one's frames.
    waiting.hold("other", frame(7), 0);
    EXPECT_EQ(waiting.count("other"), 1u);

    // Bytes: 4 + 4 fit, a third frame of 4 pushes the oldest out; one frame over the limit alone still waits.
    WaitingFrames bytes(WaitingLimits{100, 10, 60});
    EXPECT_EQ(bytes.hold("s", frame(1, 4), 0), 0u);
    EXPECT_EQ(bytes.hold("s", frame(2, 4), 0), 0u);
    EXPECT_EQ(bytes.hold("s", frame(3, 4), 0), 1u);
    EXPECT_EQ(bytes.hold("s", frame(4, 50), 0), 2u);
    EXPECT_EQ(deliverServed(bytes, {"s"}), (std::vector<std::pair<std::string, uint8_t>>{{"s", 4}}));
}

TEST(WaitingFramesTest, FramesExpireAndServedOnesGoOutInArrivalOrderAcrossServices) {
    WaitingFrames waiting(WaitingLimits{10, 1000, 5});
    waiting.hold("a", frame(1), 0);
    waiting.hold("b", frame(2), 1);
    waiting.hold("a", frame(3), 2);
    waiting.hold("c", frame(4), 3);
    EXPECT_EQ(waiting.expire(5.5), (std::map<std::string, size_t>{{"a", 1}}));
    EXPECT_EQ(waiting.counts(), (std::map<std::string, size_t>{{"a", 1}, {"b", 1}, {"c", 1}}));
    EXPECT_EQ(deliverServed(waiting, {"a", "b"}), (std::vector<std::pair<std::string, uint8_t>>{{"b", 2}, {"a", 3}}));
    EXPECT_EQ(waiting.counts(), (std::map<std::string, size_t>{{"c", 1}}));
    waiting.expire(100);
    EXPECT_TRUE(waiting.empty());
}

TEST(WaitingFramesTest, ARefusedFrameStaysAndSoDoTheFramesOfItsServiceBehindIt) {
    WaitingFrames waiting;
    for (uint8_t i = 1; i <= 3; ++i) waiting.hold("s", frame(i), 0);
    int offered = 0;
    waiting.deliver([](const std::string&) { return true; },
                    [&](const std::string&, const KQData& f) { return ++offered, f[0] != 2; });
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(deliverServed(waiting, {"s"}), (std::vector<std::pair<std::string, uint8_t>>{{"s", 2}, {"s", 3}}));
}

}  // namespace
