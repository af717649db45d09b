// The socket layer under hostile peers: memory that follows the bytes, sends
// that never block, bytes bound to the process that connected, and accept
// when descriptors run out.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ipc/KQQIPCFrame.h"
#include "platform/ipc/KQQIPCReadingLink.h"
#include "platform/ipc/KQQIPCSocketTransport.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using namespace kq::detail;

// The announced length of a large frame, and the first 16 bytes of it.
const KQData kAnnouncedEightMiB = [] {
    KQData d{0x00, 0x80, 0x00, 0x00};
    d.insert(d.end(), 16, 0xab);
    return d;
}();

TEST(SocketMemoryTest, BuffersHoldWhatArrivedAndShareOneBudget) {
    const size_t before = socketBytesInFlight();
    {
        std::vector<std::unique_ptr<SocketFrameBuffer>> peers;
        for (int i = 0; i < 200; ++i) {
            peers.push_back(std::make_unique<SocketFrameBuffer>());
            ASSERT_TRUE(peers.back()->append(kAnnouncedEightMiB.data(), kAnnouncedEightMiB.size()));
            bool oversized = false;
            EXPECT_FALSE(peers.back()->next(oversized));
        }
        EXPECT_EQ(socketBytesInFlight() - before, 200 * kAnnouncedEightMiB.size());
        // A budget of 1 MiB: the peer that would pass it is refused, the others keep theirs.
        setSocketBytesInFlightLimit(before + (1 << 20));
        KQData chunk(256 << 10, 0xcd);
        int refused = 0;
        for (auto& peer : peers)
            if (!peer->append(chunk.data(), chunk.size())) ++refused;
        EXPECT_EQ(refused, 200 - 3);
        EXPECT_LE(socketBytesInFlight() - before, size_t(1) << 20);
        setSocketBytesInFlightLimit(size_t(64) << 20);
    }
    EXPECT_EQ(socketBytesInFlight(), before);
}

TEST(SocketMemoryTest, ABlockingReadGrowsWithTheBytesThatCame) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(::send(pair[1], kAnnouncedEightMiB.data(), kAnnouncedEightMiB.size(), 0), ssize_t(20));
    ::shutdown(pair[1], SHUT_WR);
    KQData frame;
    EXPECT_EQ(socketReadFrame(pair[0], frame), SocketReadStatus::Failed);
    EXPECT_LT(frame.capacity(), size_t(1) << 20);
    ::close(pair[0]);
    ::close(pair[1]);
}

class SocketLinkTest : public KQTestEnvironment {
protected:
    struct Acceptor : QIPCAcceptor {
        std::promise<std::shared_ptr<QIPCLink>> link;
        void acceptLink(std::shared_ptr<QIPCLink> l) override { link.set_value(std::move(l)); }
    };

    // A raw client socket connected to `service`, and the link the service accepted for it.
    void connectRaw(const char* service, int& client, std::shared_ptr<QIPCLink>& link) {
        acceptor_ = std::make_shared<Acceptor>();
        auto accepted = acceptor_->link.get_future();
        ASSERT_TRUE(socketTransport().listen(service, acceptor_, KQPeerIdentity{}));
        service_ = service;
        auto path = qipcSocketPath(service);
        ASSERT_TRUE(path);
        client = socketConnectGreeted(*path);
        ASSERT_GE(client, 0);
        ASSERT_EQ(accepted.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        link = accepted.get();
    }

    void TearDown() override {
        if (acceptor_) socketTransport().stopListening(service_, acceptor_.get());
        KQTestEnvironment::TearDown();
    }

private:
    std::shared_ptr<Acceptor> acceptor_;
    std::string service_;
};

// A peer that never reads: the sender never blocks, and the peer whose queue
// fills is dropped.
TEST_F(SocketLinkTest, SendsToAPeerThatNeverReadsNeverBlock) {
    int client = -1;
    std::shared_ptr<QIPCLink> link;
    ASSERT_NO_FATAL_FAILURE(connectRaw("com.kq.test.stall", client, link));
    const KQData big(kSocketFrameMaxBytes, 0x5a);
    auto sending = std::async(std::launch::async, [&] {
        int sent = 0;
        while (sent < 10 && link->sendFrame(big)) ++sent;
        return sent;
    });
    bool returned = sending.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ::shutdown(client, SHUT_RDWR);  // frees a sender stuck in the kernel
    EXPECT_TRUE(returned) << "a send blocked on a peer that does not read";
    EXPECT_LT(sending.get(), 10);
    EXPECT_FALSE(link->sendFrame(big));
    ::close(client);
}

// What the socket cannot take at once goes out later, in order, while the sender
// goes on; a close waits behind it.
TEST_F(SocketLinkTest, ABacklogGoesOutInOrderOnceThePeerReadsAndACloseWaitsForIt) {
    int client = -1;
    std::shared_ptr<QIPCLink> link;
    ASSERT_NO_FATAL_FAILURE(connectRaw("com.kq.test.backlog", client, link));
    timeval limit{30, 0};  // a frame that never comes fails the read instead of hanging it
    ASSERT_EQ(::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
    // Far more than a socket holds: most of it waits in the outbox.
    for (int i = 0; i < 24; ++i) ASSERT_TRUE(link->sendFrame(KQData(256 << 10, uint8_t(i))));
    link->close();
    for (int i = 0; i < 24; ++i) {
        KQData frame;
        ASSERT_EQ(socketReadFrame(client, frame), SocketReadStatus::Frame) << i;
        ASSERT_EQ(frame, KQData(256 << 10, uint8_t(i))) << i;
    }
    KQData end;
    ASSERT_EQ(socketReadFrame(client, end), SocketReadStatus::Frame);
    EXPECT_TRUE(end.empty());  // closed on purpose
    EXPECT_EQ(socketReadFrame(client, end), SocketReadStatus::Closed);
    ::close(client);
}

// A caller waiting for a reply reads it on its own thread; an end it reads is still
// reported to the endpoint, by the link's thread, as if that thread had read it.
TEST_F(SocketLinkTest, AWaitingCallerReadsItsReplyItselfAndAnEndItReadsStillReachesTheEndpoint) {
    struct Echo : QIPCAcceptor, QIPCLinkEndpoint, std::enable_shared_from_this<Echo> {
        std::promise<std::shared_ptr<QIPCLink>> link;
        std::shared_ptr<QIPCLink> server;
        void acceptLink(std::shared_ptr<QIPCLink> l) override {
            l->setEndpoint(weak_from_this());
            server = l;
            link.set_value(l);
        }
        void linkReceivedFrame(const KQData& frame) override { server->sendFrame(frame); }
        void linkClosed(bool) override {}
    };
    struct Client : QIPCLinkEndpoint {
        std::mutex mutex;
        std::vector<std::pair<KQData, std::thread::id>> frames;
        std::promise<bool> closed;
        void linkReceivedFrame(const KQData& frame) override {
            std::lock_guard<std::mutex> lock(mutex);
            frames.emplace_back(frame, std::this_thread::get_id());
        }
        void linkClosed(bool interrupted) override { closed.set_value(interrupted); }
        size_t count() {
            std::lock_guard<std::mutex> lock(mutex);
            return frames.size();
        }
    };
    auto echo = std::make_shared<Echo>();
    auto accepted = echo->link.get_future();
    ASSERT_TRUE(socketTransport().listen("com.kq.test.reader", echo, KQPeerIdentity{}));
    auto client = std::make_shared<Client>();
    auto closed = client->closed.get_future();
    auto link = socketTransport().connect("com.kq.test.reader", client, KQPeerIdentity{});
    ASSERT_TRUE(link);
    auto* reading = dynamic_cast<QIPCReadingLink*>(link.get());
    ASSERT_TRUE(reading);
    ASSERT_EQ(accepted.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const KQData frame = *qipcEncodeFrame({{"t", "msg"}, {"body", KQData(3000, 0x5a)}});
    // Sent once the caller holds the read turn (its first look at `done`), so the reply
    // cannot reach the link's own thread first.
    bool sent = false;
    ASSERT_TRUE(reading->readUntil(
        [&] {
            if (!sent) sent = link->sendFrame(frame);
            return client->count() == 1;
        },
        30));
    ASSERT_EQ(client->count(), 1u);
    EXPECT_EQ(client->frames[0].first, frame);
    EXPECT_EQ(client->frames[0].second, std::this_thread::get_id());

    // The turn taken before the send: the reply is read here too. A send that
    // declines the read gives the turn back, and a frame nobody waits for then
    // reaches the endpoint on the link's own thread.
    struct Case {
        bool read;
        bool nested;  // asked while this thread already holds the turn
        bool result;
        bool onThisThread;
    };
    const Case cases[] = {{true, false, true, true}, {false, false, false, false}, {true, true, false, true}};
    for (const Case& c : cases) {
        const size_t before = client->count();
        bool sentHere = false;
        auto ask = [&] {
            return reading->sendThenReadUntil(
                [&] { return (sentHere = link->sendFrame(frame)) && c.read; },
                [&] { return client->count() == before + 1; }, 30);
        };
        bool asked = false;
        bool result = false;
        if (c.nested) {
            reading->readUntil(
                [&] {
                    if (!std::exchange(asked, true)) result = ask();
                    return client->count() == before + 1;
                },
                30);
        } else {
            result = ask();
        }
        EXPECT_TRUE(sentHere);
        EXPECT_EQ(result, c.result) << c.read << c.nested;
        for (int i = 0; i < 3000 && client->count() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(client->count(), before + 1);
        EXPECT_EQ(client->frames.back().first, frame);
        EXPECT_EQ(client->frames.back().second == std::this_thread::get_id(), c.onThisThread) << c.read << c.nested;
    }

    // A send that throws gives the turn back: the link's thread delivers the next frame.
    const size_t beforeThrow = client->count();
    EXPECT_THROW(reading->sendThenReadUntil(
                     [&]() -> bool {
                         link->sendFrame(frame);
                         throw std::runtime_error("the call could not be made");
                     },
                     [] { return false; }, 30),
                 std::runtime_error);
    for (int i = 0; i < 3000 && client->count() == beforeThrow; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(client->count(), beforeThrow + 1);
    EXPECT_NE(client->frames.back().second, std::this_thread::get_id());

    auto server = accepted.get();
    EXPECT_TRUE(reading->readUntil(
        [&] {
            if (server) std::exchange(server, nullptr)->close();  // an orderly hang-up while the caller reads
            return false;
        },
        30));
    ASSERT_EQ(closed.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_FALSE(closed.get());  // an orderly end, heard once
    EXPECT_FALSE(reading->readUntil([] { return false; }, 30));  // over: nothing to read
    socketTransport().stopListening("com.kq.test.reader", echo.get());
}

// Only the process that connected may speak on its link; a child it forks
// shares the socket, not the identity.
TEST(SocketIdentityTest, BytesFromAnyOtherProcessAreRefused) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    auto identity = socketPeerIdentity(pair[0]);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->pid, ::getpid());
    EXPECT_EQ(identity->startTime, processStartTime(::getpid()));
    const uint8_t hello[4] = {0, 0, 0, 0};

    ASSERT_EQ(::send(pair[1], hello, 4, 0), 4);
    SocketFrameBuffer fromSelf;
    EXPECT_EQ(socketReceive(pair[0], fromSelf, &*identity), SocketReceiveStatus::Received);

    pid_t child = ::fork();
    if (child == 0) _exit(::send(pair[1], hello, 4, 0) == 4 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    SocketFrameBuffer fromChild;
    EXPECT_EQ(socketReceive(pair[0], fromChild, &*identity), SocketReceiveStatus::Refused);

    // The same pid with another start time is another process.
    KQPeerIdentity reused = *identity;
    reused.processDescriptor.reset();
    reused.startTime += 1;
    ASSERT_EQ(::send(pair[1], hello, 4, 0), 4);
    SocketFrameBuffer fromReused;
    EXPECT_EQ(socketReceive(pair[0], fromReused, &reused), SocketReceiveStatus::Refused);

    // The same live process running another file (it execed since) is no longer the one it was.
    EXPECT_NE(identity->executableInode, 0u);
    KQPeerIdentity execed = *identity;
    execed.executableInode += 1;
    ASSERT_EQ(::send(pair[1], hello, 4, 0), 4);
    SocketFrameBuffer fromExeced;
    EXPECT_EQ(socketReceive(pair[0], fromExeced, &execed), SocketReceiveStatus::Refused);
    ::close(pair[0]);
    ::close(pair[1]);
}

// The server speaks first, once it took the peer's identity: a peer that waited is greeted and heard;
// one whose bytes came before (perhaps from the program it ran before an exec) is refused; and a
// client takes nothing else for the greeting, nor reads past it.
TEST(SocketIdentityTest, APeerIsGreetedOnceItsIdentityIsTakenAndOneThatSpokeFirstIsRefused) {
    int waited[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, waited), 0);
    auto identity = socketAdmitPeer(waited[0]);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->pid, ::getpid());
    ASSERT_TRUE(socketWriteDictionary(waited[0], {{"op", "state"}}));  // what the server says next stays unread
    EXPECT_TRUE(socketAwaitGreeting(waited[1], std::chrono::seconds(5)));
    KQDictionary next;
    ASSERT_EQ(socketReadDictionary(waited[1], next), SocketReadStatus::Frame);
    EXPECT_EQ(next.get("op").stringValue(), "state");

    int early[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, early), 0);
    ASSERT_TRUE(socketWriteDictionary(early[1], {{"op", "hello"}}));
    EXPECT_FALSE(socketAdmitPeer(early[0]));
    EXPECT_FALSE(socketAwaitGreeting(early[1], std::chrono::milliseconds(200)));  // nothing came

    int other[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
    ASSERT_TRUE(socketWriteDictionary(other[0], {{"op", "hello"}}));
    EXPECT_FALSE(socketAwaitGreeting(other[1], std::chrono::seconds(5)));
    for (int fd : {waited[0], waited[1], early[0], early[1], other[0], other[1]}) ::close(fd);
}

// Out of descriptors, a pending connection is shed rather than left to wake
// every poll (the loop spun at full speed).
TEST_F(SocketLinkTest, AcceptShedsWhatItCannotHoldInsteadOfSpinning) {
    auto path = runSocketPath("emfile.sock");
    ASSERT_TRUE(path);
    int listener = socketListen(*path);
    ASSERT_GE(listener, 0);
    pid_t child = ::fork();
    if (child == 0) {
        int client = socketConnect(*path);
        // Every descriptor taken: the next accept fails with EMFILE.
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        int used = ::dup(listener);
        limit.rlim_cur = rlim_t(used + 3);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        while (::dup(listener) >= 0) {
        }
        bool nothingAccepted = socketAccept(listener) < 0;
        pollfd p{listener, POLLIN, 0};
        bool stillPending = ::poll(&p, 1, 0) > 0;
        pollfd c{client, POLLIN, 0};
        char byte;
        bool clientHungUp = ::poll(&c, 1, 5000) > 0 && ::recv(client, &byte, 1, MSG_DONTWAIT) <= 0;
        _exit(nothingAccepted && !stillPending && clientHungUp ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(listener);
}

}  // namespace
