#pragma once

// Fixture of the integration tests: a fresh short-named state root per test,
// the socket transport, and real kqhostd / kqtestd processes that are always
// stopped and reaped. Every wait is on a pipe, socket or process descriptor
// with a generous time-out; nothing sleeps. A failed test's process logs
// (the root's var/log/ and the files at its top) are kept in
// build/Testing/integration-logs/<suite>.<test>/, beside the run's whole
// output; KQ_TEST_KEEP_ROOT=1 keeps each whole root for a look.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/ipc/KQQIPCPeerConnection.h"

inline constexpr const char* kEchoService = "com.kq.test.echo";
inline constexpr const char* kEchoEntitlement = "com.kq.test.echo.client";
inline constexpr std::chrono::seconds kPatience{30};

// Polls a condition that no descriptor signals (a file another process
// writes, a count in a peer's status) until it holds or the patience ends.
// Between looks it leaves the processor for a moment, so on a loaded machine
// the processes it waits for get it.
template <class F>
bool kqPollUntil(F done, std::chrono::seconds timeout = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Real processes read the real clock: a test whose other side must count what
// it seeds as today's calls this before seeding. It returns once the next
// `span` lies within today (in the zone the processes share), waiting out the
// day's last moments if need be; false when the day never turned.
bool kqWaitUntilTodayLasts(std::chrono::seconds span);

class KQIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& root() const { return root_; }

    // Installs a launch configuration for kqtestd with `extra` keys merged in.
    void installTestDaemon(const std::string& label, const KQDictionary& extra = {});
    // A daemon folder's launch.plist (with "@KQ_BUILD_DIR@" made this build's
    // folder and `extra` keys merged in) and the entitlements.plist beside it,
    // installed the way scripts/run.sh installs them. Returns the configuration.
    KQDictionary installDaemonFolder(const std::string& folder, const KQDictionary& extra = {});
    // The platform's library bundles (their string tables and resources),
    // installed under the root where scripts/run.sh installs them.
    void installLibraryBundles();
    // This test binary's entitlements file, with the given permission bits.
    void grantEntitlements(const KQDictionary& entitlements, mode_t mode = 0644);

    void startHost();
    void stopHost();
    pid_t hostPid() const { return hostPid_; }
    void startSimulator(const KQDictionary& script = {});
    // A helper process of the test that prints `readyLine` once it serves;
    // stopHelper ends it with SIGTERM (it must exit 0) and reaps it.
    void startHelper(const std::string& path, const char* readyLine, std::vector<std::string> arguments, pid_t& pid);
    void stopHelper(pid_t& pid);
    void stopSimulator();
    // Ends the simulator as a crash would (SIGKILL) and reaps it.
    void killSimulator();
    pid_t simulatorPid() const { return simulatorPid_; }
    // One request on the simulator's control socket.
    static std::optional<KQDictionary> simulator(KQDictionary message);
    // One watch's entry in a simulator peer's status (empty when the simulator does not answer).
    static KQDictionary peerStatus(const std::string& peer, const std::string& watch);

    // nullopt when the request ended with an error instead of a reply.
    static std::optional<KQQIPCDictionary> request(const std::shared_ptr<KQQIPCPeerConnection>& connection,
                                                   KQDictionary message, int64_t* errorCode = nullptr);
    static std::shared_ptr<KQQIPCPeerConnection> connect(const std::string& service = kEchoService);
    // The daemon's pid as it reports it, checked to be kqtestd (so signalling it is safe).
    static pid_t daemonPid(const std::shared_ptr<KQQIPCPeerConnection>& connection);
    static bool waitForExit(pid_t pid, std::chrono::seconds timeout = kPatience);
    // The pid the launch host reports for a job (0 when it runs none or the host is gone).
    static pid_t jobPid(const std::string& label);
    // A file under the root as text (empty when missing).
    std::string readRootFile(const std::string& path) const;
    // Waits until a file under the root holds the text (a daemon's log line written off the request's path).
    bool waitForRootFileContaining(const std::string& path, const std::string& text,
                                   std::chrono::seconds timeout = kPatience) const;

private:
    void startTool(const char* path, const char* readyLine, std::vector<std::string> arguments, pid_t& pid);
    void stopTool(pid_t& pid);

    std::string root_;
    pid_t hostPid_ = 0;
    pid_t simulatorPid_ = 0;
};

// Waits for a count of calls from other threads.
class KQSignalCounter {
public:
    void signal();
    bool waitFor(int count, std::chrono::seconds timeout = kPatience);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};
