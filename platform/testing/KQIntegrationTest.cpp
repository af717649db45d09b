/*
 * Runs real host, daemon and simulator processes against a temporary root made for each test.
 * SetUp makes the root and puts its path in the environment, which startTool passes on to what it
 * starts; the install methods then write property lists under that root for those processes to
 * read. startTool and stopTool carry every process from fork to reaping, and a pid of 0 means
 * nothing is running. Tests talk to daemons through connect and request, and to the simulator over
 * its control socket. TearDown stops the simulator and the host first, then keeps logs, resets
 * state held for the process and removes the root.
 */
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/KQTestEnvironment.h"

#include <fcntl.h>
#include <poll.h>
#include <csignal>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/KQDate.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQDistributedNotificationTransport.h"
#include "platform/notify/KQKelpraBackend.h"
#include "platform/plist/KQPlist.h"

// startTool hands this to execve, so the variables SetUp sets reach each tool it starts.
extern char** environ;

namespace {

std::string selfExecutable() {
    // readlink adds no terminating zero, so the string is built from the returned length. A failed
    // call gives an empty string.
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// A descriptor for the process itself: poll finds it readable once the process has ended, even
// before it is reaped and even if it is not a child of this one.
int pidDescriptor(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

// Where a failed test's logs are kept: beside the test run's whole output (build/Testing/test-output.txt).
std::filesystem::path keptLogsFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "unnamed";
    // Parameterised tests have slashes in their names, which would make nested folders:
    // "Sizes/Echo.Replies/0" becomes "Sizes_Echo.Replies_0".
    for (char& c : name)
        if (c == '/') c = '_';
    return std::filesystem::path(KQ_TEST_BUILD_DIR) / "Testing" / "integration-logs" / name;
}

// Every process's log of the root (var/log) and the files the test wrote at its top, so a failure
// that only a loaded machine shows can be read after the root is gone.
void keepLogsOfAFailedTest(const std::string& root, bool failed) {
    std::error_code ignored;
    const auto kept = keptLogsFolder();
    // Done before looking at the result, so a test that passes now also clears what its last
    // failure left. Errors here and below are ignored: a log that can't be copied must not hide
    // the test's own failure.
    std::filesystem::remove_all(kept, ignored);
    if (!failed) return;
    std::filesystem::create_directories(kept, ignored);
    std::filesystem::copy(root + "/var/log", kept / "var-log",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_symlinks, ignored);
    for (const auto& entry : std::filesystem::directory_iterator(root, ignored)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file(ignored) && (extension == ".txt" || extension == ".log" || extension == ".json"))
            std::filesystem::copy_file(entry.path(), kept / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, ignored);
    }
    std::printf("The processes' logs of this failed test are kept in %s\n", kept.c_str());
    std::fflush(stdout);
}

}  // namespace

// With a span of 10 s at 23:59:55 the end falls at 00:00:05 tomorrow, so it polls until midnight
// has passed. The wait needed is shorter than the span itself, which is why the time-out is the
// span plus some patience.
bool kqWaitUntilTodayLasts(std::chrono::seconds span) {
    return kqPollUntil(
        [span] {
            const KQDate now = KQDate::now();
            return KQGregorianCalendar::currentCalendar()->isDateInSameDayAsDate(
                now, now.dateByAddingTimeInterval(double(span.count())));
        },
        span + kPatience);
}

void KQSignalCounter::signal() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    // Wakes every waiter, since each may be waiting for a different count.
    changed_.notify_all();
}

// The count is the total since construction and is never reset: after two signals waitFor(2)
// returns at once, and waitFor(3) needs one more. A signal that came before the call is therefore
// not lost.
bool KQSignalCounter::waitFor(int count, std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return count_ >= count; });
}

void KQIntegrationTest::SetUp() {
    // Short: socket addresses hold at most 107 bytes.
    std::string pattern = (std::filesystem::temp_directory_path() / "kqi-XXXXXX").string();
    // mkdtemp writes the name it chose into the pattern itself, which then becomes the root.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    KQNoteTestRoot(root_);
    ::setenv("KQ_TRANSPORT", "sockets", 1);
    ::setenv("KQ_ROOT", root_.c_str(), 1);
    ::unsetenv("KQ_SCHEDULER");
    KQRoot::setPathForTesting(root_);
    std::filesystem::create_directories(root_ + "/System/Share/LaunchDaemons");
    std::filesystem::create_directories(root_ + "/etc/entitlements");
    // Writing to a socket whose other end has died, as after killSimulator, now returns an error
    // instead of ending the test run. An ignored signal stays ignored across execve, so the tools
    // start with this setting too.
    std::signal(SIGPIPE, SIG_IGN);
}

void KQIntegrationTest::TearDown() {
    stopSimulator();
    stopHost();
    // Comes after both stops, so the processes have finished writing and a bad exit status
    // reported by stopTool already counts as a failure. It must also come before the root is
    // removed.
    keepLogsOfAFailedTest(root_, HasFailure());
    kq::detail::kelpraBackend().reset();
    // The host is gone: later posts stay in this process.
    kq::detail::setDistributedNotificationOutbound({});
    // A shared instance opened under this root (a store's file) must not
    // serve the next test, whose root is new; nor may other state kept for the
    // process (the radio's peers, observer tables), when tests share one.
    kq::detail::resetSharedInstancesForTesting();
    kq::detail::runTestResetHooks();
    if (!std::getenv("KQ_TEST_KEEP_ROOT")) KQRemoveTestRoot(root_);
}

void KQIntegrationTest::installTestDaemon(const std::string& label, const KQDictionary& extra) {
    KQDictionary config{{"Label", label}, {"Program", KQ_TEST_DAEMON_PATH}, {"Services", KQArray{kEchoService}}};
    config.addEntries(extra);
    ASSERT_TRUE(KQPlist::write(config, root_ + "/System/Share/LaunchDaemons/" + label + ".plist", KQPlistFormat::XML));
}

KQDictionary KQIntegrationTest::installDaemonFolder(const std::string& folder, const KQDictionary& extra) {
    KQDictionary config = KQPlist::read(folder + "/launch.plist").dictionaryValue();
    std::string program = config.get("Program").stringValue();
    const std::string marker = "@KQ_BUILD_DIR@";
    if (auto at = program.find(marker); at != std::string::npos) program.replace(at, marker.size(), KQ_TEST_BUILD_DIR);
    config.set("Program", program);
    config.addEntries(extra);
    // Read after the merge, so the file's name matches the Label written inside it.
    const std::string label = config.get("Label").stringValue();
    EXPECT_FALSE(label.empty()) << folder;
    EXPECT_TRUE(KQPlist::write(config, root_ + "/System/Share/LaunchDaemons/" + label + ".plist", KQPlistFormat::XML));
    KQValue entitlements = KQPlist::read(folder + "/entitlements.plist");
    if (!entitlements.isNil()) {
        // The entitlements file is named after the program's last path component: "/a/b/tool"
        // gives "tool.plist". Without a slash, npos + 1 wraps to 0 and the whole name is used.
        std::string path = root_ + "/etc/entitlements/" + program.substr(program.find_last_of('/') + 1) + ".plist";
        EXPECT_TRUE(KQPlist::write(entitlements, path, KQPlistFormat::XML));
        EXPECT_EQ(::chmod(path.c_str(), 0644), 0);
    }
    return config;
}

void KQIntegrationTest::installLibraryBundles() { KQInstallLibraryBundles(root_); }

void KQIntegrationTest::grantEntitlements(const KQDictionary& entitlements, mode_t mode) {
    std::string exe = selfExecutable();
    std::string path = root_ + "/etc/entitlements/" + exe.substr(exe.find_last_of('/') + 1) + ".plist";
    ASSERT_TRUE(KQPlist::write(entitlements, path, KQPlistFormat::XML));
    // Set explicitly, so the bits are those the test asked for whatever the umask is.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

void KQIntegrationTest::startHost() { startTool(KQ_TEST_HOSTD_PATH, "kqhostd ready", {}, hostPid_); }
void KQIntegrationTest::stopHost() { stopTool(hostPid_); }

void KQIntegrationTest::startSimulator(const KQDictionary& script) {
    std::vector<std::string> arguments;
    if (script.count() > 0) {
        std::string path = root_ + "/etc/watchsim-test.plist";
        ASSERT_TRUE(KQPlist::write(script, path, KQPlistFormat::XML));
        arguments = {"--script", path};
    }
    startTool(KQ_TEST_WATCHSIM_PATH, "watchsim ready", arguments, simulatorPid_);
}

void KQIntegrationTest::stopSimulator() { stopTool(simulatorPid_); }

// Clears the pid after reaping, so the stopSimulator in TearDown does nothing and does not expect
// the exit status 0 that a killed process can't give.
void KQIntegrationTest::killSimulator() {
    if (simulatorPid_ <= 0) return;
    ::kill(simulatorPid_, SIGKILL);
    ::waitpid(simulatorPid_, nullptr, 0);
    simulatorPid_ = 0;
}

// The pid belongs to the caller. TearDown knows only the host and the simulator, so the test must
// call stopHelper itself.
void KQIntegrationTest::startHelper(const std::string& path, const char* readyLine, std::vector<std::string> arguments,
                                    pid_t& pid) {
    startTool(path.c_str(), readyLine, std::move(arguments), pid);
}

void KQIntegrationTest::stopHelper(pid_t& pid) { stopTool(pid); }

std::optional<KQDictionary> KQIntegrationTest::simulator(KQDictionary message) {
    return kq::detail::socketAsk("watchsim.sock", std::move(message));
}

KQDictionary KQIntegrationTest::peerStatus(const std::string& peer, const std::string& watch) {
    auto status = simulator({{"op", "status"}});
    if (!status) return {};
    return status->get("peers").dictionaryValue().get(peer).dictionaryValue().get(watch).dictionaryValue();
}

void KQIntegrationTest::startTool(const char* tool, const char* readyLine, std::vector<std::string> arguments,
                                  pid_t& toolPid) {
    int out[2];
    // Both ends close at execve, but the copy dup2 makes as the child's standard output does not
    // carry the flag and stays open.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    std::vector<std::string> args{tool};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Holds pointers into the strings of args, which must not change from here on. It is built
    // before the fork so that the child only calls dup2, execve and _exit; other threads' locks
    // may be held for good in the child.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    ::close(out[1]);
    // Stored before waiting for the ready line, so a tool that never gets ready is still stopped
    // and reaped later. With the parent's write end closed, a tool that dies early shows as end of
    // file rather than a wait to the deadline.
    toolPid = pid;
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{out[0], POLLIN, 0};
        // Looks again at least once a second, so the deadline holds even when the tool prints
        // nothing.
        if (::poll(&fd, 1, 1000) <= 0) continue;
        char buffer[256];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, size_t(n));
    }
    ::close(out[0]);
    ASSERT_NE(line.find(readyLine), std::string::npos) << line;
}

void KQIntegrationTest::stopTool(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // waitForExit only watches and does not reap, so the pid stays valid for the kill and for
    // waitpid. A tool that had to be killed did not exit by itself and fails the check below.
    if (!waitForExit(pid)) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "tool status " << status;
}

bool KQIntegrationTest::waitForExit(pid_t pid, std::chrono::seconds timeout) {
    int fd = pidDescriptor(pid);
    // No such process means it has already ended and been reaped, which counts as an exit; another
    // error does not.
    if (fd < 0) return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, int(std::chrono::milliseconds(timeout).count()));
    } while (r < 0 && errno == EINTR);
    ::close(fd);
    return r > 0;
}

std::shared_ptr<KQQIPCPeerConnection> KQIntegrationTest::connect(const std::string& service) {
    auto connection = KQQIPCPeerConnection::initWithServiceName(service);
    connection->setEventHandler([](const KQQIPCPeerEvent&) {});
    connection->resume();
    return connection;
}

std::optional<KQQIPCDictionary> KQIntegrationTest::request(const std::shared_ptr<KQQIPCPeerConnection>& connection,
                                                           KQDictionary message, int64_t* errorCode) {
    struct Outcome {
        KQSignalCounter done;
        std::mutex mutex;
        std::optional<KQQIPCDictionary> reply;
        int64_t error = 0;
    };
    // Shared with the handler, so a reply that comes after the time-out still has somewhere to go
    // once this call has returned.
    auto outcome = std::make_shared<Outcome>();
    connection->sendWithReply(KQQIPCDictionary(std::move(message)), KQQueue::global(),
                              [outcome](const KQQIPCPeerEvent& event) {
                                  {
                                      std::lock_guard<std::mutex> lock(outcome->mutex);
                                      if (event.isMessage()) outcome->reply = event.message;
                                      else outcome->error = event.error ? event.error->code() : -1;
                                  }
                                  outcome->done.signal();
                              });
    bool finished = outcome->done.waitFor(1);
    EXPECT_TRUE(finished) << "no reply and no error within the time-out";
    std::lock_guard<std::mutex> lock(outcome->mutex);
    // 0 after a reply, the error's code after an error, or -1 for an event that is neither a
    // message nor carries an error. After a time-out it is 0 with no reply.
    if (errorCode) *errorCode = outcome->error;
    return outcome->reply;
}

pid_t KQIntegrationTest::daemonPid(const std::shared_ptr<KQQIPCPeerConnection>& connection) {
    auto reply = request(connection, {{"op", "pid"}});
    if (!reply) return 0;
    pid_t pid = pid_t(reply->getInt64("pid"));
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    // The link holds a resolved path and is compared as text. If the process is gone or runs
    // another program, the result is 0, which callers must check before sending a signal: kill
    // with pid 0 reaches the caller's whole process group.
    if (error || exe != std::filesystem::path(KQ_TEST_DAEMON_PATH)) return 0;
    return pid;
}

pid_t KQIntegrationTest::jobPid(const std::string& label) {
    auto reply = KQLaunchHostClient::request({{"op", "status"}});
    if (!reply) return 0;
    for (const KQValue& entry : reply->get("jobs").arrayValue())
        if (entry.dictionaryValue().get("label").stringValue() == label)
            return pid_t(entry.dictionaryValue().get("pid").integerValue());
    return 0;
}

// The path is simply appended to the root, so it must begin with a slash, as in "/var/log/x.log".
std::string KQIntegrationTest::readRootFile(const std::string& path) const {
    std::ifstream in(root_ + path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool KQIntegrationTest::waitForRootFileContaining(const std::string& path, const std::string& text,
                                                  std::chrono::seconds timeout) const {
    // Watches the folder, so a file that does not exist yet is seen when it appears.
    const std::filesystem::path file(root_ + path);
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) return false;
    // Set up before the first read, so a write that lands between a read and the poll leaves an
    // event waiting and is not missed. The folder must already exist: otherwise nothing is watched
    // and the result is false at once.
    const bool watched = ::inotify_add_watch(fd, file.parent_path().c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO) >= 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool found = false;
    while (watched && !(found = readRootFile(path).find(text) != std::string::npos)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) > 0) {
            char events[4096];
            // Empties the queue until the non-blocking read finds nothing more; events left over
            // would make the next poll return immediately. The file is then read again in full, so
            // it doesn't matter which event came or whether the text arrived in pieces.
            while (::read(fd, events, sizeof events) > 0) {
            }
        }
    }
    ::close(fd);
    return found;
}
