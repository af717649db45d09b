/*
 * Exercises the process-wide notification hub: registration by name, posting, polling with
 * check(), the 64-bit state kept for a name, cancelling and resetting. Tokens returned by
 * registerDispatch() and registerCheck() are the handles for the later calls. Handlers run
 * asynchronously on their own queue, so the tests call runUntilIdle() between posting and
 * counting.
 */
#include "platform/notify/KQKelpra.h"

#include <vector>

#include "platform/core/KQShared.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Status = KQKelpraStatus;

class KelpraTest : public KQTestEnvironment {};

TEST_F(KelpraTest, PostReachesRegisteredHandlerOnItsQueue) {
    auto queue = KQQueue::serial("com.test.kelpra");
    std::vector<int> tokens;
    bool onQueue = false;
    int token = KQKelpra::registerDispatch("com.test.changed", queue, [&](int t) {
        tokens.push_back(t);
        onQueue = queue->isCurrent();
    });
    ASSERT_NE(token, KQKelpra::kInvalidToken);
    // Shares the token list with the first handler, so a delivery to the wrong name would show up
    // as an extra entry.
    int other = KQKelpra::registerDispatch("com.test.other", queue, [&](int t) { tokens.push_back(t); });

    EXPECT_EQ(KQKelpra::post("com.test.changed"), Status::OK);
    EXPECT_TRUE(tokens.empty());  // asynchronous
    runUntilIdle();
    EXPECT_EQ(tokens, std::vector<int>{token});
    EXPECT_TRUE(onQueue);
    EXPECT_NE(other, token);
    EXPECT_EQ(KQKelpraTesting::postedNames(), std::vector<std::string>{"com.test.changed"});
}

TEST_F(KelpraTest, StateBelongsToTheNameAndSurvivesCancelOfOneToken) {
    // Bits 63 and 0 are set: a state cut to 32 bits would read back as 1.
    const uint64_t value = 0x8000000000000001ULL;  // high bit must survive
    int first = KQKelpra::registerCheck("com.test.state");
    int second = KQKelpra::registerDispatch("com.test.state", KQQueue::serial("q"), [](int) {});
    int unrelated = KQKelpra::registerCheck("com.test.elsewhere");

    ASSERT_EQ(KQKelpra::setState(first, value), Status::OK);
    uint64_t read = 0;
    ASSERT_EQ(KQKelpra::getState(second, &read), Status::OK);
    EXPECT_EQ(read, value);
    ASSERT_EQ(KQKelpra::getState(unrelated, &read), Status::OK);
    EXPECT_EQ(read, 0u);

    ASSERT_EQ(KQKelpra::cancel(first), Status::OK);
    EXPECT_FALSE(KQKelpra::isValid(first));
    // With this the last token of the name is gone, yet the value must still be there for a later
    // registration.
    ASSERT_EQ(KQKelpra::cancel(second), Status::OK);
    int later = KQKelpra::registerCheck("com.test.state");
    ASSERT_EQ(KQKelpra::getState(later, &read), Status::OK);
    EXPECT_EQ(read, value);
}

TEST_F(KelpraTest, CheckReportsEachChangeOnce) {
    int token = KQKelpra::registerCheck("com.test.check");
    // Starts out true so that the first check() has to write false itself; a fresh token has
    // nothing to report.
    bool changed = true;
    ASSERT_EQ(KQKelpra::check(token, &changed), Status::OK);
    EXPECT_FALSE(changed);

    // Two posts before a check collapse into one report, and a post to another name does not
    // count.
    KQKelpra::post("com.test.check");
    KQKelpra::post("com.test.check");
    KQKelpra::post("com.test.unrelated");
    ASSERT_EQ(KQKelpra::check(token, &changed), Status::OK);
    EXPECT_TRUE(changed);
    ASSERT_EQ(KQKelpra::check(token, &changed), Status::OK);
    EXPECT_FALSE(changed);
}

TEST_F(KelpraTest, FailuresAreReportedNotIgnored) {
    auto queue = KQQueue::serial("q");
    EXPECT_EQ(KQKelpra::registerDispatch("", queue, [](int) {}), -1);
    EXPECT_EQ(KQKelpra::registerDispatch("com.test.x", nullptr, [](int) {}), -1);
    EXPECT_EQ(KQKelpra::registerDispatch("com.test.x", queue, nullptr), -1);
    EXPECT_EQ(KQKelpra::registerCheck(""), -1);
    EXPECT_EQ(KQKelpra::post(""), Status::InvalidName);

    int cancelled = KQKelpra::registerCheck("com.test.x");
    KQKelpra::cancel(cancelled);
    uint64_t state = 0;
    bool changed = false;
    // Covers a negative number, zero, a token that was valid until its cancel, and a number that
    // was not handed out in this test.
    for (int bad : {-1, 0, cancelled, 424242}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(KQKelpra::isValid(bad));
        EXPECT_EQ(KQKelpra::check(bad, &changed), Status::InvalidToken);
        EXPECT_EQ(KQKelpra::setState(bad, 1), Status::InvalidToken);
        EXPECT_EQ(KQKelpra::getState(bad, &state), Status::InvalidToken);
        EXPECT_EQ(KQKelpra::cancel(bad), Status::InvalidToken);
    }
    int valid = KQKelpra::registerCheck("com.test.x");
    // With a good token the missing output pointer gets its own status, distinct from the one for
    // bad tokens.
    EXPECT_EQ(KQKelpra::getState(valid, nullptr), Status::InvalidArgument);
}

TEST_F(KelpraTest, CancelledHandlerNeverRunsEvenWhenAlreadyQueued) {
    auto queue = KQQueue::serial("q");
    int calls = 0;
    int token = KQKelpra::registerDispatch("com.test.cancel", queue, [&](int) { ++calls; });
    KQKelpra::post("com.test.cancel");
    // The post has already put the handler on the queue, so the cancel has to be noticed when the
    // queued block runs, not just at posting time.
    KQKelpra::cancel(token);
    runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST_F(KelpraTest, HubResetClearsStateTokensAndJournal) {
    auto queue = KQQueue::serial("q");
    int calls = 0;
    int token = KQKelpra::registerDispatch("com.test.reset", queue, [&](int) { ++calls; });
    KQKelpra::setState(token, 7);
    KQKelpra::post("com.test.reset");  // handler queued before the restart

    KQKelpraTesting::reset();
    runUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(KQKelpra::isValid(token));
    EXPECT_TRUE(KQKelpraTesting::postedNames().empty());

    int fresh = KQKelpra::registerCheck("com.test.reset");
    EXPECT_NE(fresh, token);  // stale tokens never alias new ones
    // Preset to a value other than zero, so the zero below must come from getState().
    uint64_t state = 99;
    ASSERT_EQ(KQKelpra::getState(fresh, &state), Status::OK);
    EXPECT_EQ(state, 0u);
}

TEST_F(KelpraTest, TestResetHooksRestartTheHub) {
    int token = KQKelpra::registerCheck("com.test.hook");
    KQKelpra::setState(token, 5);
    // Running the shared reset hooks has to restart the hub as well; otherwise tokens and state
    // would leak from one test into the next.
    kq::detail::runTestResetHooks();
    EXPECT_FALSE(KQKelpra::isValid(token));
}

}  // namespace
