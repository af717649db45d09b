// kqhostd, watchsim and the connection services under hostile clients: each
// is dropped at once and everyone else keeps being answered.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/ipc/KQQIPCFrame.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQHostileInputs.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

using Clock = std::chrono::steady_clock;

class HostileClientTest : public KQIntegrationTest {
protected:
    // A connection that waited for the greeting where the server takes the caller's identity
    // (everywhere but the simulator's control socket), so what it sends next is read.
    static int connectTo(const char* name) {
        auto path = kq::detail::runSocketPath(name);
        if (!path) return -1;
        return std::string(name) == "watchsim.sock" ? kq::detail::socketConnect(*path)
                                                    : kq::detail::socketConnectGreeted(*path);
    }

    // True when the server hangs up on `fd` (whatever it still had to say is read and dropped).
    static bool hungUp(int fd) {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, int(std::chrono::milliseconds(kPatience).count())) <= 0) return false;
            char bytes[65536];
            ssize_t n = ::recv(fd, bytes, sizeof bytes, 0);
            if (n <= 0) return true;
        }
    }

    // True when the server closes `fd`, which reads nothing meanwhile.
    static bool closedWithoutReading(int fd) {
        pollfd p{fd, 0, 0};
        return ::poll(&p, 1, int(std::chrono::milliseconds(kPatience).count())) > 0 && (p.revents & POLLHUP);
    }

    // True once every thread of `pid` is held by a stop signal. kill() returns as soon as the stop
    // is queued to one thread; the others run on until that thread is scheduled and passes it on,
    // which on a loaded machine is long enough for an accept loop to take a new connection.
    static bool everyThreadStopped(pid_t pid) {
        std::error_code error;
        bool any = false;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            std::ifstream in(task.path() / "stat");
            const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The state follows the command name, which may hold ')' itself.
            const size_t end = stat.rfind(')');
            if (end == std::string::npos || end + 2 >= stat.size()) return false;
            const char state = stat[end + 2];
            if (state != 'T' && state != 't') return false;
            any = true;
        }
        return any && !error;
    }

    // A stopped process continues however the scope ends, so a failed check leaves none for the
    // tear-down to wait on.
    struct ContinuedOnExit {
        pid_t pid;
        ~ContinuedOnExit() { ::kill(pid, SIGCONT); }
    };

    static bool sendAll(int fd, const KQData& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }

    static KQData framed(const KQData& body) {
        KQData out;
        kq::hostile::putBigEndian(out, body.size(), 4);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    // `count` requests in one stream, as a client that never reads its answers sends them.
    static KQData requests(const KQDictionary& request, int count) {
        KQData one = framed(*kq::detail::encodeSocketDictionary(request));
        KQData all;
        for (int i = 0; i < count; ++i) all.insert(all.end(), one.begin(), one.end());
        return all;
    }
};

// 100,000 nested arrays in one frame overflowed the stack of both servers.
TEST_F(HostileClientTest, DeeplyNestedFramesDropOnlyTheirSender) {
    startHost();
    startSimulator();
    const KQData bomb = framed(kq::hostile::nestedBinaryArrays(100000));
    for (const char* socket : {"notify.sock", "devicelink.sock", "watchsim.sock"}) {
        SCOPED_TRACE(socket);
        int fd = connectTo(socket);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, bomb));
        EXPECT_TRUE(hungUp(fd));
        ::close(fd);
    }
    EXPECT_TRUE(KQLaunchHostClient::request({{"op", "status"}}));
    EXPECT_TRUE(simulator({{"op", "status"}}));
}

// Thousands of requests whose answers are never read: the servers once spent
// a 2 s send time-out on every answer, answering nobody else meanwhile.
TEST_F(HostileClientTest, AClientThatNeverReadsHoldsNobodyUp) {
    startHost();
    startSimulator();
    const struct {
        const char* socket;
        KQDictionary request;
    } cases[] = {
        {"notify.sock", {{"op", "status"}, {"rid", int64_t(1)}}},
        {"watchsim.sock", {{"op", "status"}, {"rid", int64_t(1)}}},
    };
    std::vector<int> stalled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.socket);
        int fd = connectTo(c.socket);
        ASSERT_GE(fd, 0);
        stalled.push_back(fd);
        ASSERT_TRUE(sendAll(fd, requests(c.request, 3000)));
        const auto start = Clock::now();
        auto answer = std::string(c.socket) == "notify.sock" ? KQLaunchHostClient::request({{"op", "status"}})
                                                             : simulator({{"op", "status"}});
        EXPECT_TRUE(answer);
        // Held up behind it, the answer came only after hundreds of 2 s send time-outs.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10)) << "held up behind the stalled client";
    }
    // Dropped once they took nothing for the send time-out.
    for (int fd : stalled) {
        EXPECT_TRUE(closedWithoutReading(fd));
        ::close(fd);
    }
    EXPECT_TRUE(KQLaunchHostClient::request({{"op", "status"}}));
    EXPECT_TRUE(simulator({{"op", "status"}}));
}

// A process connects and forks; the child speaks on the parent's link. Its
// requests are refused: the host serves only the process that connected.
TEST_F(HostileClientTest, TheHostServesOnlyTheProcessThatConnected) {
    startHost();
    const KQData hello = framed(*kq::detail::encodeSocketDictionary({{"op", "hello"}, {"rid", int64_t(7)}}));
    int own = connectTo("notify.sock");
    ASSERT_GE(own, 0);
    ASSERT_TRUE(sendAll(own, hello));
    KQDictionary answer;
    EXPECT_EQ(kq::detail::socketReadDictionary(own, answer), kq::detail::SocketReadStatus::Frame);
    EXPECT_EQ(answer.get("rid").integerValue(), 7);

    int shared = connectTo("notify.sock");
    ASSERT_GE(shared, 0);
    pid_t child = ::fork();
    if (child == 0) _exit(sendAll(shared, hello) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(hungUp(shared));  // no answer, only the hang-up
    ::close(shared);
    ::close(own);
    EXPECT_TRUE(KQLaunchHostClient::request({{"op", "status"}}));
}

// A process connects and sends its request, forks a child that keeps the
// socket, and execs a program that holds the entitlements before the server
// accepts (the server is stopped meanwhile). Served by the identity taken at
// accept, the child read the answers meant for that program; the server
// refuses the connection instead, in every try, and serves everyone else.
TEST_F(HostileClientTest, AConnectionWhoseProcessExecsBeforeItIsAcceptedIsRefused) {
    constexpr const char kServicesEntitlement[] = "com.orvane.private.devicelink.services";
    constexpr const char kCalls[] = "com.kq.test.calls";
    constexpr const char kRunning[] = "com.kq.test.echo.running";
    // The gated echo service starts its daemon for an entitled caller only; the other one's daemon runs.
    installTestDaemon("com.kq.test.daemon", {{"ServiceEntitlements", KQDictionary{{kEchoService, kEchoEntitlement}}}});
    installTestDaemon("com.kq.test.running", {{"ProgramArguments", KQArray{std::string("kqtestd"), std::string("--serve"), std::string(kRunning)}},
                                              {"Services", KQArray{kRunning}}, {"RunAtLoad", true}});
    // What the exec'd program may do, by its file name.
    const std::string sleeper = std::filesystem::canonical("/bin/sleep").string();
    const std::string registered = root() + "/etc/entitlements/" + std::filesystem::path(sleeper).filename().string() + ".plist";
    ASSERT_TRUE(KQPlist::write(KQDictionary{{kServicesEntitlement, KQArray{kCalls}}, {kEchoEntitlement, true}}, registered,
                               KQPlistFormat::XML));
    ASSERT_EQ(::chmod(registered.c_str(), 0644), 0);
    startHost();
    startSimulator();
    ASSERT_TRUE(kqPollUntil([] { return jobPid("com.kq.test.running") > 0; }));

    const KQData call = *kq::detail::qipcEncodeFrame(
        {{"t", "msg"}, {"body", *KQKeyedArchiver::archivedDataWithRootObject(KQValue(KQDictionary{{"op", "pid"}}))},
         {"rid", int64_t(1)}, {"re", int64_t(0)}});
    const struct {
        const char* what;
        std::string path;
        KQData request;
        std::function<pid_t()> server;
    } cases[] = {
        {"the watch simulator", *kq::detail::runSocketPath("devicelink.sock"),
         framed(*kq::detail::encodeSocketDictionary({{"op", "hello"}, {"services", KQArray{kCalls}}})),
         [this] { return simulatorPid(); }},
        {"the launch host's broker", *kq::detail::runSocketPath("notify.sock"),
         framed(*kq::detail::encodeSocketDictionary({{"op", "hello"}, {"rid", int64_t(1)}})), [this] { return hostPid(); }},
        {"a service the launch host starts for entitled callers", *kq::detail::qipcSocketPath(kEchoService), framed(call),
         [this] { return hostPid(); }},
        {"a running daemon's service", *kq::detail::qipcSocketPath(kRunning), framed(call),
         [] { return jobPid("com.kq.test.running"); }},
    };
    for (const auto& c : cases) {
        for (int attempt = 1; attempt <= 5; ++attempt) {
            SCOPED_TRACE(std::string(c.what) + ", try " + std::to_string(attempt));
            const pid_t server = c.server();
            ASSERT_GT(server, 0);
            int verdict[2];
            ASSERT_EQ(::pipe2(verdict, O_CLOEXEC), 0);
            ASSERT_EQ(::kill(server, SIGSTOP), 0);
            const ContinuedOnExit resume{server};
            ASSERT_TRUE(kqPollUntil([&] { return everyThreadStopped(server); })) << "the server never stopped";
            const pid_t connecting = ::fork();
            if (connecting == 0) {
                // Connected while the server cannot accept: the request waits in the socket.
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path, c.path.c_str(), c.path.size() + 1);
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                    !sendAll(fd, c.request))
                    ::_exit(2);
                if (::fork() == 0) {
                    // The child that keeps the socket: 'S' when the server takes the connection (its
                    // greeting or an answer comes), 'R' when it hangs up.
                    pollfd p{fd, POLLIN, 0};
                    char byte = 'T';
                    if (::poll(&p, 1, int(std::chrono::milliseconds(kPatience).count())) > 0)
                        byte = ::recv(fd, &byte, 1, 0) > 0 ? 'S' : 'R';
                    [[maybe_unused]] ssize_t n = ::write(verdict[1], &byte, 1);
                    ::_exit(0);
                }
                ::execl(sleeper.c_str(), "sleep", "60", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::close(verdict[1]);
            ASSERT_GT(connecting, 0);
            // The exec is done before the server looks at the connection.
            const std::string exe = "/proc/" + std::to_string(connecting) + "/exe";
            EXPECT_TRUE(kqPollUntil([&] {
                std::error_code error;
                return std::filesystem::read_symlink(exe, error) == sleeper;
            }));
            ASSERT_EQ(::kill(server, SIGCONT), 0);
            char byte = 0;
            pollfd p{verdict[0], POLLIN, 0};
            ASSERT_GT(::poll(&p, 1, int(std::chrono::milliseconds(kPatience * 2).count())), 0);
            ASSERT_EQ(::read(verdict[0], &byte, 1), 1);
            EXPECT_EQ(byte, 'R') << (byte == 'S' ? "taken as the program it execed" : "no answer and no hang-up");
            ::close(verdict[0]);
            ::kill(connecting, SIGKILL);
            ::waitpid(connecting, nullptr, 0);
        }
    }
    // Everyone else is still served.
    EXPECT_TRUE(KQLaunchHostClient::request({{"op", "status"}}));
    EXPECT_TRUE(simulator({{"op", "status"}}));
    grantEntitlements({{kEchoEntitlement, true}});
    auto running = connect(kRunning);
    EXPECT_GT(daemonPid(running), 0);
    running->cancel();
    EXPECT_EQ(jobPid("com.kq.test.daemon"), 0) << "started for a caller that was not entitled when it connected";
}

}  // namespace
