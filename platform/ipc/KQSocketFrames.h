#pragma once

// Frames over Unix stream sockets, shared by the connection services, the
// launch host's broker and the device link: a 32-bit big-endian length, then
// that many bytes (a binary property list). Internal to the platform layer.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/ipc/KQPeerIdentity.h"

namespace kq::detail {

// Anything longer is refused before a byte of it is read.
inline constexpr uint32_t kSocketFrameMaxBytes = 8u << 20;

enum class SocketReadStatus { Frame, Closed, Oversized, Failed };

// Blocking; restarts on EINTR. Writes never raise SIGPIPE.
bool socketWriteFrame(int fd, const KQData& frame);
bool socketWriteDictionary(int fd, const KQDictionary& message);
SocketReadStatus socketReadFrame(int fd, KQData& frame);
// A frame that is not a binary property-list dictionary counts as Failed.
SocketReadStatus socketReadDictionary(int fd, KQDictionary& message);

// Incremental reader for poll loops: feed what arrived, take whole frames.
class SocketFrameBuffer {
public:
    void append(const uint8_t* bytes, size_t count) { buffer_.insert(buffer_.end(), bytes, bytes + count); }
    // nullopt when no whole frame is there yet; sets `oversized` and gives
    // up for good on a length above the limit.
    std::optional<KQData> next(bool& oversized);

private:
    KQData buffer_;
};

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

// pid and uid from the kernel (SO_PEERCRED), the executable from
// /proc/<pid>/exe, and its entitlements from the root's registry.
std::optional<KQPeerIdentity> socketPeerIdentity(int fd);

// "<root>/etc/entitlements/<executable file name>.plist", trusted only when
// it is a regular file owned by the root's owner and writable by nobody
// else; anything else gives no entitlements at all.
KQDictionary entitlementsForExecutable(const std::string& executablePath);

}  // namespace kq::detail
