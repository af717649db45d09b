#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/KQAssert.h"
#include "platform/log/KQLog.h"
#include "platform/log/KQLogRotation.h"
#include "platform/log/KQLogTally.h"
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

// Writes lines "line <n> <filler>" of some 160 bytes through a file sink at `path` until `bytes` went
// out, with stderr sent meanwhile to the file `errPath` beside it (as the launch host sends a daemon's);
// answers how many lines.
int writeThroughSinkAndStderr(const std::string& path, const std::string& errPath, uint64_t bytes) {
    const int savedStderr = ::dup(STDERR_FILENO);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (err < 0 || savedStderr < 0) return 0;
    ::dup2(err, STDERR_FILENO);
    ::close(err);
    int lines = 0;
    if (KQLogAddFileSink(path)) {
        const KQLogHandle h = KQLogCreate("com.test.log", "bound");
        const std::string filler(100, 'x');
        for (uint64_t written = 0; written < bytes; written += 160)
            KQLogDefault(h, "line %d %{public}@", int64_t(lines++), filler);
        KQLogRemoveFileSink(path);
    }
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    return lines;
}

std::string readText(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A log that keeps growing (a daemon that logs each call, 400,000 calls): the live file and the one
// moved aside each stay within the bound, no line is lost or split where the file moved, and stderr sent
// into the same folder (the launch host's "<label>.stderr.log") is bounded the same way.
TEST(KQLogFileSink, RotatesAtItsBoundAndBoundsAStderrFileBesideIt) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kq-log-bound-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "proc.log").string(), errPath = (dir / "proc.stderr.log").string();
    // Past two bounds' worth, so the file moved aside is itself replaced once.
    const int lines = writeThroughSinkAndStderr(path, errPath, 2 * KQLogFileMaximumBytes + KQLogFileMaximumBytes / 2);
    ASSERT_GT(lines, 0);
    for (const std::string& live : {path, errPath}) {
        SCOPED_TRACE(live);
        const std::string moved = kq::detail::rotatedLogPath(live, 1);
        ASSERT_TRUE(fs::exists(moved));
        EXPECT_FALSE(fs::exists(kq::detail::rotatedLogPath(live, 2)));
        EXPECT_LE(fs::file_size(live), KQLogFileMaximumBytes);
        EXPECT_LE(fs::file_size(moved), KQLogFileMaximumBytes);
        const std::string older = readText(moved), newer = readText(live);
        EXPECT_NE(newer.find("line " + std::to_string(lines - 1) + " "), std::string::npos);
        // The seam: the first line of the live file follows the last of the one moved aside.
        const size_t last = older.rfind("] line ", older.size() - 2) + 7;
        const int lastMoved = std::stoi(older.substr(last));
        EXPECT_EQ(std::stoi(newer.substr(newer.find("] line ") + 7)), lastMoved + 1);
        EXPECT_EQ(older.back(), '\n');
    }
    fs::remove_all(dir);
}

// Two processes writing one log, each with its own open file and both reaching the bound on the same
// lines: only one moves the file aside, the other follows to the fresh one. Each time a file lands on
// "<name>.1.log" it is a full one: a second move of a fresh file would throw the full one away.
TEST(KQLogFileSink, TwoProcessesWritingOneLogMoveEachFullFileAsideOnce) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kq-log-writers-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "proc.log").string(), moved = kq::detail::rotatedLogPath(path, 1);
    const std::string filler(150, 'x');
    constexpr int kWriters = 2;
    const int64_t linesEach = int64_t(3 * KQLogFileMaximumBytes / 200);  // some six moves in all

    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_MOVED_TO), 0);
    int gate[2], done[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            ::close(done[0]);
            KQLogSetStderrEnabled(false);
            KQLogRemoveAllFileSinks();
            if (!KQLogAddFileSink(path)) ::_exit(1);
            char go;
            if (::read(gate[0], &go, 1) != 0) ::_exit(1);  // all start together once the gate closes
            const KQLogHandle h = KQLogCreate("com.test.log", "writers");
            for (int64_t i = 0; i < linesEach; ++i)
                KQLogDefault(h, "writer %d line %08d %{public}@", int64_t(w), i, filler);
            ::_exit(0);
        }
        writers.push_back(pid);
    }
    ::close(gate[0]);
    ::close(done[1]);  // the children hold its write end: it reads as closed once both are gone
    ::close(gate[1]);

    // Each move onto the first rotated name, looked at as it comes.
    std::vector<uint64_t> movedSizes;
    bool over = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!over && std::chrono::steady_clock::now() < deadline) {
        pollfd waits[2] = {{watch, POLLIN, 0}, {done[0], POLLIN, 0}};
        if (::poll(waits, 2, 1000) <= 0) continue;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
            for (char* p = events; p < events + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                struct stat info {};
                if (event->len > 0 && fs::path(moved).filename() == event->name && ::stat(moved.c_str(), &info) == 0)
                    movedSizes.push_back(uint64_t(info.st_size));
                p += sizeof(inotify_event) + event->len;
            }
        over = (waits[1].revents & (POLLIN | POLLHUP)) != 0;
    }
    ::close(watch);
    ::close(done[0]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    EXPECT_GE(movedSizes.size(), 4u);
    // A file moves once a line would not fit: within a line of the bound, far from a fresh file.
    for (uint64_t size : movedSizes) EXPECT_GT(size, KQLogFileMaximumBytes - 4096) << "a fresh file was moved aside";
    EXPECT_FALSE(fs::exists(kq::detail::rotatedLogPath(path, 2)));
    // Each writer looks at the size before its line: the others' lines written meanwhile may pass the bound.
    const uint64_t overshoot = (kWriters - 1) * 512;
    EXPECT_LE(fs::file_size(path), KQLogFileMaximumBytes + overshoot);
    EXPECT_LE(fs::file_size(moved), KQLogFileMaximumBytes + overshoot);
    // What the two files keep is each writer's last lines, whole and without a gap.
    std::ifstream older(moved), newer(path);
    std::map<int, std::vector<int64_t>> kept;
    for (std::ifstream* in : {&older, &newer})
        for (std::string line; std::getline(*in, line);) {
            const size_t at = line.find("] writer ");
            ASSERT_NE(at, std::string::npos) << line;
            ASSERT_EQ(line.size() - line.rfind(' ') - 1, filler.size()) << line;
            kept[std::stoi(line.substr(at + 9))].push_back(std::stoll(line.substr(line.find(" line ", at) + 6)));
        }
    ASSERT_EQ(kept.size(), size_t(kWriters));
    for (const auto& [writer, lines] : kept) {
        SCOPED_TRACE(writer);
        EXPECT_EQ(lines.back(), linesEach - 1);
        for (size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(lines[i], lines[i - 1] + 1);
    }
    fs::remove_all(dir);
}

// A folder that will not take the moved file (here "<name>.1.log" is a folder in the way, which stops
// a process of any rights): the log and its stderr log are emptied at the bound instead, each saying
// why in one line, rather than growing on and trying the move again on every line.
TEST(KQLogFileSink, ALogThatCannotMoveAsideIsEmptiedAtItsBoundAndSaysWhyOnce) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kq-log-stuck-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "stuck.log").string(), errPath = (dir / "stuck.stderr.log").string();
    for (const std::string& live : {path, errPath}) {
        fs::create_directories(kq::detail::rotatedLogPath(live, 1));
        std::ofstream(kq::detail::rotatedLogPath(live, 1) + "/keep") << "x";
    }
    const int lines = writeThroughSinkAndStderr(path, errPath, KQLogFileMaximumBytes + KQLogFileMaximumBytes / 2);
    ASSERT_GT(lines, 0);
    for (const std::string& live : {path, errPath}) {
        SCOPED_TRACE(live);
        EXPECT_LE(fs::file_size(live), KQLogFileMaximumBytes);
        const std::string text = readText(live), first = text.substr(0, text.find('\n'));
        EXPECT_NE(first.find("<Error> [kq:log] " + live + " cannot move aside (Is a directory): emptied"),
                  std::string::npos)
            << first;
        size_t notices = 0;
        for (size_t at = 0; (at = text.find("cannot move aside", at)) != std::string::npos; ++at) ++notices;
        EXPECT_EQ(notices, 1u);
        EXPECT_NE(text.find("] line " + std::to_string(lines - 1) + " "), std::string::npos);
        EXPECT_TRUE(fs::is_regular_file(kq::detail::rotatedLogPath(live, 1) + "/keep"));
    }
    fs::remove_all(dir);
}

// One event a message (dropped, refused) is one line at the start of a burst, then at most one count a
// window; what a window counted is owed until it is told.
TEST(KQLogTallyTest, TheFirstOfABurstIsToldAtOnceTheRestOnceAWindow) {
    KQLogTally tally(10);
    EXPECT_EQ(tally.add(100), 1u);
    EXPECT_EQ(tally.add(101), 0u);
    EXPECT_EQ(tally.add(105, 3), 0u);
    EXPECT_TRUE(tally.pending());
    EXPECT_EQ(tally.due(109.9), 0u);
    EXPECT_EQ(tally.due(110), 4u);
    EXPECT_FALSE(tally.pending());
    EXPECT_FALSE(tally.idle(115));
    EXPECT_EQ(tally.add(115), 0u);  // within the window of the line at 110
    EXPECT_EQ(tally.add(121), 2u);
    EXPECT_TRUE(tally.idle(131));
    EXPECT_EQ(tally.add(500), 1u);
}

}  // namespace
