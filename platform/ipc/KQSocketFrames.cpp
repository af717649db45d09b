/*
 * Carries length-prefixed frames over Unix stream sockets and establishes which process is at the
 * other end. The accepting side reads the peer's identity from the kernel and /proc, then sends a
 * greeting that the connecting side can wait for before it speaks. Outgoing bytes are written
 * under a deadline or kept in an outbox when the socket is full; incoming bytes are checked
 * against the admitted identity and gathered in a buffer that cuts them back into frames. All
 * these buffers draw on one process-wide byte budget, and all accepts share one spare descriptor.
 */
#include "platform/ipc/KQSocketFrames.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/fs/KQPlistCodec.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/log/KQLog.h"

namespace kq::detail {
namespace {

// Waits for room only until the deadline: a peer that stops reading fails the
// write (errno ETIMEDOUT) instead of holding the writer for ever.
bool writeAll(int fd, const uint8_t* bytes, size_t count, std::chrono::milliseconds timeout) {
    // One deadline covers the whole frame, so a peer that reads a few bytes at a time cannot
    // extend it. With a timeout of 0 the first send is still tried.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (count > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
        // MSG_DONTWAIT keeps even a blocking descriptor from waiting here, so that only the poll
        // below waits.
        ssize_t n = ::send(fd, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Rounded up: 0.3 ms left polls for 1 ms instead of counting as expired.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                errno = ETIMEDOUT;
                return false;
            }
            pollfd room{fd, POLLOUT, 0};
            // A poll that times out or is interrupted goes round again, so send gets one last try
            // before the deadline check fails the write.
            if (::poll(&room, 1, int(std::min<int64_t>(left.count(), INT_MAX))) < 0 && errno != EINTR) return false;
            continue;
        }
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
    // Each byte is widened before the shift, because a promoted int shifted by 24 could reach the
    // sign bit. Bytes 00 00 01 02 give 258.
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// The frame behind its four-byte big-endian length, as it goes on the wire.
std::array<uint8_t, 4> lengthHeader(const KQData& frame) {
    // The narrowing loses nothing because socketWriteFrame and SocketOutbox refuse frames above
    // kSocketFrameMaxBytes before they come here.
    const uint32_t n = static_cast<uint32_t>(frame.size());
    return {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
}

KQData withLength(const KQData& frame) {
    const auto header = lengthHeader(frame);
    // Sized once: growing a four-byte vector trips a false -Warray-bounds of GCC 12 at -O2.
    KQData whole(header.size() + frame.size());
    std::copy(header.begin(), header.end(), whole.begin());
    std::copy(frame.begin(), frame.end(), whole.begin() + header.size());
    return whole;
}

bool makePrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link standing where the directory should be is
    // refused.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if ((st.st_mode & 077) != 0) ::chmod(path.c_str(), 0700);
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with the 108 bytes of sun_path on Linux, 107 characters
    // are the longest path. A longer one fails rather than being cut to another name.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

// After a timeout part of the frame may already be on the wire, so the stream is out of step and
// can carry no further frames. An oversized frame fails before anything is written.
bool socketWriteFrame(int fd, const KQData& frame, std::chrono::milliseconds timeout) {
    if (frame.size() > kSocketFrameMaxBytes) return false;
    // One buffer, so a frame is never interleaved with another writer's.
    KQData whole = withLength(frame);
    return writeAll(fd, whole.data(), whole.size(), timeout);
}

bool socketWriteDictionary(int fd, const KQDictionary& message, std::chrono::milliseconds timeout) {
    auto frame = encodeSocketDictionary(message);
    return frame && socketWriteFrame(fd, *frame, timeout);
}

// Closed means the stream ended between frames; an end inside the header or body is Failed. After
// Oversized the announced body is still unread, and after Failed `frame` may hold a partial body,
// so neither leaves a stream to continue on.
SocketReadStatus socketReadFrame(int fd, KQData& frame) {
    uint8_t header[4];
    int r = readAll(fd, header, 4);
    if (r == 0) return SocketReadStatus::Closed;
    if (r < 0) return SocketReadStatus::Failed;
    uint32_t n = lengthOf(header);
    if (n > kSocketFrameMaxBytes) return SocketReadStatus::Oversized;
    // Memory follows the bytes that came, not the length announced.
    frame.clear();
    while (frame.size() < n) {
        size_t done = frame.size();
        // A body of 100000 bytes is read as 65536 and then 34464, so a peer that announces much
        // and sends nothing costs one chunk of memory.
        frame.resize(done + std::min<size_t>(n - done, 64 << 10));
        // End of stream (0) is a failure here as well: the header promised these bytes.
        if (readAll(fd, frame.data() + done, frame.size() - done) != 1) return SocketReadStatus::Failed;
    }
    return SocketReadStatus::Frame;
}

// `message` is replaced only when Frame is returned. A complete frame that is no dictionary counts
// as Failed.
SocketReadStatus socketReadDictionary(int fd, KQDictionary& message) {
    KQData frame;
    SocketReadStatus status = socketReadFrame(fd, frame);
    if (status != SocketReadStatus::Frame) return status;
    auto decoded = decodeSocketDictionary(frame);
    if (!decoded) return SocketReadStatus::Failed;
    message = std::move(*decoded);
    return SocketReadStatus::Frame;
}

namespace {
// Unread bytes held by the SocketFrameBuffers of the whole process. append adds, next and the
// destructor subtract; a path that drops buffered bytes without subtracting would shrink the
// budget for good.
std::atomic<size_t> gBytesInFlight{0};
std::atomic<size_t> gBytesInFlightLimit{size_t(64) << 20};

// Monotonic, so setting the wall clock cannot make an outbox look stalled or hide a stall.
double monotonicNow() {
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

KQ_LOG_HANDLE(framesLog, "com.kq.platform", "sockets")
}  // namespace

size_t socketBytesInFlight() { return gBytesInFlight.load(); }
void setSocketBytesInFlightLimit(size_t limit) { gBytesInFlightLimit.store(limit); }

// Gives back what was received but never taken out, such as the half frame of a dropped peer.
SocketFrameBuffer::~SocketFrameBuffer() { gBytesInFlight.fetch_sub(bufferedBytes()); }

// Room in the budget is reserved before the bytes are stored; on false the buffer is unchanged.
bool SocketFrameBuffer::append(const uint8_t* bytes, size_t count) {
    size_t held = gBytesInFlight.load();
    do {
        // A failed exchange reloads `held`, so the limit is tested again against the new total and
        // two buffers filling at once cannot both take the last room.
        if (held + count > gBytesInFlightLimit.load()) return false;
    } while (!gBytesInFlight.compare_exchange_weak(held, held + count));
    // Consumed bytes are erased only once they make up at least half of the buffer, so an erase
    // never moves more than it frees: with 100 bytes stored and 60 consumed, 40 move.
    if (consumed_ > 0 && consumed_ >= buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + long(consumed_));
        consumed_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + count);
    return true;
}

// One append may complete several frames, so callers repeat this until it gives nullopt. With
// `oversized` false that means more bytes are needed; with it true nothing was consumed, and
// another call would meet the same header again.
std::optional<KQData> SocketFrameBuffer::next(bool& oversized) {
    oversized = false;
    if (bufferedBytes() < 4) return std::nullopt;
    const uint8_t* start = buffer_.data() + consumed_;
    uint32_t n = lengthOf(start);
    if (n > kSocketFrameMaxBytes) {
        oversized = true;
        return std::nullopt;
    }
    // A 10-byte frame is ready once 14 bytes are buffered. n is widened before the addition so
    // that the sum cannot wrap at 32 bits.
    if (bufferedBytes() < 4 + size_t(n)) return std::nullopt;
    KQData frame(start + 4, start + 4 + n);
    consumed_ += 4 + size_t(n);
    // Only buffered bytes count against the budget; the copy handed to the caller no longer does.
    gBytesInFlight.fetch_sub(4 + size_t(n));
    if (consumed_ == buffer_.size()) {
        buffer_.clear();
        consumed_ = 0;
    }
    return frame;
}

bool SocketOutbox::fits(const KQData& frame) const {
    // The four header bytes count too, and the limit itself may be reached: with a limit of 100
    // and 60 bytes pending, a frame of 36 just fits.
    return frame.size() <= kSocketFrameMaxBytes && bytes_ + 4 + frame.size() <= limit_;
}

bool SocketOutbox::add(const KQData& frame) {
    if (!fits(frame)) return false;
    KQData whole = withLength(frame);
    // The stall clock starts when something begins to wait. Otherwise a link that had been idle
    // for a minute would look stalled for a minute at once.
    if (pending_.empty()) lastProgress_ = monotonicNow();
    bytes_ += whole.size();
    pending_.push_back(std::move(whole));
    return true;
}

bool SocketOutbox::send(int fd, const KQData& frame) {
    // Queued bytes must go first: writing directly now could put this frame into the middle of a
    // half-sent one.
    if (!pending_.empty()) return add(frame) && flush(fd);
    // Checked even though the socket may take everything, because whatever it does not take has to
    // be queued.
    if (!fits(frame)) return false;
    auto header = lengthHeader(frame);
    // Header and body go out in one call without being copied together; a copy is made only of
    // what the socket leaves over.
    iovec io[2] = {{header.data(), header.size()}, {const_cast<uint8_t*>(frame.data()), frame.size()}};
    msghdr message{};
    message.msg_iov = io;
    message.msg_iovlen = frame.empty() ? 1 : 2;
    ssize_t sent;
    do {
        sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // A full socket counts as zero bytes sent, and the whole frame is queued below.
    const size_t done = sent < 0 ? 0 : size_t(sent);
    if (done == header.size() + frame.size()) return true;
    KQData rest;
    rest.reserve(header.size() + frame.size() - done);
    // For a 10-byte frame with 2 bytes sent, the rest is the last 2 header bytes and the whole
    // body. With 9 sent it is the body from its byte 5 on, 5 bytes.
    if (done < header.size()) rest.insert(rest.end(), header.begin() + std::ptrdiff_t(done), header.end());
    rest.insert(rest.end(), frame.begin() + std::ptrdiff_t(done > header.size() ? done - header.size() : 0), frame.end());
    lastProgress_ = monotonicNow();
    bytes_ += rest.size();
    pending_.push_back(std::move(rest));
    offset_ = 0;
    return true;
}

// True means the socket has not failed, not that the queue is empty: when the socket is full the
// remainder stays for a later call.
bool SocketOutbox::flush(int fd) {
    while (!pending_.empty()) {
        const KQData& first = pending_.front();
        ssize_t n = ::send(fd, first.data() + offset_, first.size() - offset_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n <= 0) return false;
        lastProgress_ = monotonicNow();
        offset_ += size_t(n);
        // bytes_ counts unsent bytes only, so a partly sent frame already makes room for new ones.
        bytes_ -= size_t(n);
        if (offset_ == first.size()) {
            pending_.pop_front();
            offset_ = 0;
        }
    }
    return true;
}

// Measured from the last byte the socket took, so a slow peer that keeps reading is not stalled,
// however long its queue.
double SocketOutbox::stalledSeconds() const { return pending_.empty() ? 0 : monotonicNow() - lastProgress_; }

namespace {
bool hasEnded(int processDescriptor) {
    pollfd p{processDescriptor, POLLIN, 0};
    // A process descriptor becomes readable when its process ends. The zero timeout only asks, and
    // a poll error counts as ended too.
    return ::poll(&p, 1, 0) != 0;
}

// The device and inode of the file `pid` runs (the link resolves even when the file was replaced).
bool executableOf(int32_t pid, uint64_t& device, uint64_t& inode) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    struct stat st {};
    if (::stat(link.c_str(), &st) != 0) return false;
    device = uint64_t(st.st_dev);
    inode = uint64_t(st.st_ino);
    return true;
}

bool runsExecutable(const KQPeerIdentity& peer) {
    uint64_t device = 0, inode = 0;
    // Compared by device and inode, so another file put at the same path is another executable. A
    // link that cannot be read counts as a mismatch.
    return executableOf(peer.pid, device, inode) && device == peer.executableDevice && inode == peer.executableInode;
}

const KQData& greetingFrame() {
    static const KQData frame = *encodeSocketDictionary({{"op", kSocketGreetingOp}});
    return frame;
}

// Exactly `count` bytes by the deadline, reading nothing beyond them.
bool readExactly(int fd, uint8_t* bytes, size_t count, std::chrono::steady_clock::time_point deadline) {
    while (count > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::min<int64_t>(left.count(), INT_MAX)));
        if (r < 0 && errno != EINTR) return false;
        // A timeout or an interruption returns to the deadline check, which alone ends the wait.
        if (r <= 0) continue;
        const ssize_t n = ::recv(fd, bytes, count, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= size_t(n);
    }
    return true;
}
}  // namespace

// Does one successful read at most. Received says that bytes came, not that a frame is complete;
// SocketFrameBuffer::next tells that. A null `sender` skips the identity checks.
SocketReceiveStatus socketReceive(int fd, SocketFrameBuffer& buffer, const KQPeerIdentity* sender, bool wait) {
    uint8_t bytes[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec io{bytes, sizeof bytes};
    msghdr message {};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(fd, &message, (wait ? 0 : MSG_DONTWAIT) | MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return SocketReceiveStatus::Nothing;
    // A read error other than an empty socket is reported like the end of the stream.
    if (n <= 0) return SocketReceiveStatus::Closed;
    if (sender) {
        // The kernel gives one sender's bytes per read; all of them must be the peer's.
        const ucred* credentials = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len >= CMSG_LEN(sizeof(ucred)))
                credentials = reinterpret_cast<const ucred*>(CMSG_DATA(c));
        // Alive by its process descriptor; once ended, only while it is
        // still the same (unreaped) process by its start time.
        const bool alive = sender->processDescriptor && !hasEnded(*sender->processDescriptor);
        // The start time lets the last bytes of a peer that has just exited still be taken. A
        // recorded 0 never matches, because 0 is also what processStartTime returns on failure.
        const bool same = alive || (sender->startTime != 0 && processStartTime(sender->pid) == sender->startTime);
        // Credentials come only on sockets with SO_PASSCRED set, as socketListen and
        // socketPeerIdentity do. Without them every read that names a sender ends here.
        if (!credentials || credentials->pid != sender->pid || credentials->uid != sender->uid || !same) {
            KQCallerLogError(framesLog(), "refused bytes on the link of %{public}@ sent by pid %d", sender->description(),
                       credentials ? int(credentials->pid) : 0);
            return SocketReceiveStatus::Refused;
        }
        // An ended process execs nothing more; one that lives must run the file it ran when it connected.
        if (alive && sender->executableInode != 0 && !runsExecutable(*sender) &&
            !hasEnded(*sender->processDescriptor)) {
            // The process was found alive again after the mismatch. One that exits between the two
            // checks can no longer have its link read and would otherwise be taken for one running
            // another file.
            KQCallerLogError(framesLog(), "refused bytes on the link of %{public}@: its process runs another executable now",
                       sender->description());
            return SocketReceiveStatus::Refused;
        }
    }
    // The bytes have already left the socket and are not kept, so the stream cannot be continued
    // after OverBudget.
    if (!buffer.append(bytes, size_t(n))) {
        KQCallerLogError(framesLog(), "dropped a peer: %zu bytes already in flight", socketBytesInFlight());
        return SocketReceiveStatus::OverBudget;
    }
    return SocketReceiveStatus::Received;
}

namespace {
// One spare descriptor per process, given up for a moment to take a
// connection that cannot be served, so that it does not stay pending. Taken
// when the process first listens, before descriptors can run out.
std::mutex gReserveMutex;
// -1 while there is none. Guarded by gReserveMutex, like the flag below.
int gReserve = -1;
// Keeps a shortage to one log line; the next connection accepted with enough headroom clears it.
bool gShortageLogged = false;

void takeReserveDescriptor() {
    std::lock_guard<std::mutex> lock(gReserveMutex);
    // Tried again on each listen and accept, so a spare that could not be reopened during a
    // shortage comes back later.
    if (gReserve < 0) gReserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// What a connection takes right after it is accepted: the peer's process
// descriptor, its stat file, its entitlements file, and the pipe the
// sanitizers open to check a vtable the first time they meet it.
constexpr int kDescriptorHeadroom = 4;

// Called with gReserveMutex held and a valid gReserve, which is what gets duplicated. With three
// descriptors free the fourth duplicate fails, n stays 3 and the answer is false. The answer holds
// for this moment only, as other threads may open files right after.
bool haveDescriptorHeadroom() {
    int probes[kDescriptorHeadroom];
    int n = 0;
    while (n < kDescriptorHeadroom && (probes[n] = ::fcntl(gReserve, F_DUPFD_CLOEXEC, 0)) >= 0) ++n;
    for (int i = 0; i < n; ++i) ::close(probes[i]);
    return n == kDescriptorHeadroom;
}

void logShortageLocked() {
    if (gShortageLogged) return;
    KQLogError(framesLog(), "out of file descriptors: refusing connections until some are free");
    gShortageLogged = true;
}
}  // namespace

// Gives a descriptor the caller owns, or -1 both when nothing could be accepted and when a
// connection was shed. The peer is not identified yet; socketAdmitPeer does that.
int socketAccept(int listener) {
    takeReserveDescriptor();
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            std::lock_guard<std::mutex> lock(gReserveMutex);
            // A connection accepted with its last descriptors could not be
            // checked: shed it while the process can still say no cleanly.
            if (gReserve >= 0 && !haveDescriptorHeadroom()) {
                logShortageLocked();
                ::close(fd);
                return -1;
            }
            gShortageLogged = false;
            return fd;
        }
        // An aborted connection concerns one client only; the next in the queue may be fine.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EMFILE && errno != ENFILE) return -1;
        {
            std::lock_guard<std::mutex> lock(gReserveMutex);
            logShortageLocked();
            // Closing the spare frees one slot, the pending connection is accepted into it and
            // closed, and the spare is opened again. The lock is held throughout so that no other
            // accept relies on the spare meanwhile.
            if (gReserve >= 0) {
                ::close(gReserve);
                int shed = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (shed >= 0) ::close(shed);
                gReserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (shed >= 0) return -1;
            }
        }
        // No reserve to spend: the caller's poll must not spin on the pending connection.
        pollfd p{listener, 0, 0};
        ::poll(&p, 1, 100);
        return -1;
    }
}

std::optional<KQDictionary> decodeSocketDictionary(const KQData& frame) {
    KQValue value = decodePlist(frame, nullptr, nullptr, true);
    if (!value.isDictionary()) return std::nullopt;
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
    // The address is built only to test the length, so a returned path can be bound or connected
    // to without being too long.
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
    takeReserveDescriptor();
    sockaddr_un address;
    if (!fillAddress(path, address)) return -1;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return -1;
        // A socket file outlives the process that bound it and would make bind fail. Connecting
        // tells a served socket from a left-over one; a live listener sees the probe as a
        // connection that closes at once.
        int probe = socketConnect(path);
        if (probe >= 0) {  // someone serves it already
            ::close(probe);
            return -1;
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Accepted links inherit it: every byte read comes with its sender's credentials.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    ::chmod(path.c_str(), 0600);
    return fd;
}

// The descriptor is blocking and belongs to the caller. No greeting has been read from it yet;
// socketConnectGreeted adds that.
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

// One question on its own connection, closed after the answer, so a fixed rid is enough. The
// calling thread blocks in the read until an answer or the end of the stream.
std::optional<KQDictionary> socketAsk(const std::string& name, KQDictionary message) {
    auto path = runSocketPath(name);
    int fd = path ? socketConnect(*path) : -1;
    if (fd < 0) return std::nullopt;
    message.set("rid", int64_t(1));
    KQDictionary answer;
    const bool ok = socketWriteDictionary(fd, message) && socketReadDictionary(fd, answer) == SocketReadStatus::Frame;
    ::close(fd);
    if (!ok) return std::nullopt;
    return answer;
}

// Together with the pid this names one process even after the pid is reused. 0 stands for every
// failure, so callers must not treat it as a time.
uint64_t processStartTime(int32_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[1024];
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = 0;
    // The command name may hold anything, spaces and ')' too: fields count from its last ')'.
    const char* p = std::strrchr(text, ')');
    if (!p) return 0;
    // Field 3 (state) follows; the start time is field 22.
    for (int field = 2; field < 22 && p; ++field) p = std::strchr(p + 1, ' ');
    // From the last ')' the loop takes 20 steps: the first space precedes field 3, the twentieth
    // field 22. A line with fewer fields leaves p null and gives 0.
    return p ? std::strtoull(p + 1, nullptr, 10) : 0;
}

std::optional<KQPeerIdentity> socketPeerIdentity(int fd) {
    ucred credentials {};
    socklen_t length = sizeof credentials;
    // The kernel recorded these when the connection was made, so they name the process that
    // connected. A pid of 0 stands for one outside this pid namespace and is refused.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || credentials.pid <= 0)
        return std::nullopt;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    KQPeerIdentity identity;
    identity.pid = credentials.pid;
    identity.uid = credentials.uid;
    // Opened before /proc is read, so that the check further down can ask whether this same
    // process lived through all the reads.
    int process = int(::syscall(SYS_pidfd_open, credentials.pid, 0));
    if (process < 0) return std::nullopt;
    identity.startTime = processStartTime(credentials.pid);
    std::string link = "/proc/" + std::to_string(credentials.pid) + "/exe";
    char path[4096];
    ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    if (n > 0) identity.executablePath.assign(path, static_cast<size_t>(n));
    if (!executableOf(credentials.pid, identity.executableDevice, identity.executableInode))
        identity.executableDevice = identity.executableInode = 0;
    // What was read belongs to one process only if it was alive, with one
    // start time, throughout: a pid is not reused while its process lives.
    pollfd p{process, POLLIN, 0};
    if (identity.startTime == 0 || processStartTime(credentials.pid) != identity.startTime || ::poll(&p, 1, 0) != 0) {
        // Out of descriptors the stat file cannot be opened. Nothing shared
        // is made before this point: the sanitizers' first check of a type's
        // vtable opens a pipe, and with no descriptor left it calls the
        // vtable of a dropped descriptor holder invalid.
        ::close(process);
        return std::nullopt;
    }
    // Copies of the identity share the descriptor and the last one closes it. It must stay open as
    // long as socketReceive checks senders against this identity.
    identity.processDescriptor = std::shared_ptr<const int>(new int(process), [](const int* p) {
        ::close(*p);
        delete p;
    });
    // Without a path nothing can be looked up, so the peer stays without entitlements and
    // registered names.
    if (!identity.executablePath.empty()) {
        identity.entitlements = entitlementsForExecutable(identity.executablePath);
        applyRegisteredIdentity(identity);
    }
    return identity;
}

bool socketPeerSpokeFirst(int fd, const KQPeerIdentity& peer) {
    int queued = 0;
    // A peer is to wait for the greeting, so queued bytes mean that it did not. If the kernel
    // cannot tell, the peer is refused as well.
    if (::ioctl(fd, FIONREAD, &queued) == 0 && queued == 0) return false;
    KQCallerLogError(framesLog(), "refused %{public}@: it sent before it was accepted", peer.description());
    return true;
}

// The greeting goes last because it tells the peer that it may send. On nullopt the descriptor is
// still open and the caller's to close.
std::optional<KQPeerIdentity> socketAdmitPeer(int fd) {
    auto identity = socketPeerIdentity(fd);
    if (!identity || socketPeerSpokeFirst(fd, *identity)) return std::nullopt;
    // A fresh connection's send buffer is empty: the greeting goes at once or the peer is gone.
    if (!socketWriteFrame(fd, greetingFrame(), std::chrono::milliseconds(0))) return std::nullopt;
    return identity;
}

bool isSocketGreeting(const KQData& frame) {
    auto message = decodeSocketDictionary(frame);
    // Exactly one key is required, so a message with the same op and further fields is not taken
    // for a greeting.
    return message && message->count() == 1 && message->get("op").stringValue() == kSocketGreetingOp;
}

bool socketAwaitGreeting(int fd, std::chrono::milliseconds timeout) {
    // Header and body share this deadline. Only the greeting's own bytes are read, so a frame sent
    // right behind it stays in the socket for the next reader.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    uint8_t header[4];
    if (!readExactly(fd, header, sizeof header, deadline)) return false;
    const uint32_t n = lengthOf(header);
    // Nothing longer than a greeting is read as one.
    if (n == 0 || n > 256) return false;
    KQData frame(n);
    return readExactly(fd, frame.data(), n, deadline) && isSocketGreeting(frame);
}

int socketConnectGreeted(const std::string& path, std::chrono::milliseconds timeout) {
    const int fd = socketConnect(path);
    // Passes on the -1 of a failed connect, or the descriptor once greeted. The timeout covers the
    // greeting, not the connect.
    if (fd < 0 || socketAwaitGreeting(fd, timeout)) return fd;
    ::close(fd);
    return -1;
}

KQDictionary registeredDictionaryForExecutable(const std::string& folder, const std::string& executablePath) {
    // "/opt/tools/bin/agent" gives "agent", looked up as "agent.plist" in the given folder under
    // "<root>/etc"; a path without a slash is taken whole.
    std::string name = executablePath.substr(executablePath.find_last_of('/') + 1);
    // The kernel marks a replaced executable "(deleted)": it is no longer the registered one.
    if (name.empty() || name.find(' ') != std::string::npos) return {};
    struct stat rootStat {};
    if (::stat(KQRoot::path().c_str(), &rootStat) != 0) return {};
    auto path = KQRoot::joinConfined(KQRoot::path() + "/etc/" + folder, name + ".plist");
    if (!path) return {};
    int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    KQData bytes;
    // Checked on the open descriptor, so the file examined is the file read. It must belong to the
    // owner of the state root, and nobody else may be able to write it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == rootStat.st_uid &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_size <= off_t(kSocketFrameMaxBytes)) {
        bytes.resize(static_cast<size_t>(st.st_size));
        // A short read drops everything, so half a registration is never decoded.
        if (!bytes.empty() && ::read(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) bytes.clear();
    }
    ::close(fd);
    // Every failure gives an empty dictionary: an unreadable registration grants no more than a
    // missing one.
    if (bytes.empty()) return {};
    KQValue value = decodePlist(bytes, nullptr);
    return value.isDictionary() ? value.dictionaryValue() : KQDictionary{};
}

KQDictionary entitlementsForExecutable(const std::string& executablePath) {
    return registeredDictionaryForExecutable("entitlements", executablePath);
}

// Overwrites all three fields, so nothing set earlier survives a missing registration. A value of
// the wrong type counts as absent.
void applyRegisteredIdentity(KQPeerIdentity& identity) {
    KQDictionary registration = registeredDictionaryForExecutable("identities", identity.executablePath);
    KQValue bundle = registration.get(kRegisteredBundleIdentifierKey);
    KQValue signing = registration.get(kRegisteredCodeSigningIdentifierKey);
    identity.bundleIdentifier = bundle.isString() ? bundle.stringValue() : std::string();
    identity.codeSigningIdentifier = signing.isString() ? signing.stringValue() : std::string();
    identity.isAppExtension = registration.get(kRegisteredAppExtensionKey).isNumber() &&
                              registration.get(kRegisteredAppExtensionKey).boolValue();
}

}  // namespace kq::detail
