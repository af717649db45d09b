// twinsyncd as a real process under kqhostd and watchsim, beside a test
// registry process with one paired watch and a test sync client that the
// launch host starts on demand.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/kits/twinsync/XTYWatchSyncState.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"

// Passed to execve, so the registry process gets the same environment as the test.
extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDaemonLabel = "com.orvane.twinsyncd";
constexpr const char* kClientLabel = "com.test.twinsync.client";
// The simulator files its synced domains under this id, and watchCopy looks them up by it. The
// pairing id given to the registry process is the separate kWatch.
constexpr const char* kDefaultWatch = "5A1D0E2C-0000-4000-8000-00000000A11C";
const KQUUID kWatch = *KQUUID::initWithUUIDString("0F0E0D0C-0B0A-4908-8706-050403020100");

// Turns the session callbacks into counters that the test body can wait on.
class RecordingObserver : public XTYSyncSessionObserverInterface {
public:
    void syncSessionWillStart(XTYSyncSessionRef) override { started.signal(); }
    void updateSyncSession(XTYSyncSessionRef s) override {
        auto a = s ? s->activityForLabel("client") : nullptr;
        // The exact comparison works because 0.5 has an exact binary form and the test client
        // reports just that value. A null session or one without this activity is passed over.
        if (a && a->activityProgress() == 0.5) progressSeen.signal();
    }
    void invalidateSyncSession(XTYSyncSessionRef) override { ended.signal(); }
    KQSignalCounter started, progressSeen, ended;
};

class TwinSyncIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        // The test process is itself the progress observer, so the entitlement is granted to it;
        // observeProgress asserts that the check-in confirms it.
        grantEntitlements({{XTYProgressObserverEntitlement, true}});
        // The daemon's own launch configuration and entitlements, pointed at the build.
        KQDictionary config = KQPlist::read(KQ_TEST_TWINSYNC_LAUNCH_PLIST).dictionaryValue();
        // The file name below and the later jobPid lookups use kDaemonLabel, so a configuration
        // with another label must stop the set-up here.
        ASSERT_EQ(config.get("Label").stringValue(), kDaemonLabel);
        config.set("Program", KQ_TEST_TWINSYNCD_PATH);
        fs::create_directories(root() + "/System/Share/VeskaLaunchDaemons");
        ASSERT_TRUE(KQPlist::write(config, root() + "/System/Share/VeskaLaunchDaemons/" + kDaemonLabel + ".plist",
                                   KQPlistFormat::XML));
        fs::copy_file(fs::path(KQ_TEST_TWINSYNC_LAUNCH_PLIST).parent_path() / "entitlements.plist",
                      root() + "/etc/entitlements/twinsyncd.plist");
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"Label", kClientLabel},
                                                {"Program", KQ_TEST_TWINSYNC_PEER_PATH},
                                                {"ProgramArguments", KQArray{KQ_TEST_TWINSYNC_PEER_PATH, "client"}},
                                                {"Services", KQArray{kClientLabel}}},
                                   root() + "/System/Share/LaunchDaemons/" + kClientLabel + ".plist", KQPlistFormat::XML));
        fs::create_directories(root() + "/System/Share/TwinSync/Clients");
        // The connection service name ties this registration to the launch job above, while the
        // label "client" is what RecordingObserver looks up in a session.
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"Label", "client"}, {"ConnectionServiceName", kClientLabel}},
                                   root() + "/System/Share/TwinSync/Clients/client.plist", KQPlistFormat::XML));
        startSimulator();
        startHost();
        // Returns only after the registry has said it is ready, so the daemon, which a test starts
        // later by connecting, has a registry to talk to.
        startRegistry();
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    }
    void TearDown() override {
        if (progress_) progress_->invalidate();
        stopHost();
        // Zero means the registry was not started and -1 that fork failed. kill would take 0 as
        // the test's own process group and -1 as every process it may signal, so only a real pid
        // gets through.
        if (registryPid_ > 0) {
            ::kill(registryPid_, SIGTERM);
            if (!waitForExit(registryPid_)) ::kill(registryPid_, SIGKILL);
            ::waitpid(registryPid_, nullptr, 0);
        }
        KQIntegrationTest::TearDown();
    }

    // Forks the peer in registry mode and blocks until its ready line arrives through a pipe on
    // its standard output.
    void startRegistry() {
        int out[2];
        // Both ends close on exec, but the copy that dup2 puts on descriptor 1 does not inherit
        // the flag, so the child keeps only its standard output. The parent closes its write end
        // so that a dead child shows up as end of file.
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        // Prepared before the fork, which leaves the child only dup2, execve and _exit to call.
        // argv points into this string, so it must stay alive until then.
        std::string id = kWatch.UUIDString();
        std::vector<char*> argv{const_cast<char*>(KQ_TEST_TWINSYNC_PEER_PATH), const_cast<char*>("registry"), id.data(),
                                nullptr};
        registryPid_ = ::fork();
        ASSERT_GE(registryPid_, 0);
        if (registryPid_ == 0) {
            ::dup2(out[1], 1);
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        pollfd fd{out[0], POLLIN, 0};
        char buffer[256];
        // The line may come in pieces, say "registry " and then "ready" with the newline, which
        // takes two passes. Each poll waits up to 30 seconds; a timeout, an error or end of file
        // ends the loop, and the assertion below prints what did arrive.
        while (line.find('\n') == std::string::npos && ::poll(&fd, 1, 30000) > 0) {
            ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, size_t(n));
        }
        ::close(out[0]);
        ASSERT_NE(line.find("registry ready"), std::string::npos) << line;
    }

    // Connecting starts the daemon; the check-in answers once it serves.
    void observeProgress() {
        progress_ = KQQIPCConnection::initWithServiceName(XTYProgressConnServiceName);
        progress_->setRemoteObjectInterface(XTYSyncSessionProviderQIPCInterface());
        progress_->setExportedInterface(XTYSyncSessionObserverQIPCInterface());
        progress_->setExportedObject(std::shared_ptr<XTYSyncSessionObserverInterface>(observer_));
        progress_->resume();
        bool entitled = false;
        // The reply has to run before this call returns, as the flag is captured by reference and
        // asserted at once. A failed call leaves it false and so fails the assertion.
        progress_->synchronousRemoteObjectProxyWithErrorHandler<XTYSyncSessionProviderInterface>([](KQErrorRef) {})
            ->checkin([&](bool ok) { entitled = ok; });
        ASSERT_TRUE(entitled);
    }

    static void adviseSync() {
        int token = KQKelpra::registerCheck(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification);
        // The state is set before the post, so a listener woken by the post reads 1. Posting goes
        // by name, so the token can be cancelled first.
        KQKelpra::setState(token, 1);
        KQKelpra::cancel(token);
        ASSERT_EQ(KQKelpra::post(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification), KQKelpraStatus::OK);
    }

    // Every client process appends to the same log, so the newlines give the total of begins
    // across restarts.
    size_t begins() {
        std::string log = readRootFile("/var/testclient/begins.log");
        return size_t(std::count(log.begin(), log.end(), '\n'));
    }
    bool keepAliveExists() { return fs::exists(root() + "/var/owner/Library/TwinSyncKeepAlive"); }

    KQDictionary watchCopy() {
        auto status = simulator({{"op", "status"}});
        // A failed status query gives an empty dictionary, the same as a watch that has received
        // nothing.
        if (!status) return {};
        return status->get("syncedDomains").dictionaryValue().get(kDefaultWatch).dictionaryValue().get(
            XTYTwinSyncDomainName).dictionaryValue();
    }

    // Ends the daemon with SIGTERM and waits for it: it exits once idle.
    void terminateDaemon() {
        pid_t pid = jobPid(kDaemonLabel);
        // As in TearDown, a pid of 0 must not reach kill.
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        ASSERT_TRUE(waitForExit(pid));
        std::string log = readRootFile("/var/log/twinsyncd.log");
        // Timing decides which line appears: the signal either finds the daemon idle, or arrives
        // during a sync and is carried out when that ends.
        EXPECT_TRUE(log.find("XTDaemon has received a SIGTERM, and is idle, exiting") != std::string::npos ||
                    log.find("XTDaemon has a pending SIGTERM and has become idle, exiting now") != std::string::npos);
    }

    pid_t registryPid_ = 0;
    std::shared_ptr<KQQIPCConnection> progress_;
    std::shared_ptr<RecordingObserver> observer_ = std::make_shared<RecordingObserver>();
};

TEST_F(TwinSyncIntegrationTest, TheAdviceRunsOneInitialSyncThatTheWatchSeesAndASecondStartDoesNotSyncAgain) {
    KQSignalCounter began;
    // Registered before the advice, so that the first begin's post cannot be missed.
    int beganToken = KQKelpra::registerDispatch("com.test.twinsync.began", KQQueue::global(), [&](int) { began.signal(); });
    observeProgress();
    // Connecting has started the daemon, but without the advice no client may have been begun.
    EXPECT_EQ(begins(), 0u);

    adviseSync();
    ASSERT_TRUE(observer_->started.waitFor(1));
    ASSERT_TRUE(began.waitFor(1));
    EXPECT_TRUE(keepAliveExists());
    ASSERT_TRUE(observer_->progressSeen.waitFor(1));
    ASSERT_TRUE(observer_->ended.waitFor(1));
    terminateDaemon();
    // The daemon exits only once idle, so after its exit this check needs no wait.
    EXPECT_FALSE(keepAliveExists());
    EXPECT_EQ(begins(), 1u);

    auto shown = XTYWatchSyncState::initWithPlistRepresentation(watchCopy().get(XTYWatchSyncStateKey).dictionaryValue());
    EXPECT_EQ(shown->syncProgressState(), uint64_t(XTYWatchSyncProgressState::Complete));
    // The watch's copy gives progress in percent, unlike the activity's fraction, where 0.5 is
    // half.
    EXPECT_EQ(shown->globalProgress(), 100);
    auto clients = XTYWatchSyncClientState::initWithPlistRepresentation(
        watchCopy().get(XTYWatchSyncClientStateKey).dictionaryValue());
    EXPECT_EQ(clients->syncSessionState(), uint64_t(XTYWatchSyncProgressState::Complete));

    // Started again by the advice: the watch is synced, so nothing runs.
    KQSignalCounter published;
    // Registered after the first daemon has exited, so its publication is not counted, and before
    // the advice that starts the next one.
    int publishedToken =
        KQKelpra::registerDispatch(XTYLastSyncSwitchIDNotification, KQQueue::global(), [&](int) { published.signal(); });
    adviseSync();
    // The publication shows that the second start has got past its decision; an unchanged count of
    // begins before that would prove nothing.
    ASSERT_TRUE(published.waitFor(1));
    EXPECT_EQ(begins(), 1u);
    // Past the publication SIGTERM ends it only once idle, so the file is gone.
    terminateDaemon();
    EXPECT_FALSE(keepAliveExists());
    KQKelpra::cancel(beganToken);
    KQKelpra::cancel(publishedToken);
}

TEST_F(TwinSyncIntegrationTest, AClientKilledMidActivityIsBegunAgain) {
    fs::create_directories(root() + "/var/testclient");
    // The file makes the first begin stay unanswered. The peer removes it before posting, so the
    // process started after the kill finds none and completes. The folder is made here because no
    // client has run yet to create it.
    std::ofstream(root() + "/var/testclient/hold") << "";
    KQSignalCounter began;
    int token = KQKelpra::registerDispatch("com.test.twinsync.began", KQQueue::global(), [&](int) { began.signal(); });
    observeProgress();
    adviseSync();
    ASSERT_TRUE(began.waitFor(1));
    pid_t client = jobPid(kClientLabel);
    ASSERT_GT(client, 0);
    // SIGKILL leaves the client no chance to answer or abort, so the begin is cut off while its
    // reply is still held.
    ASSERT_EQ(::kill(client, SIGKILL), 0);
    // The counter runs from the registration: one begin before the kill and one after it make 2.
    ASSERT_TRUE(began.waitFor(2));
    ASSERT_TRUE(observer_->ended.waitFor(1));
    EXPECT_EQ(begins(), 2u);
    // A different pid rules out that the killed process made the second begin.
    EXPECT_NE(jobPid(kClientLabel), client);
    terminateDaemon();
    EXPECT_FALSE(keepAliveExists());
    KQKelpra::cancel(token);
}

}  // namespace
