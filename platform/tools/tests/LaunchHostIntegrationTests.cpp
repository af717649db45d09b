// kqhostd with real kqtestd processes: on-demand start, entitlements across
// processes, the notification broker, launch events, idle exit, crashes.

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <poll.h>

#include "platform/ipc/KQSocketFrames.h"
#include "platform/launch/KQLaunchConfiguration.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

class LaunchHostTest : public KQIntegrationTest {
protected:
    // Configuration and entitlements are written before the host starts, since it reads the
    // configurations on its way up. `extra` carries further configuration keys for the daemon.
    void startWithDaemon(const KQDictionary& extra = {}) {
        installTestDaemon("com.kq.test.daemon", extra);
        grantEntitlements({{kEchoEntitlement, true}});
        startHost();
    }
};

TEST_F(LaunchHostTest, FirstConnectionStartsTheDaemonAndLaterOnesReachIt) {
    startWithDaemon();
    auto first = connect();
    // The answer has to come from the daemon itself, so a positive pid shows that the connection
    // started it.
    pid_t pid = daemonPid(first);
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, hostPid());
    auto second = connect();
    // The same pid means the second connection joined the running process instead of starting
    // another.
    EXPECT_EQ(daemonPid(second), pid);
    first->cancel();
    second->cancel();
}

// The configuration's program runs whatever its argument vector's first word says.
TEST_F(LaunchHostTest, TheConfiguredProgramRunsUnderItsOwnArgumentVector) {
    // No program exists at this path, so the daemon can answer only if the host executes the
    // configured program and passes this word on as a mere argument.
    startWithDaemon({{"ProgramArguments", KQArray{std::string("/nonexistent/echo-daemon")}}});
    auto client = connect();
    const pid_t pid = daemonPid(client);
    ASSERT_GT(pid, 0);
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string first;
    // The kernel separates the arguments in cmdline with NUL bytes, so reading up to the first one
    // yields exactly argv[0].
    std::getline(cmdline, first, '\0');
    EXPECT_EQ(first, "/nonexistent/echo-daemon");
    client->cancel();
}

TEST_F(LaunchHostTest, RealServerRefusesClientsWithoutTrustedEntitlement) {
    startWithDaemon();
    struct Case {
        const char* name;
        KQDictionary entitlements;
        mode_t mode;
        bool accepted;
    };
    // The last two cases hold the right entitlement and still fail: a file that group or others
    // may write proves nothing about its holder.
    const Case cases[] = {
        {"trusted file", {{kEchoEntitlement, true}}, 0644, true},
        {"entitlement missing", {{"com.kq.other", true}}, 0644, false},
        {"entitlement false", {{kEchoEntitlement, false}}, 0644, false},
        {"file writable by others", {{kEchoEntitlement, true}}, 0666, false},
        {"file writable by group", {{kEchoEntitlement, true}}, 0664, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is replaced while the host keeps running, so each new connection must be judged
        // by what the file says now, not by an earlier answer.
        grantEntitlements(c.entitlements, c.mode);
        auto client = connect();
        int64_t code = 0;
        auto reply = request(client, {{"op", "pid"}}, &code);
        EXPECT_EQ(bool(reply), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(code, KQQIPCConnectionInvalid);
        }
        client->cancel();
    }
}

// A service whose launch configuration names an entitlement: a caller without it is refused by the host and
// starts nothing; an entitled caller starts the daemon and is served on the very connection the host checked.
TEST_F(LaunchHostTest, AServiceNamingAnEntitlementStartsItsDaemonOnlyForACallerHoldingIt) {
    // Maps a service name to the entitlement its callers need, which lets the host decide before
    // any daemon exists.
    installTestDaemon("com.kq.test.daemon", {{"ServiceEntitlements", KQDictionary{{kEchoService, kEchoEntitlement}}}});
    // The key is present but false, which must count the same as not holding it.
    grantEntitlements({{kEchoEntitlement, false}});
    startHost();
    auto refused = connect();
    EXPECT_FALSE(request(refused, {{"op", "pid"}}));
    refused->cancel();
    // Waiting for the refusal in the log comes first: the checks that nothing was started mean
    // something only once the host has made its decision.
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log",
                                          std::string("it lacks the ") + kEchoEntitlement + " entitlement"));
    EXPECT_EQ(jobPid("com.kq.test.daemon"), 0);
    EXPECT_EQ(readRootFile("/var/log/kqhostd.log").find("started com.kq.test.daemon"), std::string::npos);

    // Granted without restarting the host; the next connection must already profit from it.
    grantEntitlements({{kEchoEntitlement, true}});
    auto client = connect();
    const pid_t pid = daemonPid(client);
    ASSERT_GT(pid, 0);
    auto second = connect();
    // Both connections reach one process, so the entitlement check does not cause a second start.
    EXPECT_EQ(daemonPid(second), pid);
    client->cancel();
    second->cancel();
}

// The phone-role marker the system writes among the configurations is known and passed over
// without an error; a configuration of ours that lacks its label is still reported.
TEST_F(LaunchHostTest, ThePhoneRoleMarkerIsNoErrorAndABadConfigurationStillIs) {
    // An empty dictionary has no Label either, so this file would be reported like the next one if
    // the host did not recognise its path.
    ASSERT_TRUE(KQPlist::write(KQDictionary{}, root() + KQLaunchPhoneRoleMarkerPath, KQPlistFormat::XML));
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"Program", "/bin/true"}}, root() + "/System/Share/LaunchDaemons/zz.unlabelled.plist",
                               KQPlistFormat::XML));
    startHost();  // ready once every configuration was read
    const std::string log = readRootFile("/var/log/kqhostd.log");
    EXPECT_NE(log.find("skipped zz.unlabelled.plist: missing or bad Label"), std::string::npos) << log;
    EXPECT_EQ(log.find("com.orvane.Plinthor.plist"), std::string::npos) << log;
}

TEST_F(LaunchHostTest, NotificationCrossesProcessesAndStateOutlivesTheDaemon) {
    startWithDaemon();
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    KQSignalCounter pongs;
    // Registered before the ping is posted, as a pong that arrives with nobody registered would
    // leave the wait below without its signal.
    int pong = KQKelpra::registerDispatch("com.kq.test.pong", KQQueue::global(), [&](int) { pongs.signal(); });
    ASSERT_NE(pong, KQKelpra::kInvalidToken);

    auto client = connect();
    pid_t pid = daemonPid(client);  // the daemon runs and has registered for pings
    ASSERT_GT(pid, 0);
    ASSERT_EQ(KQKelpra::post("com.kq.test.ping"), KQKelpraStatus::OK);
    EXPECT_TRUE(pongs.waitFor(1));

    // The top bit is set and the low bits are mixed, so the value fits neither a signed 64-bit
    // integer nor a double exactly; a detour through either would show.
    const uint64_t state = 0xF123456789ABCDEFull;
    auto set = request(client, {{"op", "setState"}, {"name", "com.kq.test.state"}, {"state", state}});
    ASSERT_TRUE(set && set->getBool("ok"));
    ::kill(pid, SIGTERM);
    // The process that set the state must be gone before it is read again, otherwise the value
    // could come from the daemon's own memory.
    ASSERT_TRUE(waitForExit(pid));

    auto again = connect();
    pid_t restarted = daemonPid(again);
    ASSERT_GT(restarted, 0);
    EXPECT_NE(restarted, pid);
    auto got = request(again, {{"op", "getState"}, {"name", "com.kq.test.state"}});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->getUInt64("state"), state);
    // A third reader, this process, must see the same value as the new daemon: the state belongs
    // to the name, not to whoever set it.
    int mine = KQKelpra::registerCheck("com.kq.test.state");
    uint64_t seenHere = 0;
    EXPECT_EQ(KQKelpra::getState(mine, &seenHere), KQKelpraStatus::OK);
    EXPECT_EQ(seenHere, state);
    KQKelpra::cancel(mine);
    KQKelpra::cancel(pong);
    client->cancel();
    again->cancel();
}

TEST_F(LaunchHostTest, DistributedNotificationsCrossProcessesNamedByTheHost) {
    startWithDaemon();
    ASSERT_TRUE(KQLaunchHostClient::installDistributedNotificationTransport());
    auto& centre = KQDistributedNotificationCenter::defaultCenter();
    // Both observers run on the global queue, so this guards pongs and pings against the test
    // thread.
    std::mutex mutex;
    std::vector<KQDistributedNotification> pongs;
    int pings = 0;
    KQSignalCounter heard;
    KQSignalCounter pinged;
    uint64_t pong = centre.addObserver("com.kq.test.dn-pong", std::nullopt, KQNotificationSuspensionBehavior::Coalesce,
                                       KQQueue::global(), [&](const KQDistributedNotification& n) {
                                           std::lock_guard lock(mutex);
                                           pongs.push_back(n);
                                           heard.signal();
                                       });
    // Observes the test's own post, so that a copy sent back by the host would raise pings to 2.
    uint64_t ping = centre.addObserver("com.kq.test.dn-ping", std::nullopt, KQNotificationSuspensionBehavior::Coalesce,
                                       KQQueue::global(), [&](const KQDistributedNotification&) {
                                           std::lock_guard lock(mutex);
                                           ++pings;
                                           pinged.signal();
                                       });

    auto client = connect();
    ASSERT_GT(daemonPid(client), 0);  // the daemon runs and listens
    // The claimed object goes nowhere: the daemon hears the executable's name.
    centre.postNotificationName("com.kq.test.dn-ping", "someone-else", {{"value", int64_t(42)}});
    // Both waits happen before the lock is taken; waiting while holding the mutex would block the
    // observers that are to signal.
    ASSERT_TRUE(heard.waitFor(1));
    ASSERT_TRUE(pinged.waitFor(1));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(pongs.size(), 1u);
        EXPECT_EQ(pongs[0].object, "kqtestd");
        // The daemon's reply repeats the object it received. It must be this process's name, not
        // the "someone-else" given to the post.
        EXPECT_EQ(pongs[0].userInfo.get("heard").stringValue(), KQDistributedNotificationCenter::processName());
        EXPECT_EQ(pongs[0].userInfo.get("value").integerValue(), 42);
        EXPECT_EQ(pings, 1);  // our own post, delivered here once, not echoed back by the host
    }
    // The callbacks refer to locals of this test, so the observers are removed before those go out
    // of scope.
    centre.removeObserver(pong);
    centre.removeObserver(ping);
    client->cancel();
}

TEST_F(LaunchHostTest, ASystemWideObserverGetsAnotherProcesssPost) {
    startWithDaemon();
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    KQSignalCounter pongs;
    // Only its address matters: it is the key under which the centre files the observation and
    // later removes it.
    int observer = 0;
    auto& center = KQKelpraCenter::sharedCenter();
    ASSERT_TRUE(center.addObserver(&observer, "com.kq.test.pong", [&](const std::string&) { pongs.signal(); },
                                   KQQueue::global()));
    auto client = connect();
    ASSERT_GT(daemonPid(client), 0);  // the daemon runs and answers pings with a pong
    center.postNotification("com.kq.test.ping");
    EXPECT_TRUE(pongs.waitFor(1));
    center.removeEveryObserver(&observer);
    EXPECT_EQ(center.observationCount(&observer), 0u);
    client->cancel();
}

TEST_F(LaunchHostTest, MatchingNotificationLaunchesDaemonWithItsEvent) {
    // The nesting is stream, then event name, then what to match. The event name is what the
    // daemon gets to see.
    KQDictionary events{{KQLaunchMatchingStream,
                         KQDictionary{{"wake-event", KQDictionary{{"Notification", "com.kq.test.wake"}}}}}};
    startWithDaemon({{"LaunchEvents", events}});
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    KQSignalCounter seen;
    int token = KQKelpra::registerDispatch("com.kq.test.event-seen", KQQueue::global(), [&](int) { seen.signal(); });
    // No client has connected, so the posted notification alone must bring the daemon up.
    ASSERT_EQ(KQKelpra::post("com.kq.test.wake"), KQKelpraStatus::OK);
    // The daemon announces an event it has handled; reading its log before that could find the
    // file missing or empty.
    ASSERT_TRUE(seen.waitFor(1));
    std::ifstream log(root() + "/var/kqtestd/events.log");
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "wake-event");
    // A running daemon gets the next one directly.
    ASSERT_EQ(KQKelpra::post("com.kq.test.wake"), KQKelpraStatus::OK);
    // The counter adds up over the test, so the second event is awaited as a total of 2.
    EXPECT_TRUE(seen.waitFor(2));
    KQKelpra::cancel(token);
}

TEST_F(LaunchHostTest, MatchingDistributedNotificationLaunchesDaemonWithNameObjectAndUserInfo) {
    KQDictionary events{{KQLaunchDistributedMatchingStream,
                         KQDictionary{{"dn-event", KQDictionary{{"Notification", "com.kq.test.dn-wake"}}}}}};
    // The distributed stream is configured here, so only a distributed post of the name may start
    // the daemon.
    startWithDaemon({{"LaunchEvents", events}});
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    ASSERT_TRUE(KQLaunchHostClient::installDistributedNotificationTransport());
    KQSignalCounter seen;
    int token = KQKelpra::registerDispatch("com.kq.test.event-seen", KQQueue::global(), [&](int) { seen.signal(); });
    // The same name posted system-wide is not this stream's event.
    ASSERT_EQ(KQKelpra::post("com.kq.test.dn-wake"), KQKelpraStatus::OK);
    KQDistributedNotificationCenter::defaultCenter().postNotificationName("com.kq.test.dn-wake", "claimed",
                                                                          {{"value", "v1"}});
    ASSERT_TRUE(seen.waitFor(1));
    std::ifstream log(root() + "/var/kqtestd/events.log");
    std::string line;
    std::getline(log, line);
    // The line holds event name, notification name, object and value. The object is this process's
    // name in place of "claimed", and its being the first line shows that the system-wide post
    // before it left no event.
    EXPECT_EQ(line, "dn-event com.kq.test.dn-wake " + KQDistributedNotificationCenter::processName() + " v1");
    KQKelpra::cancel(token);
}

TEST_F(LaunchHostTest, LaunchEventsAddedAtRunTimeLaunchTheDaemonUntilRemoved) {
    startWithDaemon();
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    auto client = connect();
    pid_t pid = daemonPid(client);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(request(client, {{"op", "setLaunchEvent"}, {"event", "runtime-event"}, {"notification", "com.kq.test.runtime"}}));
    // A second event stays registered throughout, to show later that removing one leaves the other
    // alone.
    ASSERT_TRUE(request(client, {{"op", "setLaunchEvent"}, {"event", "other-event"}, {"notification", "com.kq.test.other"}}));
    client->cancel();
    ::kill(pid, SIGTERM);
    // With the daemon gone, only the host can still know the events that were added at run time.
    ASSERT_TRUE(waitForExit(pid));

    KQSignalCounter seen;
    int token = KQKelpra::registerDispatch("com.kq.test.event-seen", KQQueue::global(), [&](int) { seen.signal(); });
    ASSERT_EQ(KQKelpra::post("com.kq.test.runtime"), KQKelpraStatus::OK);  // starts it again
    ASSERT_TRUE(seen.waitFor(1));

    auto again = connect();
    // An empty notification name removes the event. The reply is awaited, so the removal is done
    // before the next post.
    ASSERT_TRUE(request(again, {{"op", "setLaunchEvent"}, {"event", "runtime-event"}, {"notification", ""}}));
    ASSERT_EQ(KQKelpra::post("com.kq.test.runtime"), KQKelpraStatus::OK);  // no longer matched
    // Posted after the removed one, this gives the test something to wait for: had the removed
    // event still matched, its line would stand before this one in the log.
    ASSERT_EQ(KQKelpra::post("com.kq.test.other"), KQKelpraStatus::OK);
    ASSERT_TRUE(seen.waitFor(2));
    std::ifstream log(root() + "/var/kqtestd/events.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    // Exactly two lines: the first start and the other event, with no second "runtime-event"
    // between them.
    EXPECT_EQ(lines, (std::vector<std::string>{"runtime-event", "other-event"}));
    KQKelpra::cancel(token);
    again->cancel();
}

TEST_F(LaunchHostTest, IdleDaemonExitsAndNextRequestStartsItAgain) {
    startWithDaemon({{"IdleExitSeconds", 0.5}});
    auto client = connect();
    pid_t pid = daemonPid(client);
    ASSERT_GT(pid, 0);
    // The client leaves first, so that the daemon has no connection from outside while its half
    // second runs.
    client->cancel();
    ASSERT_TRUE(waitForExit(pid));
    auto next = connect();
    pid_t restarted = daemonPid(next);
    EXPECT_GT(restarted, 0);
    // A different pid shows that the request started a new process and that the first one had
    // really ended.
    EXPECT_NE(restarted, pid);
    next->cancel();
}

TEST_F(LaunchHostTest, ADaemonHoldingItsOwnConnectionToAnotherServiceStillIdlesOut) {
    const std::string other = "com.kq.test.echo.other";
    // The same test program runs as a second job, told by its arguments to serve another name.
    installTestDaemon("com.kq.test.other", {{"ProgramArguments", KQArray{std::string("kqtestd"), std::string("--serve"), other}},
                                            {"Services", KQArray{other}}});
    // The daemons speak to each other as trusted clients.
    const std::string entitlements = root() + "/etc/entitlements/kqtestd.plist";
    // Entitlements are kept per executable, and both daemons run kqtestd, so one file covers them
    // when they act as clients.
    ASSERT_TRUE(KQPlist::write(KQDictionary{{kEchoEntitlement, true}}, entitlements, KQPlistFormat::XML));
    // Sets the mode outright, as a loose umask could leave the file writable by the group, and
    // such a file is refused.
    ASSERT_EQ(::chmod(entitlements.c_str(), 0644), 0);
    startWithDaemon({{"IdleExitSeconds", 0.5}});
    auto client = connect();
    pid_t pid = daemonPid(client);
    ASSERT_GT(pid, 0);
    // The daemon now holds an outgoing connection as a client. It must not count as use of the
    // daemon's own service, or the daemon would never idle out.
    auto held = request(client, {{"op", "holdConnection"}, {"service", other}});
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->getBool("ok"));
    client->cancel();
    EXPECT_TRUE(waitForExit(pid));
    // The other service must still answer after the daemon that held a connection to it has gone.
    auto second = connect(other);
    EXPECT_GT(daemonPid(second), 0);
    second->cancel();
}

TEST_F(LaunchHostTest, KilledDaemonFailsThePendingCallAndIsStartedAgain) {
    startWithDaemon();
    auto client = connect();
    pid_t pid = daemonPid(client);
    ASSERT_GT(pid, 0);
    KQSignalCounter ended;
    // Written by the reply handler on the global queue and read here, hence atomic.
    std::atomic<bool> gotError{false};
    // The daemon does not answer "hang", so the handler can run only when the connection reports
    // the daemon's end.
    client->sendWithReply(KQQIPCDictionary({{"op", "hang"}}), KQQueue::global(), [&](const KQQIPCPeerEvent& e) {
        gotError = e.isError();
        ended.signal();
    });
    // One line is served in order: once a later request is answered, the daemon holds the hang.
    ASSERT_EQ(daemonPid(client), pid);
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(ended.waitFor(1));
    EXPECT_TRUE(gotError);
    // The same client object is used again: losing the daemon fails the pending call but leaves
    // the connection usable, and the next request starts a new process.
    pid_t restarted = daemonPid(client);
    EXPECT_GT(restarted, 0);
    EXPECT_NE(restarted, pid);
    client->cancel();
}

TEST_F(LaunchHostTest, BrokerDropsBadFramesAndKeepsServing) {
    startWithDaemon();
    auto path = kq::detail::runSocketPath("notify.sock");
    ASSERT_TRUE(path);
    // Speaks to the socket directly, past the client class, because that class would not send a
    // malformed frame.
    int fd = kq::detail::socketConnectGreeted(*path);
    ASSERT_GE(fd, 0);
    const uint8_t oversized[] = {0x7f, 0xff, 0xff, 0xff, 0};
    // MSG_NOSIGNAL turns a peer that has already closed into an error result instead of a SIGPIPE
    // that would end the test program.
    ASSERT_EQ(::send(fd, oversized, sizeof oversized, MSG_NOSIGNAL), ssize_t(sizeof oversized));
    pollfd p{fd, POLLIN, 0};
    // Bounds the wait at 30 seconds, so a host that keeps the connection open fails the test here
    // instead of blocking recv.
    ASSERT_GT(::poll(&p, 1, 30000), 0);
    char byte;
    // 0 is an orderly close and a negative result a reset; either one means that the host dropped
    // the connection.
    EXPECT_LE(::recv(fd, &byte, 1, 0), 0);
    ::close(fd);
    auto status = KQLaunchHostClient::request({{"op", "status"}});
    ASSERT_TRUE(status);
    // A fresh request is answered and still lists the one installed job, so the bad frame cost
    // only its own connection.
    ASSERT_EQ(status->get("jobs").arrayValue().count(), 1u);
}

// A host that takes the connection but stops reading fails a request after the
// request's time-out instead of holding the caller for ever.
TEST_F(LaunchHostTest, ARequestToAHostThatStopsReadingFailsAfterItsTimeOut) {
    // No host is started in this test; the listener below takes its place at the path where
    // clients look for one.
    auto path = kq::detail::runSocketPath("notify.sock");
    ASSERT_TRUE(path);
    const int listener = kq::detail::socketListen(*path);  // never accepts, never reads
    ASSERT_GE(listener, 0);
    // Runs on another thread, so that the test can give up waiting even if the request itself
    // never returns.
    auto asked = std::async(std::launch::async, [] {
        // 4 MiB of padding is more than a socket buffer normally takes, so the request gets stuck
        // while sending, not just while waiting for its answer.
        return KQLaunchHostClient::request({{"op", "status"}, {"padding", KQData(4 << 20, 1)}},
                                           std::chrono::milliseconds(300));
    });
    // The result is noted before the listener closes, since closing also frees a stuck request.
    // The order matters for the assertion too: a future from std::async waits for its task when
    // destroyed, so leaving early with the request still stuck would hang.
    const bool returned = asked.wait_for(kPatience) == std::future_status::ready;
    ::close(listener);  // lets a request that is still blocked return
    ASSERT_TRUE(returned) << "the request is still blocked";
    EXPECT_FALSE(asked.get());
}

// With descriptors exhausted the host sheds what it cannot check (the
// sanitizer build aborted on the first dropped peer identity), and serves
// again once they are free.
TEST_F(LaunchHostTest, OutOfDescriptorsTheHostShedsConnectionsAndAnswersOnceTheyAreFree) {
    installTestDaemon("com.kq.test.daemon");
    // Kept so that the test can take back its own limit after each host start.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    for (const rlim_t descriptors : {rlim_t(64), rlim_t(200)}) {
        SCOPED_TRACE(descriptors);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard one stays, which lets an unprivileged process
        // raise the soft limit again.
        small.rlim_cur = descriptors;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &small), 0);
        startHost();  // inherits the small limit
        // Restored at once: the test itself is about to open more descriptors than the small limit
        // allows.
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        auto path = kq::detail::runSocketPath("notify.sock");
        ASSERT_TRUE(path);
        std::vector<int> held;
        // 20 more than the host's whole limit, 84 or 220 attempts, so it cannot hold them all
        // whatever it has open already.
        for (rlim_t i = 0; i < descriptors + 20; ++i) {
            // Connects without waiting for the greeting, as a connection the host sheds may never
            // get one.
            int fd = kq::detail::socketConnect(*path);
            if (fd >= 0) held.push_back(fd);
        }
        // Every connection is either taken (and greeted) or shed; a hello on each finds out which.
        size_t answered = 0;
        for (int fd : held) {
            KQDictionary hello{{"op", "status"}, {"rid", int64_t(1)}};
            KQDictionary reply;
            // The steps run in order and stop at the first failure, so a shed connection counts as
            // unanswered whether it breaks at the greeting, the write or the read.
            if (kq::detail::socketAwaitGreeting(fd) && kq::detail::socketWriteDictionary(fd, hello) &&
                kq::detail::socketReadDictionary(fd, reply) == kq::detail::SocketReadStatus::Frame)
                ++answered;
        }
        EXPECT_GT(answered, 0u);
        // Some must be answered and some not: if all were, the limit was never reached and the
        // round proved nothing.
        EXPECT_LT(answered, held.size());
        for (int fd : held) ::close(fd);
        // The host frees its descriptors as it reads the hang-ups; until then it may still shed.
        std::optional<KQDictionary> status;
        // Single requests may still fail while the host catches up, so they are repeated until one
        // succeeds or the deadline passes.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!status && std::chrono::steady_clock::now() < deadline)
            status = KQLaunchHostClient::request({{"op", "status"}});
        // With WNOHANG, 0 means that the child exists and has not changed state; its pid would
        // mean that it had ended.
        EXPECT_EQ(::waitpid(hostPid(), nullptr, WNOHANG), 0) << "the host died";
        ASSERT_TRUE(status);
        EXPECT_EQ(status->get("jobs").arrayValue().count(), 1u);
        // The next round needs a new host, as the limit is inherited only when the process starts.
        stopHost();
    }
}

TEST_F(LaunchHostTest, ShutdownStopsItsDaemonsAndRemovesItsSockets) {
    startWithDaemon();
    auto client = connect();
    pid_t pid = daemonPid(client);
    ASSERT_GT(pid, 0);
    // The client is still connected, so the shutdown has to work with a connection open.
    stopHost();
    EXPECT_TRUE(waitForExit(pid));
    EXPECT_FALSE(std::filesystem::exists(root() + "/run/notify.sock"));
    EXPECT_FALSE(std::filesystem::exists(root() + "/run/qipc/" + kEchoService));
    // Nothing was made outside the root's run folder but logs.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
        // Searches the whole root, so a socket at an unexpected path is found as well as the two
        // named above.
        if (entry.is_socket()) ADD_FAILURE() << "socket left behind: " << entry.path();
    }
    client->cancel();
}

}  // namespace

namespace {

// Covers starts the host makes on its own: by path, at load, and through activities. The daemon
// announces its start and its events by notification, and the counters here collect them.
class LaunchHostJobTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        // The base goes first, as the grant writes into the environment that it sets up.
        KQIntegrationTest::SetUp();
        grantEntitlements({{kEchoEntitlement, true}});
    }
    // Registers for the daemon's announcements once the host runs.
    void listen() {
        // The backend talks to the host, so calling this before startHost would find nobody to
        // register with.
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
        tokens.push_back(KQKelpra::registerDispatch("com.kq.test.started", KQQueue::global(), [this](int) { started.signal(); }));
        tokens.push_back(KQKelpra::registerDispatch("com.kq.test.event-seen", KQQueue::global(), [this](int) { seen.signal(); }));
    }
    void TearDown() override {
        // The callbacks capture this fixture, so they are cancelled before the base takes the rest
        // down.
        for (int t : tokens) KQKelpra::cancel(t);
        KQIntegrationTest::TearDown();
    }
    pid_t runningPid() {
        auto status = KQLaunchHostClient::request({{"op", "status"}});
        // Looks at the first job only, which is enough where a test installs a single daemon. It
        // answers 0 when the host gives no status.
        return status ? pid_t(status->get("jobs").arrayValue()[0].dictionaryValue().get("pid").integerValue()) : 0;
    }
    // A daemon that exits when idle registers a one-shot activity `delay` seconds ahead and is gone
    // again; `ran` counts the runs. Answers the first process's pid (0 when that failed).
    pid_t daemonLeavingAnActivity(double delay) {
        installTestDaemon("com.kq.test.daemon", {{"IdleExitSeconds", 0.3}});
        startHost();
        listen();
        // Registered before the activity exists, so that even a very short delay cannot run
        // unnoticed.
        tokens.push_back(KQKelpra::registerDispatch("com.kq.test.activity-ran", KQQueue::global(), [this](int) { ran.signal(); }));
        auto client = connect();
        const pid_t first = daemonPid(client);
        if (first <= 0 || !request(client, {{"op", "registerActivity"}, {"delay", delay}})) return 0;
        // Ends the connection and drops the last use of it here, so that the daemon's 0.3 idle
        // seconds can pass.
        client->cancel();
        client.reset();
        return waitForExit(first) ? first : 0;
    }

    KQSignalCounter started;
    KQSignalCounter seen;
    KQSignalCounter ran;
    std::vector<int> tokens;
};

TEST_F(LaunchHostJobTest, KeepAlivePathStartsTheDaemonAndDisableStopsIt) {
    installTestDaemon("com.kq.test.daemon",
                      {{"KeepAlive", KQDictionary{{"PathState", KQDictionary{{"/var/keepalive", true}}}}}});
    startHost();
    listen();
    std::filesystem::create_directories(root() + "/var");
    // The path is taken relative to the root. The file appears only after listen(), so the
    // announcement of the start it causes is not missed.
    std::ofstream(root() + "/var/keepalive") << "1";
    ASSERT_TRUE(started.waitFor(1));
    pid_t pid = runningPid();
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(KQLaunchHostClient::setJobEnabled("com.kq.test.daemon", false));
    ASSERT_TRUE(waitForExit(pid));
    // Disabled: its service is gone, so a client fails at once, and the path starts nothing.
    int64_t code = 0;
    // Uses a new connection, because one from before the job was disabled would not show that the
    // service name is gone.
    EXPECT_FALSE(request(connect(), {{"op", "pid"}}, &code));
    EXPECT_NE(code, 0);
    // The file is still there, so its condition holds and only the disabled state keeps the daemon
    // down.
    EXPECT_EQ(runningPid(), 0);

    // Enabling looks at the condition again: the file was never removed, so the daemon starts
    // without a new trigger, the second start in all.
    ASSERT_TRUE(KQLaunchHostClient::setJobEnabled("com.kq.test.daemon", true));
    EXPECT_TRUE(started.waitFor(2));
    // A label the host does not know is refused rather than remembered for later.
    EXPECT_FALSE(KQLaunchHostClient::setJobEnabled("com.kq.test.unknown", true));
}

TEST_F(LaunchHostJobTest, RunAtLoadStartsTheDaemonAndKeepAliveStartsItAgainAfterItEnds) {
    installTestDaemon("com.kq.test.daemon", {{"RunAtLoad", true}, {"KeepAlive", true}});
    startHost();
    // Started before anything could listen for its announcement: the host's status tells.
    // Looks with pauses between, as a busy loop of status requests would keep the host from the
    // restart it is waited on for.
    auto runningOtherThan = [&](pid_t old) {
        pid_t pid = 0;
        // The assignment inside the condition keeps the pid that passed the test, so the one
        // returned is the one checked. Running out of time gives 0.
        return kqPollUntil([&] { return (pid = jobPid("com.kq.test.daemon")) > 0 && pid != old; }) ? pid : pid_t(0);
    };
    const pid_t first = runningOtherThan(0);
    ASSERT_GT(first, 0);
    ASSERT_EQ(::kill(first, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(first));
    // KeepAlive is plainly true here, so even an end by SIGTERM leads to a restart, seen as a
    // different pid.
    EXPECT_GT(runningOtherThan(first), 0);
}

TEST_F(LaunchHostJobTest, DueActivityLaunchesItsDaemon) {
    installTestDaemon("com.kq.test.daemon",
                      {{"Activities", KQDictionary{{"com.kq.test.refresh", KQDictionary{{"Interval", 0.3}}}}}});
    startHost();
    listen();
    ASSERT_TRUE(seen.waitFor(1));
    std::ifstream log(root() + "/var/kqtestd/events.log");
    std::string line;
    std::getline(log, line);
    // Activities reach the daemon as launch events, with "activity:" put before the activity's own
    // name.
    EXPECT_EQ(line, "activity:com.kq.test.refresh");
}

TEST_F(LaunchHostJobTest, ActivityRegisteredAtRunTimeRelaunchesTheIdleDaemon) {
    // Long enough for the first process to be gone before it falls due.
    const pid_t first = daemonLeavingAnActivity(4.0);
    ASSERT_GT(first, 0);
    const std::string stored = root() + "/run/activities/com.kq.test.daemon.plist";
    // The daemon has exited by now, so the file shows that the host keeps the activity by itself,
    // under the daemon's label.
    EXPECT_TRUE(std::filesystem::exists(stored));

    ASSERT_TRUE(ran.waitFor(1));
    std::ifstream log(root() + "/var/kqtestd/activity.log");
    std::string word;
    pid_t runner = 0;
    // The daemon logs a word and the pid of the process that ran the activity.
    log >> word >> runner;
    EXPECT_EQ(word, "ran");
    EXPECT_GT(runner, 0);
    // The first process only registered the activity; a later one, started by the host, must have
    // run it.
    EXPECT_NE(runner, first);
    // A one-shot activity is gone from the host once delivered.
    EXPECT_FALSE(std::filesystem::exists(stored));
}

// A daemon that ends on purpose right after registering an activity: the host has it all the same.
TEST_F(LaunchHostJobTest, ADaemonEndingRightAfterItRegistersAnActivityLeavesItWithTheHost) {
    installTestDaemon("com.kq.test.daemon");
    startHost();
    auto client = connect();
    const pid_t pid = daemonPid(client);
    ASSERT_GT(pid, 0);
    // The result is ignored, since the daemon may be gone before its reply gets out. A day's delay
    // keeps the activity from falling due, and so leaving the store, during the test.
    request(client, {{"op", "registerActivityAndExit"}, {"delay", 86400.0}});
    ASSERT_TRUE(waitForExit(pid));
    // Read only after the process has ended, so what is found cannot depend on the daemon still
    // being there to repeat it.
    const std::string stored = readRootFile("/run/activities/com.kq.test.daemon.plist");
    EXPECT_NE(stored.find("com.kq.test.later"), std::string::npos) << "the host lost the last registration";
}

TEST_F(LaunchHostJobTest, MovingTheActivityClockAheadRunsADayAwayActivityNow) {
    ASSERT_GT(daemonLeavingAnActivity(86400.0), 0);

    // Takes a KQValue so that a wrong type can be sent too. No answer from the host counts as a
    // refusal.
    auto advance = [](KQValue seconds) {
        auto answer = KQLaunchHostClient::request({{"op", "advance-activities"}, {"seconds", seconds}});
        return answer && answer->get("ok").boolValue();
    };
    // The clock moves only ahead, and only by a number: a negative step and a numeric string are
    // both turned down.
    EXPECT_FALSE(advance(-86400.0));
    EXPECT_FALSE(advance("86400"));
    // The steps add up: after 86300 the day-long delay has 100 seconds left, and the next step
    // covers them. The second is an integer, so both number types are accepted.
    ASSERT_TRUE(advance(86300.0));
    ASSERT_TRUE(advance(int64_t(100)));
    ASSERT_TRUE(ran.waitFor(1));
    EXPECT_TRUE(waitForRootFileContaining("/var/log/kqhostd.log", "activity clock moved ahead 86300 s"));
}

}  // namespace
