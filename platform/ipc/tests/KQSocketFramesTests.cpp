/*
 * Checks how frames travel over a stream socket, and the files that say who a peer is. Frames are
 * reassembled from arbitrary chunks, sent through an outbox that keeps what the socket did not
 * take, or written whole against a deadline; a frame already checked can be handed to the decoder
 * once. The socket tests use socketpair, so both ends live in this process. framed() spells out
 * the wire format by hand, so the expected bytes do not depend on the code under test. The last
 * tests write property lists below the test root and look them up by the executable's name.
 */
#include "platform/ipc/KQSocketFrames.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>

#include "platform/ipc/KQQIPCFrame.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using kq::detail::SocketFrameBuffer;

// Puts the body's length in front as four bytes, highest first: {1, 2, 3} becomes 0, 0, 0, 3, 1,
// 2, 3. An empty body is still a frame, of four zero bytes.
KQData framed(const KQData& body) {
    const uint32_t n = uint32_t(body.size());
    KQData out(4 + body.size());
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(n >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), out.begin() + 4);
    return out;
}

TEST(SocketFrameBufferTest, ReassemblesFramesWhateverTheChunking) {
    KQData stream = framed({1, 2, 3});
    KQData second = framed({});
    KQData third = framed({9});
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), third.begin(), third.end());
    // The stream is 7 + 4 + 5 = 16 bytes. Chunks of 1 and 2 split the length itself, 5 ends the
    // first chunk one byte into a body, and 16 delivers all three frames at once, which is why
    // next() is called until it has nothing more.
    for (size_t chunk : {size_t(1), size_t(2), size_t(5), stream.size()}) {
        SCOPED_TRACE(chunk);
        SocketFrameBuffer buffer;
        std::vector<KQData> frames;
        bool oversized = false;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            ASSERT_TRUE(buffer.append(stream.data() + at, std::min(chunk, stream.size() - at)));
            while (auto f = buffer.next(oversized)) frames.push_back(*f);
            ASSERT_FALSE(oversized);
        }
        // The empty frame has to come out as a frame of its own, distinct from next() having
        // nothing to give.
        EXPECT_EQ(frames, (std::vector<KQData>{{1, 2, 3}, {}, {9}}));
    }
}

// Frames sent straight from the caller's bytes: whatever the socket takes at once, the
// peer reads every length and body in order, the kept rest included.
TEST(SocketOutboxTest, SendsStraightAndKeepsOnlyWhatTheSocketDidNotTake) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    // Keeps the socket's buffer far below the 200000 bytes of the big frame, so part of it must
    // stay in the outbox.
    int small = 4096;
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const KQData big(200000, 0x5a), tiny{7}, closing{};
    kq::detail::SocketOutbox outbox;
    KQData expected, got;
    // Takes what has arrived without blocking; writer and reader share this thread, so a blocking
    // read would hang once the socket is empty.
    auto drain = [&] {
        uint8_t chunk[65536];
        ssize_t n;
        while ((n = ::recv(fds[1], chunk, sizeof chunk, MSG_DONTWAIT)) > 0) got.insert(got.end(), chunk, chunk + n);
    };
    // The second tiny frame and the empty one are sent while the big one's rest is still waiting,
    // so they must queue behind it or the byte order breaks.
    for (const KQData* frame : {&tiny, &big, &tiny, &closing}) {
        ASSERT_TRUE(outbox.send(fds[0], *frame));
        KQData f = framed(*frame);
        expected.insert(expected.end(), f.begin(), f.end());
    }
    EXPECT_FALSE(outbox.empty());  // the big one did not fit the socket
    // Each round reads first to make room, then lets the outbox write more. The last flush may
    // leave bytes in the socket, hence the drain after the loop.
    while (!outbox.empty()) {
        drain();
        ASSERT_TRUE(outbox.flush(fds[0]));
    }
    drain();
    EXPECT_EQ(got, expected);

    kq::detail::SocketOutbox full(100);
    EXPECT_FALSE(full.send(fds[0], big));  // over the outbox's limit: refused, nothing sent
    drain();
    EXPECT_EQ(got, expected);
    ::close(fds[1]);
    // The failure has to come back as a result: a SIGPIPE left at its default action would end the
    // test process.
    EXPECT_FALSE(kq::detail::SocketOutbox().send(fds[0], tiny));  // the peer is gone
    ::close(fds[0]);
}

// A blocking write waits for a reading peer, however slow, and gives up on one that
// stops reading once its deadline has passed.
TEST(SocketWriteTest, AWholeFrameGoesToAReaderAndAPeerThatStopsReadingFailsItAfterTheDeadline) {
    // 4 MiB, more than the socket is expected to hold unread, so the write cannot finish without a
    // reader.
    const KQData big(4 << 20, 0x5a);
    for (const bool reads : {true, false}) {
        SCOPED_TRACE(reads ? "reading peer" : "peer that stops reading");
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        auto written = std::async(std::launch::async, [&] {
            const auto deadline = reads ? kq::detail::kSocketWriteTimeOut : std::chrono::milliseconds(300);
            const bool ok = kq::detail::socketWriteFrame(fds[0], big, deadline);
            // errno belongs to the thread that wrote, so it is saved here before the result
            // crosses to the test's thread.
            return std::make_pair(ok, ok ? 0 : errno);
        });
        KQData got;
        if (reads) { ASSERT_EQ(kq::detail::socketReadFrame(fds[1], got), kq::detail::SocketReadStatus::Frame); }
        const bool returned = written.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        ::close(fds[1]);  // lets a write that is still blocked return
        // The future from std::async waits for its thread when destroyed, so the peer is closed
        // before this check can leave the test.
        ASSERT_TRUE(returned) << "the write is still blocked";
        const auto [ok, error] = written.get();
        EXPECT_EQ(ok, reads);
        if (reads) {
            EXPECT_EQ(got, big);
        } else {
            // Tells the deadline apart from the close above, which would fail the write with
            // another error.
            EXPECT_EQ(error, ETIMEDOUT);
        }
        ::close(fds[0]);
    }
}

// A link's checked frame serves only the very bytes it checked, and only until forgotten.
TEST(CheckedFrameTest, IsTakenOnceForTheSameBytesAndNeverForOthers) {
    using namespace kq::detail;
    // The two frames differ only in n, so the number decoded shows whose bytes were used: a's kept
    // frame served for b would give 1 instead of 2.
    const KQData a = *qipcEncodeFrame({{"t", "msg"}, {"n", 1}});
    const KQData b = *qipcEncodeFrame({{"t", "msg"}, {"n", 2}});
    ASSERT_TRUE(qipcCheckFrame(a));
    EXPECT_EQ(qipcDecodeFrame(b)->get("n").intValue(), 2);  // other bytes: decoded
    EXPECT_EQ(qipcDecodeFrame(a)->get("n").intValue(), 1);  // taken
    EXPECT_EQ(qipcDecodeFrame(a)->get("n").intValue(), 1);  // decoded again
    ASSERT_TRUE(qipcCheckFrame(a));
    qipcForgetCheckedFrame();
    EXPECT_EQ(qipcDecodeFrame(a)->get("n").intValue(), 1);
    const KQData junk{1, 2, 3};
    EXPECT_FALSE(qipcCheckFrame(junk));
    EXPECT_FALSE(qipcDecodeFrame(junk));
}

TEST(SocketFrameBufferTest, RefusesALengthAboveTheLimitBeforeItsBodyArrives) {
    SocketFrameBuffer buffer;
    // One byte over the limit, and only the four length bytes are ever appended, so the refusal
    // rests on the length alone.
    const uint32_t n = kq::detail::kSocketFrameMaxBytes + 1;
    const uint8_t header[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    ASSERT_TRUE(buffer.append(header, 4));
    // next() also returns nothing when it merely needs more bytes; this flag is what separates a
    // refusal from waiting.
    bool oversized = false;
    EXPECT_FALSE(buffer.next(oversized));
    EXPECT_TRUE(oversized);
}

class EntitlementsFileTest : public KQTestEnvironment {};

TEST_F(EntitlementsFileTest, OnlyAPrivateRegularFileOfTheRootsOwnerCounts) {
    const std::string folder = root() + "/etc/entitlements";
    std::filesystem::create_directories(folder);
    const KQDictionary granted{{"com.kq.grant", true}};
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool trusted;
    };
    // Each refused row spoils one thing. 0646 and 0624 add a write bit for others or for the
    // group, and the link's target is itself a 0644 file, so the link is what gets it refused.
    const std::vector<Case> cases = {
        {"private file", [&](const std::string& p) { KQPlist::write(granted, p); ::chmod(p.c_str(), 0644); }, true},
        {"writable by others", [&](const std::string& p) { KQPlist::write(granted, p); ::chmod(p.c_str(), 0646); }, false},
        {"writable by group", [&](const std::string& p) { KQPlist::write(granted, p); ::chmod(p.c_str(), 0624); }, false},
        {"symbolic link", [&](const std::string& p) {
             KQPlist::write(granted, p + ".real");
             ::chmod((p + ".real").c_str(), 0644);
             ::symlink((p + ".real").c_str(), p.c_str());
         }, false},
        {"not a property list", [&](const std::string& p) { KQPlist::write(KQValue("text"), p); }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is found by the executable's last path component: "/opt/bin/tool1" reads
        // "tool1.plist" in the entitlements folder. A refused file gives an empty dictionary, the
        // same as no file.
        const std::string executable = "/opt/bin/tool" + std::to_string(++n);
        c.make(folder + "/tool" + std::to_string(n) + ".plist");
        KQDictionary seen = kq::detail::entitlementsForExecutable(executable);
        EXPECT_EQ(seen.count() > 0, c.trusted);
    }
    // An executable without a file, and one the kernel reports as replaced.
    EXPECT_EQ(kq::detail::entitlementsForExecutable("/opt/bin/unregistered").count(), 0u);
    // A file of exactly this name is written so that the empty answer cannot be put down to a
    // missing one.
    KQPlist::write(granted, folder + "/tool1 (deleted).plist");
    EXPECT_EQ(kq::detail::entitlementsForExecutable("/opt/bin/tool1 (deleted)").count(), 0u);
    if (::geteuid() == 0) {  // only root can hand a file to someone else
        const std::string path = folder + "/foreign.plist";
        KQPlist::write(granted, path);
        ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
        EXPECT_EQ(kq::detail::entitlementsForExecutable("/opt/bin/foreign").count(), 0u);
    }
}

TEST_F(EntitlementsFileTest, TheRegisteredIdentityFollowsTheSameTrustRule) {
    const std::string folder = root() + "/etc/identities";
    std::filesystem::create_directories(folder);
    const KQDictionary registration{{"BundleIdentifier", "com.orvane.camera"}, {"CodeSigningIdentifier", "com.orvane.camera.sig"}};
    struct Case {
        const char* name;
        mode_t mode;
        KQDictionary contents;
        // What the identity must hold afterwards; empty means nothing was taken from the file.
        std::string bundle, signing;
        bool extension = false;
    };
    // Rows that leave out the last value expect no extension. The writable extension row shows
    // that a refused file does not set that flag either.
    const std::vector<Case> cases = {
        {"private file", 0644, registration, "com.orvane.camera", "com.orvane.camera.sig"},
        {"writable by others", 0646, registration, "", ""},
        {"values that are not text", 0644, {{"BundleIdentifier", 7}}, "", ""},
        {"an app extension", 0644, {{"BundleIdentifier", "com.orvane.app.widget"}, {"AppExtension", true}},
         "com.orvane.app.widget", "", true},
        {"a writable app extension", 0646, {{"BundleIdentifier", "x"}, {"AppExtension", true}}, "", "", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "app" + std::to_string(++n);
        KQPlist::write(c.contents, folder + "/" + name + ".plist");
        ::chmod((folder + "/" + name + ".plist").c_str(), c.mode);
        KQPeerIdentity identity;
        identity.executablePath = "/opt/bin/" + name;
        identity.bundleIdentifier = "claimed";  // never kept: only the registration counts
        kq::detail::applyRegisteredIdentity(identity);
        // For a refused file this expects an empty string, so the earlier "claimed" has to be
        // cleared and not just left alone.
        EXPECT_EQ(identity.bundleIdentifier, c.bundle);
        EXPECT_EQ(identity.codeSigningIdentifier, c.signing);
        EXPECT_EQ(identity.isAppExtension, c.extension);
    }
}

}  // namespace
