#pragma once

// Frames over Unix stream sockets, shared by the connection services, the
// launch host's broker and the device link: a 32-bit big-endian length, then
// that many bytes (a binary property list). Internal to the platform layer.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/ipc/KQPeerIdentity.h"

namespace kq::detail {

// Anything longer is refused before a byte of it is read.
inline constexpr uint32_t kSocketFrameMaxBytes = 8u << 20;

enum class SocketReadStatus { Frame, Closed, Oversized, Failed };

// How long a blocking write waits for a peer to take a whole frame.
inline constexpr std::chrono::milliseconds kSocketWriteTimeOut{10000};

// Blocking, restarting on EINTR, for at most `timeout`: false (errno
// ETIMEDOUT) when the peer has not taken the frame by then, which leaves the
// stream cut mid-frame, so the caller drops the connection. Writes never
// raise SIGPIPE.
bool socketWriteFrame(int fd, const KQData& frame, std::chrono::milliseconds timeout = kSocketWriteTimeOut);
bool socketWriteDictionary(int fd, const KQDictionary& message, std::chrono::milliseconds timeout = kSocketWriteTimeOut);
SocketReadStatus socketReadFrame(int fd, KQData& frame);
// A frame that is not a binary property-list dictionary counts as Failed.
SocketReadStatus socketReadDictionary(int fd, KQDictionary& message);

// Incremental reader for poll loops: feed what arrived, take whole frames.
// Memory grows only with the bytes that arrived, and every buffer of the
// process draws on one budget of bytes in flight (64 MiB), so many peers that
// each announce a large frame cannot make the process commit memory for them.
class SocketFrameBuffer {
public:
    SocketFrameBuffer() = default;
    SocketFrameBuffer(const SocketFrameBuffer&) = delete;
    SocketFrameBuffer& operator=(const SocketFrameBuffer&) = delete;
    ~SocketFrameBuffer();

    // False (and nothing kept) when the process's budget has no room: the
    // caller drops the peer.
    [[nodiscard]] bool append(const uint8_t* bytes, size_t count);
    // nullopt when no whole frame is there yet; sets `oversized` and gives
    // up for good on a length above the limit.
    std::optional<KQData> next(bool& oversized);
    size_t bufferedBytes() const { return buffer_.size() - consumed_; }

private:
    KQData buffer_;
    size_t consumed_ = 0;
};

// Bytes held by every SocketFrameBuffer of the process, and the budget.
size_t socketBytesInFlight();
void setSocketBytesInFlightLimit(size_t limit);  // tests; 64 MiB by default

// What one process still has to send to one peer, sent without blocking as
// the socket takes it. A peer that lets more than `limit` bytes pile up, or
// takes nothing for the send time-out, is to be dropped.
class SocketOutbox {
public:
    explicit SocketOutbox(size_t limit = 2 * (size_t(kSocketFrameMaxBytes) + 4)) : limit_(limit) {}
    // False when the frame does not fit (or is itself too long).
    [[nodiscard]] bool add(const KQData& frame);
    // add() and flush() in one: behind nothing queued, the frame goes out straight from
    // the caller's bytes and only what the socket does not take now is kept. False when
    // it does not fit or the socket is broken.
    [[nodiscard]] bool send(int fd, const KQData& frame);
    // Sends what the socket takes now; false on a broken socket.
    [[nodiscard]] bool flush(int fd);
    bool empty() const { return pending_.empty(); }
    size_t pendingBytes() const { return bytes_; }
    // Monotonic seconds since the outbox last made progress with bytes waiting.
    double stalledSeconds() const;
    // Whether the frame has room behind what waits (and is not itself too long).
    bool fits(const KQData& frame) const;

private:
    std::deque<KQData> pending_;
    size_t offset_ = 0;  // of the first pending buffer, already sent
    size_t bytes_ = 0;
    size_t limit_;
    double lastProgress_ = 0;
};

// How long a peer may leave our frames unread before it is dropped.
inline constexpr double kSocketSendTimeOutSeconds = 2.0;

// Reads what is there into `buffer`; with `wait`, blocks until something is
// (or the socket's receive time-out passes: Nothing). With `sender`, every
// byte must come from that process: the kernel's credentials of each read
// (SO_PASSCRED) name its pid and uid, the process must not have ended since
// its identity was taken (a pid used again is another process), and while it
// lives it must still run the executable it ran then (an exec keeps the pid
// and the start time, not what the identity allowed).
enum class SocketReceiveStatus { Received, Nothing, Closed, Refused, OverBudget };
SocketReceiveStatus socketReceive(int fd, SocketFrameBuffer& buffer, const KQPeerIdentity* sender, bool wait = false);

// accept() that cannot spin: when the process is out of descriptors it
// sheds the pending connection with a reserve descriptor (logged once per
// shortage) instead of leaving it to wake the next poll. -1 when nothing
// was accepted.
int socketAccept(int listener);

std::optional<KQDictionary> decodeSocketDictionary(const KQData& frame);
std::optional<KQData> encodeSocketDictionary(const KQDictionary& message);

// "<root>/run", created with mode 0700 (and tightened if it exists looser).
std::string socketRunDirectory();
// "<root>/run/qipc/<service>"; nullopt for a name that would leave the
// folder or does not fit a socket address.
std::optional<std::string> qipcSocketPath(const std::string& service);
// Any other socket directly under run/ ("notify.sock", "devicelink.sock").
std::optional<std::string> runSocketPath(const std::string& name);

// A listening socket bound at `path` (a stale socket file left by a dead
// process is replaced; a live one is not). -1 on failure.
int socketListen(const std::string& path);
// -1 when nobody listens there.
int socketConnect(const std::string& path);
// One request ({"rid": 1} added) on the socket run/<name> and its answer, on a
// connection of its own; nullopt when nobody answers.
std::optional<KQDictionary> socketAsk(const std::string& name, KQDictionary message);

// pid and uid from the kernel (SO_PEERCRED), the executable from
// /proc/<pid>/exe (its path, device and inode), and its entitlements from the
// root's registry. The identity is taken only while the process is seen alive
// with one start time before and after, and it holds a process descriptor
// that tells when that process ends.
std::optional<KQPeerIdentity> socketPeerIdentity(int fd);

// A server that serves a peer by its identity speaks first: right after it
// took the identity it sends the greeting ({"op": "accepted"}), and the peer
// sends nothing before it has read it. Bytes that came earlier may have been
// written by the program the process ran before an exec, which an identity
// taken later would not name: such a connection is refused.
inline constexpr const char kSocketGreetingOp[] = "accepted";
inline constexpr std::chrono::milliseconds kSocketGreetingTimeOut{10000};
// Server side, right after accept: the peer's identity, then the greeting.
// nullopt (the caller closes) when the identity cannot be taken, the peer
// spoke before it was greeted, or the greeting cannot be sent.
std::optional<KQPeerIdentity> socketAdmitPeer(int fd);
// True (and logged) when the peer already sent something: a server that
// takes an identity and leaves the greeting to another process (the launch
// host handing a connection to its daemon) refuses such a peer alike.
bool socketPeerSpokeFirst(int fd, const KQPeerIdentity& peer);
// Client side: reads the greeting, and nothing after it, within `timeout`;
// false (the caller closes) when something else comes, or nothing.
bool socketAwaitGreeting(int fd, std::chrono::milliseconds timeout = kSocketGreetingTimeOut);
bool isSocketGreeting(const KQData& frame);
// socketConnect, then the greeting; -1 when nobody listens or greets in time.
int socketConnectGreeted(const std::string& path, std::chrono::milliseconds timeout = kSocketGreetingTimeOut);
// The process's start time in clock ticks since boot (/proc/<pid>/stat); 0 when unknown.
uint64_t processStartTime(int32_t pid);

// "<root>/etc/entitlements/<executable file name>.plist", trusted only when
// it is a regular file owned by the root's owner and writable by nobody
// else; anything else gives no entitlements at all.
KQDictionary entitlementsForExecutable(const std::string& executablePath);
// The same rule for any registration folder under "<root>/etc".
KQDictionary registeredDictionaryForExecutable(const std::string& folder, const std::string& executablePath);

// "<root>/etc/identities/<executable file name>.plist" ({"BundleIdentifier",
// "CodeSigningIdentifier"}, strings; "AppExtension", bool), trusted as
// entitlements are: the peer's bundle and code-signing identifiers and
// whether it is an app extension. Anything else leaves them empty and false.
inline constexpr const char kRegisteredBundleIdentifierKey[] = "BundleIdentifier";
inline constexpr const char kRegisteredCodeSigningIdentifierKey[] = "CodeSigningIdentifier";
inline constexpr const char kRegisteredAppExtensionKey[] = "AppExtension";
void applyRegisteredIdentity(KQPeerIdentity& identity);

}  // namespace kq::detail
