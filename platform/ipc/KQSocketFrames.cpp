#include "platform/ipc/KQSocketFrames.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs/KQPlistCodec.h"
#include "platform/fs/KQRoot.h"

namespace kq::detail {
namespace {

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = ::send(fd, bytes, count, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// 1 done, 0 end of stream before any byte, -1 error or end mid-way.
int readAll(int fd, uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::recv(fd, bytes + done, count - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return done == 0 ? 0 : -1;
        if (n < 0) return -1;
        done += static_cast<size_t>(n);
    }
    return 1;
}

uint32_t lengthOf(const uint8_t* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

bool makePrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if ((st.st_mode & 077) != 0) ::chmod(path.c_str(), 0700);
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool socketWriteFrame(int fd, const KQData& frame) {
    if (frame.size() > kSocketFrameMaxBytes) return false;
    const uint32_t n = static_cast<uint32_t>(frame.size());
    const uint8_t header[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    // One buffer, so a frame is never interleaved with another writer's.
    KQData whole(header, header + 4);
    whole.insert(whole.end(), frame.begin(), frame.end());
    return writeAll(fd, whole.data(), whole.size());
}

bool socketWriteDictionary(int fd, const KQDictionary& message) {
    auto frame = encodeSocketDictionary(message);
    return frame && socketWriteFrame(fd, *frame);
}

SocketReadStatus socketReadFrame(int fd, KQData& frame) {
    uint8_t header[4];
    int r = readAll(fd, header, 4);
    if (r == 0) return SocketReadStatus::Closed;
    if (r < 0) return SocketReadStatus::Failed;
    uint32_t n = lengthOf(header);
    if (n > kSocketFrameMaxBytes) return SocketReadStatus::Oversized;
    frame.assign(n, 0);
    if (n > 0 && readAll(fd, frame.data(), n) != 1) return SocketReadStatus::Failed;
    return SocketReadStatus::Frame;
}

SocketReadStatus socketReadDictionary(int fd, KQDictionary& message) {
    KQData frame;
    SocketReadStatus status = socketReadFrame(fd, frame);
    if (status != SocketReadStatus::Frame) return status;
    auto decoded = decodeSocketDictionary(frame);
    if (!decoded) return SocketReadStatus::Failed;
    message = std::move(*decoded);
    return SocketReadStatus::Frame;
}

std::optional<KQData> SocketFrameBuffer::next(bool& oversized) {
    oversized = false;
    if (buffer_.size() < 4) return std::nullopt;
    uint32_t n = lengthOf(buffer_.data());
    if (n > kSocketFrameMaxBytes) {
        oversized = true;
        return std::nullopt;
    }
    if (buffer_.size() < 4 + size_t(n)) return std::nullopt;
    KQData frame(buffer_.begin() + 4, buffer_.begin() + 4 + n);
    buffer_.erase(buffer_.begin(), buffer_.begin() + 4 + n);
    return frame;
}

std::optional<KQDictionary> decodeSocketDictionary(const KQData& frame) {
    bool binary = false;
    KQValue value = decodePlist(frame, nullptr, &binary);
    if (!binary || !value.isDictionary()) return std::nullopt;
    return value.dictionaryValue();
}

std::optional<KQData> encodeSocketDictionary(const KQDictionary& message) {
    return encodePlist(KQValue(message), true, nullptr);
}

std::string socketRunDirectory() {
    std::string run = KQRoot::path() + "/run";
    makePrivateDirectory(run);
    return run;
}

std::optional<std::string> runSocketPath(const std::string& name) {
    auto path = KQRoot::joinConfined(socketRunDirectory(), name);
    if (!path) return std::nullopt;
    sockaddr_un probe;
    if (!fillAddress(*path, probe)) return std::nullopt;
    return path;
}

std::optional<std::string> qipcSocketPath(const std::string& service) {
    std::string folder = socketRunDirectory() + "/qipc";
    if (!makePrivateDirectory(folder)) return std::nullopt;
    auto path = KQRoot::joinConfined(folder, service);
    if (!path) return std::nullopt;
    sockaddr_un probe;
    if (!fillAddress(*path, probe)) return std::nullopt;
    return path;
}

int socketListen(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return -1;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return -1;
        int probe = socketConnect(path);
        if (probe >= 0) {  // someone serves it already
            ::close(probe);
            return -1;
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    ::chmod(path.c_str(), 0600);
    return fd;
}

int socketConnect(const std::string& path) {
    sockaddr_un address;
    if (!fillAddress(path, address)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<KQPeerIdentity> socketPeerIdentity(int fd) {
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return std::nullopt;
    KQPeerIdentity identity;
    identity.pid = credentials.pid;
    identity.uid = credentials.uid;
    std::string link = "/proc/" + std::to_string(credentials.pid) + "/exe";
    char path[4096];
    ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n > 0) identity.executablePath.assign(path, static_cast<size_t>(n));
    if (!identity.executablePath.empty()) identity.entitlements = entitlementsForExecutable(identity.executablePath);
    return identity;
}

KQDictionary entitlementsForExecutable(const std::string& executablePath) {
    std::string name = executablePath.substr(executablePath.find_last_of('/') + 1);
    // The kernel marks a replaced executable "(deleted)": it is no longer the registered one.
    if (name.empty() || name.find(' ') != std::string::npos) return {};
    struct stat rootStat {};
    if (::stat(KQRoot::path().c_str(), &rootStat) != 0) return {};
    auto path = KQRoot::joinConfined(KQRoot::path() + "/etc/entitlements", name + ".plist");
    if (!path) return {};
    int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    KQData bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == rootStat.st_uid &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_size <= off_t(kSocketFrameMaxBytes)) {
        bytes.resize(static_cast<size_t>(st.st_size));
        if (!bytes.empty() && ::read(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) bytes.clear();
    }
    ::close(fd);
    if (bytes.empty()) return {};
    KQValue value = decodePlist(bytes, nullptr);
    return value.isDictionary() ? value.dictionaryValue() : KQDictionary{};
}

}  // namespace kq::detail
