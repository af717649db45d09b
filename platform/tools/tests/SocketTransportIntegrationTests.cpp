// The socket transport inside one process: this binary serves and connects
// over real Unix sockets, so what the server sees comes from the kernel.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

// Serves one service name over a real listener and talks to it from the same process. The
// listener's handler records each new peer's identity and keeps its connection; the connection's
// handler answers a message by returning its "say" text under "echo". The tests compare the
// recorded identity with this process, write malformed bytes through raw sockets beside a working
// client, and check where socket paths may lie. `mutex` guards both vectors, which the handler
// fills and the tests and teardown use.
class SocketTransportTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        listener = KQQIPCPeerListener::initWithServiceName("com.kq.test.local");
        listener->setEventHandler([this](const KQQIPCPeerEvent& event) {
            if (event.type != KQQIPCPeerEvent::Type::Connection) return;
            auto connection = event.connection;
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back(connection->peerIdentity());
                connections.push_back(connection);
            }
            // A strong capture would let the connection's own handler keep it alive in a cycle.
            std::weak_ptr<KQQIPCPeerConnection> weak = connection;
            connection->setEventHandler([weak](const KQQIPCPeerEvent& e) {
                auto c = weak.lock();
                if (!c || !e.isMessage()) return;
                if (auto reply = c->replyTo(e.message)) {
                    reply->setString("echo", e.message.getString("say"));
                    c->send(*reply);
                }
            });
            connection->resume();
        });
        listener->resume();
    }

    void TearDown() override {
        // The listener stops first, so new clients don't refill the list while it is being
        // emptied.
        listener->cancel();
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& c : connections) c->cancel();
            connections.clear();
        }
        KQIntegrationTest::TearDown();
    }

    std::mutex mutex;
    std::vector<KQPeerIdentity> seen;
    std::vector<std::shared_ptr<KQQIPCPeerConnection>> connections;
    std::shared_ptr<KQQIPCPeerListener> listener;
};

// True when the server hangs up on `fd` within the time-out.
bool peerHangsUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(std::chrono::milliseconds(kPatience).count())) <= 0) return false;
    char byte;
    // Zero is an orderly close and -1 a reset; a server that sends data instead yields 1, which is
    // no hang-up.
    return ::recv(fd, &byte, 1, 0) <= 0;
}

TEST_F(SocketTransportTest, ServerSeesKernelIdentityAndTrustedEntitlements) {
    // Granted before connecting, because the identity is recorded once, when the connection
    // arrives.
    grantEntitlements({{"com.kq.test.flag", true}});
    auto client = connect("com.kq.test.local");
    auto reply = request(client, {{"say", "hello"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->getString("echo"), "hello");
    std::lock_guard<std::mutex> lock(mutex);
    // No wait is needed: the handler records the identity before resuming the connection, so a
    // reply implies the entry exists.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pid, ::getpid());
    EXPECT_EQ(seen[0].uid, ::getuid());
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    EXPECT_EQ(seen[0].executablePath, std::string(exe, size_t(n)));
    EXPECT_TRUE(seen[0].hasBooleanEntitlement("com.kq.test.flag"));
    client->cancel();
}

TEST_F(SocketTransportTest, BadFramesDropOnlyTheirLink) {
    auto path = kq::detail::qipcSocketPath("com.kq.test.local");
    ASSERT_TRUE(path);
    // Each case starts with a four-byte big-endian length. 0xfffffff0 announces 4,294,967,280
    // bytes but three follow; the length 3 matches "abc" exactly, so only its content can be
    // refused.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"oversized length", {0xff, 0xff, 0xff, 0xf0, 1, 2, 3}},
        {"not a property list", {0, 0, 0, 3, 'a', 'b', 'c'}},
        {"a list that is no frame", [] {
             auto data = *kq::detail::encodeSocketDictionary({{"t", 42}});
             // One byte carries the whole size, which holds only while the encoded dictionary
             // stays under 256 bytes.
             std::vector<uint8_t> bytes{0, 0, 0, uint8_t(data.size())};
             bytes.insert(bytes.end(), data.begin(), data.end());
             return bytes;
         }()},
    };
    auto healthy = connect("com.kq.test.local");
    ASSERT_TRUE(request(healthy, {{"say", "before"}}));
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        int fd = kq::detail::socketConnectGreeted(*path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        EXPECT_TRUE(peerHangsUp(fd));
        ::close(fd);
        // Echoing the case's name ties the reply to this round, not an earlier one.
        auto reply = request(healthy, {{"say", name}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->getString("echo"), name);
    }
    healthy->cancel();
}

TEST_F(SocketTransportTest, SocketsStayInsideTheRootsPrivateRunFolder) {
    auto path = kq::detail::qipcSocketPath("com.kq.test.local");
    ASSERT_TRUE(path);
    // Searching backwards from position 0 can match only there, making this a prefix test.
    EXPECT_EQ(path->rfind(root() + "/run/qipc/", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat((root() + "/run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* name : {"../escape", "a/b", "..", ""}) EXPECT_FALSE(kq::detail::qipcSocketPath(name)) << name;
    // Far longer than a Unix socket address can hold.
    EXPECT_FALSE(kq::detail::qipcSocketPath(std::string(200, 'x')));
    // A service nobody serves fails at once instead of hanging.
    int64_t code = 0;
    EXPECT_FALSE(request(connect("com.kq.test.nobody"), {{"say", "x"}}, &code));
    EXPECT_NE(code, 0);
}

}  // namespace
