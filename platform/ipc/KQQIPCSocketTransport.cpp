#include "platform/ipc/KQQIPCSocketTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ipc/KQQIPCFrame.h"
#include "platform/ipc/KQQIPCReadingLink.h"
#include "platform/ipc/KQSocketFrames.h"

namespace kq::detail {
namespace {

// Links clients opened to this process's services. A link this process
// opened to another's service keeps nothing alive: a daemon holding its
// registry connection must still idle out.
std::atomic<std::size_t> gServedLinks{0};

// A zero-length frame says "closed on purpose"; a bare end of stream means
// the other process died, and its client may connect again.
//
// One thread per link reads and writes: sends only queue (up to the outbox's
// limit) and wake it, so no caller ever blocks on a peer that does not read.
// A caller waiting for a reply may take the read turn and read the socket
// itself meanwhile (readUntil), delivering what comes as the thread would;
// a peer that lets its queue fill, or takes nothing for the send time-out,
// is dropped. On the serving side every byte must come from the process
// whose identity the link carries.
class SocketLink final : public QIPCLink, public QIPCReadingLink, public std::enable_shared_from_this<SocketLink> {
public:
    SocketLink(int fd, KQPeerIdentity peer, bool clientSide)
        : fd_(fd), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), peer_(std::move(peer)), clientSide_(clientSide) {
        if (!clientSide_) ++gServedLinks;
    }

    ~SocketLink() override {
        if (wake_ >= 0) ::close(wake_);
    }

    void start() {
        auto self = shared_from_this();
        std::thread([self] { self->loop(); }).detach();
    }

    void setEndpoint(std::weak_ptr<QIPCLinkEndpoint> endpoint) override {
        std::lock_guard<std::mutex> lock(mutex_);
        endpoint_ = std::move(endpoint);
    }

    bool sendFrame(const KQData& frame) override {
        if (frame.empty() || frame.size() > kSocketFrameMaxBytes) return false;
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (closed_.load() || dropped_ || fd_ < 0) return false;
        return queueLocked(frame, "does not read");
    }

    void close() override {
        if (closed_.exchange(true)) return;
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (fd_ < 0 || dropped_) return;
        // What was sent before still goes out first; the loop hangs up once it has.
        closing_ = true;
        queueLocked({}, "does not read");
    }

    const KQPeerIdentity& peerIdentity() const override { return peer_; }

private:
    std::shared_ptr<QIPCLinkEndpoint> endpoint() {
        std::lock_guard<std::mutex> lock(mutex_);
        return endpoint_.lock();
    }

    bool queueLocked(const KQData& frame, const char* why) {
        if (!outbox_.send(fd_, frame)) {
            dropLocked(why);
            return false;
        }
        if (!outbox_.empty() || closing_) wakeLoop();
        return true;
    }

    void dropLocked(const char* why) {
        if (dropped_) return;
        dropped_ = true;
        KQLogError(qipcLog(), "dropped the link to %{public}@: %{public}@", peer_.description(), std::string(why));
        ::shutdown(fd_, SHUT_RDWR);
        wakeLoop();
    }

    void wakeLoop() {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }

    // False when the link is over.
    bool serviceWrites() {
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (dropped_) return true;  // the read side sees the hang-up
        if (!outbox_.flush(fd_)) {
            dropLocked("broken socket");
            return true;
        }
        if (outbox_.stalledSeconds() > kSocketSendTimeOutSeconds) dropLocked("took nothing for the send time-out");
        else if (closing_ && outbox_.empty()) ::shutdown(fd_, SHUT_RDWR);
        return true;
    }

    bool wantsWrite() {
        std::lock_guard<std::mutex> lock(writeMutex_);
        return !outbox_.empty();
    }

    // Reads what the socket holds and delivers each whole frame; true when the link is
    // over (`orderly` then tells how). Only the thread holding the read turn calls it.
    bool readAvailable(bool& orderly) {
        const KQPeerIdentity* sender = clientSide_ ? nullptr : &peer_;
        SocketReceiveStatus status = socketReceive(fd_, buffer_, sender);
        if (status == SocketReceiveStatus::Nothing) return false;
        if (status != SocketReceiveStatus::Received) {
            orderly = status != SocketReceiveStatus::Closed || !clientSide_;
            return true;
        }
        for (;;) {
            bool oversized = false;
            auto frame = buffer_.next(oversized);
            if (!frame) {
                if (oversized) {
                    KQLogError(qipcLog(), "dropped the link to %{public}@: oversized frame", peer_.description());
                    orderly = true;
                    return true;
                }
                return false;
            }
            if (frame->empty()) {
                orderly = true;
                return true;
            }
            if (!qipcCheckFrame(*frame)) {
                KQLogError(qipcLog(), "dropped the link to %{public}@: malformed frame", peer_.description());
                orderly = true;
                return true;
            }
            // Once this end closed, it hears nothing more.
            if (!closed_.load())
                if (auto e = endpoint()) e->linkReceivedFrame(*frame);  // decodes it no more
            qipcForgetCheckedFrame();
        }
    }

    bool readUntil(const std::function<bool()>& done, double timeoutSeconds) override {
        {
            std::lock_guard<std::mutex> lock(readMutex_);
            if (callerReads_ || loopReads_ || ended_) return false;
            callerReads_ = true;
        }
        const auto start = std::chrono::steady_clock::now();
        bool over = false, orderly = false;
        while (!done()) {
            // `done` may also come true through another thread (a connection failing its
            // calls): look again at least this often.
            int waitMs = 100;
            if (!std::isinf(timeoutSeconds)) {
                double left = timeoutSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (left <= 0) break;
                waitMs = std::min(waitMs, int(std::ceil(left * 1000)));
            }
            pollfd fds{fd_, POLLIN, 0};
            int r = ::poll(&fds, 1, waitMs);
            if (r < 0 && errno != EINTR) break;
            if (r <= 0) continue;
            if (readAvailable(orderly)) {
                over = true;
                break;
            }
        }
        {
            std::lock_guard<std::mutex> lock(readMutex_);
            callerReads_ = false;
            if (over) {
                ended_ = true;
                endedOrderly_ = orderly;
            }
        }
        readTurn_.notify_all();
        wakeLoop();  // the loop reads again (and ends the link if it is over)
        return true;
    }

    void loop() {
        bool orderly = false;
        for (bool over = false; !over;) {
            bool writing = wantsWrite();
            bool reading;
            {
                std::lock_guard<std::mutex> lock(readMutex_);
                if (ended_) {
                    orderly = endedOrderly_;
                    break;
                }
                reading = !callerReads_;  // a waiting caller reads its own reply
            }
            pollfd fds[2] = {{reading || writing ? fd_ : -1, short((reading ? POLLIN : 0) | (writing ? POLLOUT : 0)), 0},
                             {wake_, POLLIN, 0}};
            int r = ::poll(fds, 2, writing ? 100 : -1);
            if (r < 0 && errno != EINTR) break;
            if (fds[1].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] ssize_t n = ::read(wake_, &count, sizeof count);
            }
            serviceWrites();
            if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            {
                std::lock_guard<std::mutex> lock(readMutex_);
                if (ended_) {  // a caller read the end while this thread polled
                    orderly = endedOrderly_;
                    break;
                }
                if (callerReads_) continue;
                loopReads_ = true;
            }
            over = readAvailable(orderly);
            {
                std::lock_guard<std::mutex> lock(readMutex_);
                loopReads_ = false;
            }
        }
        {
            // No caller reads from here on, and none is still reading the socket we close.
            std::unique_lock<std::mutex> lock(readMutex_);
            ended_ = true;
            readTurn_.wait(lock, [&] { return !callerReads_; });
        }
        bool closedHere = closed_.exchange(true);
        {
            std::lock_guard<std::mutex> lock(writeMutex_);
            ::shutdown(fd_, SHUT_RDWR);
            ::close(fd_);
            fd_ = -1;
        }
        if (!clientSide_) --gServedLinks;
        if (closedHere) return;  // this end closed it: it hears nothing more
        if (auto e = endpoint()) e->linkClosed(clientSide_ && !orderly);
    }

    int fd_;
    int wake_;
    KQPeerIdentity peer_;
    const bool clientSide_;
    std::atomic<bool> closed_{false};
    std::mutex mutex_;
    std::mutex writeMutex_;
    SocketOutbox outbox_;
    SocketFrameBuffer buffer_;  // read by whichever thread holds the read turn
    std::mutex readMutex_;
    std::condition_variable readTurn_;
    bool loopReads_ = false;
    bool callerReads_ = false;
    bool ended_ = false;  // the link is over (seen by a caller's read, or the loop ends)
    bool endedOrderly_ = false;
    bool closing_ = false;
    bool dropped_ = false;
    std::weak_ptr<QIPCLinkEndpoint> endpoint_;
};

struct Listener {
    std::string service;
    std::string boundPath;  // empty for a socket the launch host handed over
    int fd = -1;
    int wake[2] = {-1, -1};
    std::weak_ptr<QIPCAcceptor> acceptor;
    const QIPCAcceptor* acceptorKey = nullptr;
};

void acceptLoop(std::shared_ptr<Listener> listener) {
    for (;;) {
        pollfd fds[2] = {{listener->fd, POLLIN, 0}, {listener->wake[0], POLLIN, 0}};
        int r = ::poll(fds, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (fds[1].revents & (POLLIN | POLLHUP))) break;
        if (!(fds[0].revents & POLLIN)) {
            if (fds[0].revents & (POLLERR | POLLNVAL)) break;
            continue;
        }
        int fd = socketAccept(listener->fd);
        if (fd < 0) continue;
        auto acceptor = listener->acceptor.lock();
        auto identity = socketPeerIdentity(fd);
        if (!acceptor || !identity) {
            ::close(fd);
            if (!acceptor) break;
            continue;
        }
        auto link = std::make_shared<SocketLink>(fd, std::move(*identity), false);
        acceptor->acceptLink(link);
        link->start();
    }
    ::close(listener->wake[0]);
    if (!listener->boundPath.empty()) {
        ::close(listener->fd);
        ::unlink(listener->boundPath.c_str());
    }
    // A handed-over socket stays open: the launch host takes it back when we exit.
}

std::map<std::string, int> handedOverSockets() {
    std::map<std::string, int> out;
    const char* env = std::getenv("KQ_SOCKET_FDS");
    if (!env) return out;
    std::string all = env;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string pair = all.substr(start, end - start);
        size_t eq = pair.rfind('=');
        if (eq != std::string::npos && eq > 0) {
            int fd = std::atoi(pair.c_str() + eq + 1);
            if (fd > 2 && ::fcntl(fd, F_GETFD) >= 0) {
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
                int on = 1;
                ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
                out[pair.substr(0, eq)] = fd;
            }
        }
        start = end + 1;
    }
    return out;
}

class SocketTransport final : public QIPCTransport {
public:
    SocketTransport() : handedOver_(handedOverSockets()) {}

    bool listen(const std::string& service, std::weak_ptr<QIPCAcceptor> acceptor, const KQPeerIdentity&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (listeners_.count(service)) return false;
        auto listener = std::make_shared<Listener>();
        listener->service = service;
        listener->acceptorKey = acceptor.lock().get();
        listener->acceptor = std::move(acceptor);
        auto handed = handedOver_.find(service);
        if (handed != handedOver_.end()) {
            listener->fd = handed->second;
        } else {
            auto path = qipcSocketPath(service);
            if (!path) {
                KQLogError(qipcLog(), "no socket can be made for %{public}@", service);
                return false;
            }
            listener->fd = socketListen(*path);
            if (listener->fd < 0) return false;
            listener->boundPath = *path;
        }
        if (::pipe2(listener->wake, O_CLOEXEC) != 0) {
            if (!listener->boundPath.empty()) ::close(listener->fd);
            return false;
        }
        listeners_[service] = listener;
        std::thread(acceptLoop, listener).detach();
        return true;
    }

    void stopListening(const std::string& service, const QIPCAcceptor* acceptor) override {
        std::shared_ptr<Listener> listener;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = listeners_.find(service);
            if (it == listeners_.end()) return;
            if (it->second->acceptorKey != acceptor && !it->second->acceptor.expired()) return;
            listener = it->second;
            listeners_.erase(it);
        }
        ::close(listener->wake[1]);  // the accept loop ends and cleans up
    }

    std::shared_ptr<QIPCLink> connect(const std::string& service, std::weak_ptr<QIPCLinkEndpoint> endpoint,
                                      const KQPeerIdentity&) override {
        auto path = qipcSocketPath(service);
        if (!path) return nullptr;
        int fd = socketConnect(*path);
        if (fd < 0) return nullptr;
        auto identity = socketPeerIdentity(fd);
        if (!identity) {
            ::close(fd);
            return nullptr;
        }
        auto link = std::make_shared<SocketLink>(fd, std::move(*identity), true);
        link->setEndpoint(std::move(endpoint));
        link->start();
        return link;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Listener>> listeners_;
    std::map<std::string, int> handedOver_;
};

}  // namespace

QIPCTransport& socketTransport() {
    static SocketTransport* transport = new SocketTransport();  // threads may outlive exit
    return *transport;
}

QIPCTransport* socketTransportIfSelected() {
    static const bool selected = [] {
        const char* env = std::getenv("KQ_TRANSPORT");
        return env && std::strcmp(env, "sockets") == 0;
    }();
    return selected ? &socketTransport() : nullptr;
}

std::size_t socketServedLinkCount() { return gServedLinks.load(); }

}  // namespace kq::detail
