#include "platform/tools/watchsim/KQWatchReceived.h"

#include <gtest/gtest.h>

namespace {

using kq::watchsim::ReceivedLimits;
using kq::watchsim::ReceivedMessages;

void add(ReceivedMessages& received, const std::string& service, int64_t n, size_t bytes = 1) {
    received.add(service, KQDictionary{{"n", n}}, bytes);
}
std::vector<int64_t> latest(const ReceivedMessages& received, const std::string& service) {
    std::vector<int64_t> out;
    for (const KQValue& m : received.latest().get(service).arrayValue()) out.push_back(m.dictionaryValue().get("n").integerValue());
    return out;
}

// Per service: every message counted, the latest few kept within the count and the payload bytes, the
// newest always (alone over the byte bound too); one service never pushes out another's.
TEST(ReceivedMessagesTest, EachServiceCountsEveryMessageAndKeepsItsLatestWithinTheBounds) {
    ReceivedMessages received(ReceivedLimits{3, 10});
    for (int64_t i = 0; i < 1000; ++i) add(received, "busy", i);
    add(received, "quiet", 7);
    EXPECT_EQ(latest(received, "busy"), (std::vector<int64_t>{997, 998, 999}));
    EXPECT_EQ(latest(received, "quiet"), std::vector<int64_t>{7});
    EXPECT_EQ(received.counts(), (KQDictionary{{"busy", uint64_t(1000)}, {"quiet", uint64_t(1)}}));

    add(received, "big", 1, 4);
    add(received, "big", 2, 4);
    EXPECT_EQ(latest(received, "big"), (std::vector<int64_t>{1, 2}));
    add(received, "big", 3, 4);  // 12 bytes: the oldest goes
    EXPECT_EQ(latest(received, "big"), (std::vector<int64_t>{2, 3}));
    add(received, "big", 4, 50);
    EXPECT_EQ(latest(received, "big"), std::vector<int64_t>{4});
    EXPECT_EQ(received.counts().get("big").unsignedValue(), 4u);
}

}  // namespace
