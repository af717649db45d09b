#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/KQAssert.h"
#include "platform/log/KQLog.h"
#include "platform/log/KQLogTesting.h"

namespace {

class KQLogTest : public ::testing::Test {
protected:
    void TearDown() override { KQLogSetPrivateLoggingEnabled(false); }
    KQLogCapture capture;
    KQLogHandle handle = KQLogCreate("com.test.log", "pairing");
};

TEST_F(KQLogTest, CaptureKeepsTheQuotedTextExactly) {
    KQLogDefault(handle, "Paired with %{public}@ after %d tries", std::string("Watch"), 3);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.containsLine("Paired with Watch after 3 tries"));
    EXPECT_FALSE(capture.containsLine("Paired with Watch"));
    EXPECT_TRUE(capture.contains("Paired with Watch"));
}

TEST_F(KQLogTest, UnannotatedStringsAndObjectsArePrivateNumbersAreNot) {
    KQLogError(handle, "name %@ id %s public %{public}s count %lu ratio %.1f", std::string("Jane's Watch"), "1234",
               "yes", 7UL, 0.5);
    auto line = capture.lines().at(0);
    EXPECT_EQ(line.publicText, "name <private> id <private> public yes count 7 ratio 0.5");
    EXPECT_EQ(line.fullText, "name Jane's Watch id 1234 public yes count 7 ratio 0.5");
}

TEST_F(KQLogTest, PrivateLoggingSwitchShowsPrivateArguments) {
    KQLogSetPrivateLoggingEnabled(true);
    KQLogDefault(handle, "user %@", std::string("jane"));
    KQLogSetPrivateLoggingEnabled(false);
    KQLogDefault(handle, "user %@", std::string("jane"));
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].publicText, "user jane");
    EXPECT_EQ(lines[1].publicText, "user <private>");
}

TEST_F(KQLogTest, LevelsSubsystemsAndCategoriesAreRecorded) {
    KQLogHandle other = KQLogCreate("com.test.log", "store");
    EXPECT_EQ(KQLogCreate("com.test.log", "pairing"), handle);  // one handle per pair
    EXPECT_FALSE(other == handle);
    struct Case {
        void (*write)(const KQLogHandle&);
        KQLogLevel level;
    } cases[] = {
        {[](const KQLogHandle& h) { KQLogDefault(h, "m"); }, KQLogLevel::Default},
        {[](const KQLogHandle& h) { KQLogInfo(h, "m"); }, KQLogLevel::Info},
        {[](const KQLogHandle& h) { KQLogDebug(h, "m"); }, KQLogLevel::Debug},
        {[](const KQLogHandle& h) { KQLogError(h, "m"); }, KQLogLevel::Error},
        {[](const KQLogHandle& h) { KQLogFault(h, "m"); }, KQLogLevel::Fault},
    };
    for (const auto& c : cases) c.write(other);
    KQLogDefault(handle, "n");
    auto lines = capture.lines("store");
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].level, cases[i].level);
        EXPECT_EQ(lines[i].subsystem, "com.test.log");
    }
    EXPECT_EQ(capture.lines("pairing").size(), 1u);
    EXPECT_EQ(capture.linesAtLevel(KQLogLevel::Fault).size(), 1u);
    capture.clear();
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(KQLogTest, NewestCaptureReceivesAndHandsBack) {
    KQLogDefault(handle, "outer 1");
    {
        KQLogCapture inner;
        KQLogDefault(handle, "inner");
        EXPECT_EQ(inner.texts(), std::vector<std::string>{"inner"});
    }
    KQLogDefault(handle, "outer 2");
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{"outer 1", "outer 2"}));
}

TEST_F(KQLogTest, WritesFromManyThreadsAreAllKept) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) KQLogDefault(handle, "thread %d line %d", t, i);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(capture.lines().size(), 800u);
    EXPECT_EQ(capture.count("thread 3 line "), 200u);
}

TEST_F(KQLogTest, TracePointsAndSignpostsAreRecorded) {
    KQTracePoint(0x2b0001, 1, uint64_t{2});
    KQSignpostIntervalBegin(handle, 9, "sync");
    KQSignpostIntervalEnd(handle, 9, "sync");
    auto traces = capture.tracePoints();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].code, 0x2b0001u);
    EXPECT_EQ(traces[0].args, (std::vector<uint64_t>{1, 2}));
    auto posts = capture.signposts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].type, KQSignpostType::IntervalBegin);
    EXPECT_EQ(posts[1].type, KQSignpostType::IntervalEnd);
    EXPECT_EQ(posts[1].name, "sync");
    EXPECT_EQ(posts[1].category, "pairing");
}

TEST_F(KQLogTest, AssertionsAreReportedAtFaultLevel) {
    kq::detail::setAssertionsThrow(true);
    EXPECT_THROW(KQ_ASSERT(handle.category() == "other"), KQAssertionFailure);
    kq::detail::setAssertionsThrow(false);
    auto faults = capture.linesAtLevel(KQLogLevel::Fault);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].publicText.rfind("Assertion failure: handle.category() == \"other\" at KQLogTests.cpp:", 0),
              0u);
}

TEST(KQLogFileSink, AppendsPublicLinesWithTimeLevelAndHandle) {
    std::string dir = (std::filesystem::temp_directory_path() / ("kq-log-" + std::to_string(::getpid()))).string();
    std::string path = dir + "/var/log/proc.log";
    kq::detail::setWallClockSource([] { return 788918400.25; });
    KQLogSetStderrEnabled(false);
    ASSERT_TRUE(KQLogAddFileSink(path));
    ASSERT_TRUE(KQLogAddFileSink(path));  // once only
    KQLogHandle h = KQLogCreate("com.test.log", "file");
    KQLogDefault(h, "hello %@ %d", std::string("secret"), 5);
    KQLogDebug(h, "not kept unless debug is on");
    KQLogRemoveFileSink(path);
    KQLogDefault(h, "after removal");
    KQLogSetStderrEnabled(true);
    kq::detail::setWallClockSource(nullptr);

    std::ifstream in(path);
    std::stringstream contents;
    contents << in.rdbuf();
    std::string text = contents.str();
    std::filesystem::remove_all(dir);
    EXPECT_EQ(text.rfind("2026-01-01 00:00:00.250+0000 ", 0), 0u) << text;
    EXPECT_NE(text.find("] <Default> [com.test.log:file] hello <private> 5\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_FALSE(KQLogAddFileSink("/proc/no/such/dir/x.log"));
}

}  // namespace
