// kqhostd and watchsim under hostile clients: each is dropped at once and
// everyone else keeps being answered.

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "platform/ipc/KQSocketFrames.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/testing/KQHostileInputs.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

using Clock = std::chrono::steady_clock;

class HostileClientTest : public KQIntegrationTest {
protected:
    static int connectTo(const char* name) {
        auto path = kq::detail::runSocketPath(name);
        return path ? kq::detail::socketConnect(*path) : -1;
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

}  // namespace
