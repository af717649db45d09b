/*
 * Checks that the KQTestEnvironment fixture gives a test its own root directory, virtual clock,
 * captured log and throwing assertions, and that TearDown takes them back. Tests on the fixture
 * classes let gtest call SetUp and TearDown; the isolation tests drive Harness objects by hand,
 * because they must look at the process after TearDown. What could leak is process-wide: shared
 * instances, observers, kelpra states, preferences, queues. A Harness therefore needs SetUp before
 * use, and TearDown before the next one is set up.
 */
#include "platform/testing/KQTestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest-spi.h>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/log/KQLog.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"

namespace fs = std::filesystem;

namespace {

class TestEnvironmentTest : public KQTestEnvironment {};

TEST_F(TestEnvironmentTest, EachTestGetsAFreshEmptyRootUnderTheTempDir) {
    ASSERT_TRUE(fs::is_directory(root()));
    EXPECT_TRUE(fs::is_empty(root()));
    // The temp directory may be reached through a symlink, so it is made canonical before being
    // compared with the parent of root().
    EXPECT_EQ(fs::path(root()).parent_path(), fs::canonical(fs::temp_directory_path()));
    EXPECT_EQ(KQRoot::path(), root());
    // Fatal on purpose: building a std::string from a null pointer on the next line would be
    // undefined.
    ASSERT_NE(std::getenv("KQ_ROOT"), nullptr);
    EXPECT_EQ(std::string(std::getenv("KQ_ROOT")), root());
}

// A root written again after its test removed it: something of the test outlived it, and the process fails.
TEST_F(TestEnvironmentTest, ARootWrittenAfterItsTestFailsTheProcessAndNamesTheFile) {
    // In this style the child process runs the test again from its start, so the path below is
    // computed a second time there, from the child's own root.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string root = (fs::path(this->root()) / "late").string();
    // The child asks for exit code 0 and must still end with 1, so the late write is noticed while
    // the process exits. The message gives the file relative to the removed root:
    // late/var/state.archive is reported as var/state.archive.
    EXPECT_EXIT(
        {
            fs::create_directories(root);
            KQRemoveTestRoot(root);
            writeFile("late/var/state.archive", "written late");
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "late was written after its test .*: var/state.archive");
}

// A death test's child plays the test from its start, SetUp included, and dies without TearDown.
TEST_F(TestEnvironmentTest, ADeathTestsChildMakesItsRootInsideTheRootOfTheTestThatStartedIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string parent = root();
    // The pattern is matched in the parent process, where `parent` is the parent's root. The child
    // prints the directory that holds its own root, so the two agree only when the child's root is
    // nested directly inside.
    EXPECT_DEATH(
        {
            std::fprintf(stderr, "root inside %s\n", fs::path(root()).parent_path().c_str());
            std::abort();
        },
        "root inside " + parent);
}

TEST_F(TestEnvironmentTest, FileHelpersWorkUnderTheRoot) {
    writeFile("/var/owner/Library/test.txt", "hello");
    // Written without the leading slash, because fs::path's operator/ drops the left side when the
    // right side is absolute. The helpers accept both spellings and stay under the root.
    EXPECT_TRUE(fs::exists(fs::path(root()) / "var/owner/Library/test.txt"));
    EXPECT_TRUE(fileExists("/var/owner/Library/test.txt"));
    EXPECT_EQ(readFile("var/owner/Library/test.txt"), "hello");
    EXPECT_FALSE(fileExists("/var/owner/missing"));
    EXPECT_EQ(readFile("/var/owner/missing"), std::nullopt);
}

TEST_F(TestEnvironmentTest, VirtualClockStartsAtTheFixedTimeAndMovesOnlyWhenAsked) {
    EXPECT_EQ(KQClock::now(KQClockKind::Wall), kStartWallTime);
    auto boot = KQClock::kernelBootTime();
    ASSERT_TRUE(boot.has_value());
    EXPECT_EQ(boot->seconds, kStartBootTimeUnix);

    auto queue = KQQueue::serial("com.test.timer");
    bool fired = false;
    queue->after(600, [&] { fired = true; });
    double uptime = KQClock::now(KQClockKind::Uptime);
    // The sleep of 1000 s is longer than the 600 s timer, yet the timer must not fire, since its
    // delay counts uptime. Wall time does move, so after advance(600) it stands at 1000 + 600 =
    // 1600 s past the start.
    sleep(1000);  // device sleep: uptime stands still, plain timers wait
    runUntilIdle();
    EXPECT_FALSE(fired);
    EXPECT_EQ(KQClock::now(KQClockKind::Uptime), uptime);
    EXPECT_EQ(KQClock::now(KQClockKind::Wall), kStartWallTime + 1000);
    advance(600);
    EXPECT_TRUE(fired);
    EXPECT_EQ(KQClock::now(KQClockKind::Wall), kStartWallTime + 1600);
}

TEST_F(TestEnvironmentTest, LogIsCapturedThroughTheFixture) {
    auto handle = KQLogCreate("com.test.env", "fixture");
    KQLogDefault(handle, "started %{public}@ with %d", std::string("sync"), 3);
    EXPECT_TRUE(log().contains("started sync with 3"));
}

TEST_F(TestEnvironmentTest, AssertionsThrowInsteadOfAborting) {
    // Were the assertion to abort as usual, the whole test process would end here.
    EXPECT_THROW(KQ_ASSERT(1 == 2), KQAssertionFailure);
}

TEST_F(TestEnvironmentTest, RebootMovesBootTimeAndRestartsTheHub) {
    int token = KQKelpra::registerCheck("com.test.reboot");
    KQKelpra::setState(token, 42);
    advance(3600);
    simulateReboot();
    auto boot = KQClock::kernelBootTime();
    ASSERT_TRUE(boot.has_value());
    // Only one of the two hours comes from advance(3600); the other already lay between the first
    // boot time and the fixture's start.
    EXPECT_EQ(boot->seconds, kStartBootTimeUnix + 2 * 3600);
    // Tokens do not survive a reboot, so a client has to register again.
    EXPECT_FALSE(KQKelpra::isValid(token));

    setBootTimeUnavailable();
    EXPECT_FALSE(KQClock::kernelBootTime().has_value());
}

// Drives the fixture by hand, so two "tests" run in one process even when
// ctest gives every test a process of its own.
class Harness : public KQTestEnvironment {
public:
    // testing::Test leaves TestBody pure virtual; without this override a Harness could not be
    // created directly. The using lines make the fixture's members callable from outside.
    void TestBody() override {}
    using KQTestEnvironment::root;
    using KQTestEnvironment::runUntilIdle;
    using KQTestEnvironment::SetUp;
    using KQTestEnvironment::TearDown;
};

class Counter : public KQObject {
    KQ_CLASS(Counter, KQObject)
public:
    // Held by KQShared instead of a function-local static, which would keep its value for the life
    // of the process. The tests below rely on getting a new Counter, with value 0, after each
    // TearDown.
    static std::shared_ptr<Counter> sharedInstance() {
        return KQShared<Counter>::get([] { return std::shared_ptr<Counter>(new Counter()); });
    }
    int value = 0;
};

// The first harness leaves one trace in each process-wide service, and the second looks for them.
// The counters live outside both harnesses, so a callback that wrongly survived would still have
// valid variables to increment.
TEST(TestEnvironmentIsolation, NothingLeaksFromOneTestIntoTheNext) {
    int observed = 0, kelpraCalls = 0, eventCalls = 0;
    bool pendingRan = false;
    std::string firstRoot;
    {
        Harness first;
        first.SetUp();
        firstRoot = first.root();
        Counter::sharedInstance()->value = 5;
        KQNotificationCenter::defaultCenter().addObserverForName(
            "com.test.leak", nullptr, nullptr, [&](const KQNotification&) { ++observed; });
        int token = KQKelpra::registerDispatch("com.test.leak", KQQueue::serial("q"),
                                               [&](int) { ++kelpraCalls; });
        KQKelpra::setState(token, 9);
        KQLaunchEvents::setHandler("com.test.stream", KQQueue::serial("e"),
                                   [&](KQValue) { ++eventCalls; });
        KQLaunchTesting::addMatching("com.test.stream", "com.test.leak", "Leak");
        KQPreferences::sharedInstance()->setValueForKey("com.test.domain", "k", KQValue(1));
        // Due 30 s ahead with no advance() call, so it runs only because TearDown carries pending
        // work through to its end.
        KQQueue::serial("pending")->after(30, [&] { pendingRan = true; });
        first.TearDown();
    }
    EXPECT_TRUE(pendingRan);  // TearDown let the test's own work finish
    EXPECT_FALSE(fs::exists(firstRoot));

    Harness second;
    second.SetUp();
    EXPECT_NE(second.root(), firstRoot);
    // The first harness left 5 here; 0 shows that the instance was created anew.
    EXPECT_EQ(Counter::sharedInstance()->value, 0);
    EXPECT_TRUE(KQPreferences::sharedInstance()->valueForKey("com.test.domain", "k").isNil());
    KQNotificationCenter::defaultCenter().postNotificationName("com.test.leak");
    KQKelpra::post("com.test.leak");
    int token = KQKelpra::registerCheck("com.test.leak");
    // Starts at 1 so that the 0 expected below must have been written by getState, not left over
    // from initialization.
    uint64_t state = 1;
    KQKelpra::getState(token, &state);
    // Handlers run on queues, so a leaked one might not have been called yet. Draining them first
    // makes the zero counts below meaningful.
    second.runUntilIdle();
    second.TearDown();
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(observed, 0);
    EXPECT_EQ(kelpraCalls, 0);
    EXPECT_EQ(eventCalls, 0);
}

TEST(TestEnvironmentIsolation, FailingPendingWorkFailsTheTestButStillCleansUp) {
    std::string root;
    // Passes only if the block yields exactly one nonfatal failure whose text contains "pending
    // work". The assertion throws when the queued block runs, and TearDown has to report that and
    // go on to remove the root.
    EXPECT_NONFATAL_FAILURE(
        {
            Harness env;
            env.SetUp();
            root = env.root();
            KQQueue::serial("com.test.failing")->async([] { KQ_ASSERT(1 == 2); });
            env.TearDown();
        },
        "pending work");
    EXPECT_FALSE(fs::exists(root));
    // The throwing mode is process-wide too, and must be off again even after a failed TearDown.
    EXPECT_FALSE(kq::detail::assertionsThrow());
}

// The same, through gtest itself when the binary runs as one process: the
// first test leaves state behind, the second must not see it.
class SequenceTest : public KQTestEnvironment {};

// By default gtest runs the tests of a suite in the order they are defined, so this one comes
// before its partner. With one process per test, the second passes without proving anything, which
// is why the Harness tests exist as well.
TEST_F(SequenceTest, AFirstTestLeavesStateBehind) {
    Counter::sharedInstance()->value = 7;
    KQKelpra::setState(KQKelpra::registerCheck("com.test.sequence"), 7);
    writeFile("left-behind", "x");
}

TEST_F(SequenceTest, BSecondTestSeesNoneOfIt) {
    EXPECT_EQ(Counter::sharedInstance()->value, 0);
    uint64_t state = 1;
    KQKelpra::getState(KQKelpra::registerCheck("com.test.sequence"), &state);
    EXPECT_EQ(state, 0u);
    EXPECT_FALSE(fileExists("left-behind"));
}

}  // namespace
