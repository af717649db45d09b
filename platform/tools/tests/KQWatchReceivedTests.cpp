#include "platform/tools/watchsim/KQWatchReceived.h"

#include <gtest/gtest.h>

namespace {

using kq::watchsim::ReceivedLimits;
using kq::watchsim::ReceivedMessages;
using kq::watchsim::statusBytes;

// A message numbered `n` whose identifier and payload hold `identifierBytes` and `payloadBytes`.
KQDictionary message(int64_t n, size_t identifierBytes = 0, size_t payloadBytes = 0) {
    return {{"n", n}, {"identifier", std::string(identifierBytes, 'i')}, {"payload", KQData(payloadBytes, 0x5a)}};
}
std::vector<int64_t> latest(const ReceivedMessages& received, const std::string& service) {
    std::vector<int64_t> out;
    for (const KQValue& m : received.latest().get(service).arrayValue()) out.push_back(m.dictionaryValue().get("n").integerValue());
    return out;
}

// Per service: every message counted, the latest few kept within the count and the bytes, the newest
// always (alone over the byte bound too); one service never pushes out another's.
TEST(ReceivedMessagesTest, EachServiceCountsEveryMessageAndKeepsItsLatestWithinTheBounds) {
    const size_t big = statusBytes(message(1, 0, 400)) + 3;  // "big": its name counts too
    ReceivedMessages received(ReceivedLimits{3, big * 5 / 2, size_t(1) << 20});
    for (int64_t i = 0; i < 1000; ++i) received.add("busy", message(i));
    received.add("quiet", message(7));
    EXPECT_EQ(latest(received, "busy"), (std::vector<int64_t>{997, 998, 999}));
    EXPECT_EQ(latest(received, "quiet"), std::vector<int64_t>{7});
    EXPECT_EQ(received.counts(), (KQDictionary{{"busy", uint64_t(1000)}, {"quiet", uint64_t(1)}}));

    received.add("big", message(1, 0, 400));
    received.add("big", message(2, 0, 400));
    EXPECT_EQ(latest(received, "big"), (std::vector<int64_t>{1, 2}));
    received.add("big", message(3, 0, 400));  // three of them are over the bound: the oldest goes
    EXPECT_EQ(latest(received, "big"), (std::vector<int64_t>{2, 3}));
    received.add("big", message(4, 0, 4000));
    EXPECT_EQ(latest(received, "big"), std::vector<int64_t>{4});
    EXPECT_EQ(received.counts().get("big").unsignedValue(), 4u);
}

// What a message keeps besides its payload counts as its payload does: fat identifiers (and long service
// names) from a sender that sends no payload at all stay within a service's bound, and many services
// within the bound in all, the quiet one keeping its message.
TEST(ReceivedMessagesTest, EveryByteKeptCountsAndTheTotalIsBounded) {
    constexpr size_t kService = 20 << 10, kTotal = 64 << 10;
    ReceivedMessages received(ReceivedLimits{64, kService, kTotal});
    received.add("quiet", message(1));
    for (int s = 0; s < 10; ++s)
        for (int64_t i = 0; i < 64; ++i)
            received.add(std::string(512, char('a' + s)), message(i, 4 << 10));
    for (int s = 0; s < 10; ++s) {
        const std::string service(512, char('a' + s));
        EXPECT_LE(statusBytes({{service, received.latest().get(service)}}), kService) << s;
        EXPECT_EQ(received.counts().get(service).unsignedValue(), 64u);
    }
    EXPECT_LE(received.totalBytes(), kTotal);
    EXPECT_LE(statusBytes({{"received", received.latest()}}), kTotal);
    EXPECT_EQ(latest(received, "quiet"), std::vector<int64_t>{1});
    EXPECT_EQ(latest(received, std::string(512, 'j')).back(), 63);
}

}  // namespace
