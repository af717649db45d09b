#include "platform/ipc/KQQIPCSocketTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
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
#include <utility>
#include <vector>

#include "platform/ipc/KQCallerLines.h"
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
// One thread per link reads it. Sends go out straight from the caller's
// bytes; what the socket does not take at once waits in the outbox for the
// process's writer thread (SocketWriter), so no caller ever blocks on a peer
// that does not read, and a peer that lets its queue fill, or takes nothing
// for the send time-out, is dropped. On the serving side every byte must come
// from the process whose identity the link carries; the client side holds what
// it sends until the server's greeting says that identity was taken.
//
// Threads wait in the socket itself where they can: a thread woken from a
// blocking read runs far sooner than one woken from poll. The serving side's
// thread is its only reader and blocks in the socket. On the client side a
// caller waiting for a reply takes the read turn and reads the socket itself
// (readUntil), delivering what comes as the thread would; the link's thread
// meanwhile waits in epoll without the socket, so taking and handing back the
// turn never wakes it. A synchronous call takes the turn before it sends
// (sendThenReadUntil): a quick reply then never finds the thread still waiting
// for the socket, to be handed over or to wake it for nothing.
class SocketLink final : public QIPCLink, public QIPCReadingLink, public std::enable_shared_from_this<SocketLink> {
public:
    SocketLink(int fd, KQPeerIdentity peer, bool clientSide)
        : fd_(fd), peer_(std::move(peer)), clientSide_(clientSide) {
        if (!clientSide_) {
            ++gServedLinks;
            loopReads_ = true;  // for good: nobody else reads a served link
            greeted_ = greetingRead_ = true;  // the server greeted when it accepted
            return;
        }
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        poller_ = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.u32 = kWakeEvent;
        ::epoll_ctl(poller_, EPOLL_CTL_ADD, wake_, &wake);
        // A caller's blocking read comes back this often to look at its call again.
        timeval look{0, kCallerLookMs * 1000};
        timedReads_ = ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &look, sizeof look) == 0;
    }

    ~SocketLink() override {
        if (wake_ >= 0) ::close(wake_);
        if (poller_ >= 0) ::close(poller_);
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
        bool backlog;
        {
            std::lock_guard<std::mutex> lock(writeMutex_);
            if (closed_.load() || dropped_ || fd_ < 0) return false;
            if (!queueLocked(frame, "does not read")) return false;
            backlog = !outbox_.empty();
        }
        if (backlog) watchWrites();
        return true;
    }

    void close() override {
        if (closed_.exchange(true)) return;
        bool backlog;
        {
            std::lock_guard<std::mutex> lock(writeMutex_);
            if (fd_ < 0 || dropped_) return;
            // What was sent before still goes out first; the hang-up follows once it has.
            closing_ = true;
            if (!queueLocked({}, "does not read")) return;
            backlog = !outbox_.empty();
            if (!backlog) ::shutdown(fd_, SHUT_RDWR);
        }
        if (backlog) watchWrites();
    }

    const KQPeerIdentity& peerIdentity() const override { return peer_; }

    // The writer thread's turn with a backlog: false once there is nothing more
    // to watch (sent, dropped or ended), the socket then no longer in `poller`.
    bool flushBacklog(int poller) {
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (fd_ < 0) return false;  // closed, and with it gone from the poller
        if (!dropped_) {
            if (!outbox_.flush(fd_)) dropLocked("broken socket");
            else if (outbox_.stalledSeconds() > kSocketSendTimeOutSeconds) dropLocked("took nothing for the send time-out");
        }
        if (!dropped_ && !outbox_.empty()) return true;
        if (!dropped_ && closing_) ::shutdown(fd_, SHUT_RDWR);
        ::epoll_ctl(poller, EPOLL_CTL_DEL, fd_, nullptr);
        return false;
    }

    // Puts the socket in the writer's poller while a backlog waits; false when none does
    // (or it waits for the greeting, which releases it).
    bool watchBacklog(int poller) {
        std::lock_guard<std::mutex> lock(writeMutex_);
        if (fd_ < 0 || dropped_ || outbox_.empty() || !greeted_) return false;
        epoll_event event{};
        event.events = EPOLLOUT;
        event.data.ptr = this;
        return ::epoll_ctl(poller, EPOLL_CTL_ADD, fd_, &event) == 0 || errno == EEXIST;
    }

private:
    void watchWrites();

    std::shared_ptr<QIPCLinkEndpoint> endpoint() {
        std::lock_guard<std::mutex> lock(mutex_);
        return endpoint_.lock();
    }

    bool queueLocked(const KQData& frame, const char* why) {
        if (!greeted_) {
            if (outbox_.add(frame)) return true;
            dropLocked("more waits for its greeting than the outbox holds");
            return false;
        }
        const bool fits = outbox_.fits(frame);
        if (!outbox_.send(fd_, frame)) {
            // A frame that fits and still cannot go out met a socket the peer has closed.
            dropLocked(fits ? "broken socket" : why);
            return false;
        }
        return true;
    }

    // The reading thread sees the hang-up.
    void dropLocked(const char* why) {
        if (dropped_) return;
        dropped_ = true;
        KQCallerLogError(qipcLog(), "dropped the link to %{public}@: %{public}@", peer_.description(), std::string(why));
        ::shutdown(fd_, SHUT_RDWR);
        wakeLoop();
    }

    // The server took our identity: what waited for it goes out, a close behind it.
    void greeted() {
        bool backlog;
        {
            std::lock_guard<std::mutex> lock(writeMutex_);
            greeted_ = true;
            if (fd_ < 0 || dropped_) return;
            if (!outbox_.flush(fd_)) return dropLocked("broken socket");
            backlog = !outbox_.empty();
            if (!backlog && closing_) ::shutdown(fd_, SHUT_RDWR);
        }
        if (backlog) watchWrites();
    }

    void wakeLoop() {
        if (wake_ < 0) return;  // a served link's thread wakes from the socket
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }

    // Reads what the socket holds (`wait`: blocking in it, on the client side for the
    // look interval at most) and delivers each whole frame; true when the link is over
    // (`orderly` then tells how). Only the thread holding the read turn calls it.
    bool readAvailable(bool& orderly, bool wait) {
        const KQPeerIdentity* sender = clientSide_ ? nullptr : &peer_;
        SocketReceiveStatus status = socketReceive(fd_, buffer_, sender, wait);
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
                    KQCallerLogError(qipcLog(), "dropped the link to %{public}@: oversized frame", peer_.description());
                    orderly = true;
                    return true;
                }
                return false;
            }
            if (frame->empty()) {
                orderly = true;
                return true;
            }
            if (!greetingRead_) {
                // The server speaks first, once it took our identity: anything else is no server of ours.
                if (!isSocketGreeting(*frame)) {
                    KQCallerLogError(qipcLog(), "dropped the link to %{public}@: it did not greet", peer_.description());
                    orderly = true;
                    return true;
                }
                greetingRead_ = true;
                greeted();
                continue;
            }
            if (!qipcCheckFrame(*frame)) {
                KQCallerLogError(qipcLog(), "dropped the link to %{public}@: malformed frame", peer_.description());
                orderly = true;
                return true;
            }
            // Once this end closed, it hears nothing more.
            if (!closed_.load())
                if (auto e = endpoint()) e->linkReceivedFrame(*frame);  // decodes it no more
            qipcForgetCheckedFrame();
        }
    }

    // Whether the client link's thread waits for the socket: not while a caller holds
    // the read turn. Called with readMutex_ held.
    void updateInterestLocked() {
        const bool wanted = !callerReads_;
        if (wanted == armed_) return;
        epoll_event event{};
        event.events = wanted ? uint32_t(EPOLLIN) : 0u;
        event.data.u32 = kSocketEvent;
        const int op = !registered_ ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        if (wanted && ::epoll_ctl(poller_, op, fd_, &event) != 0) return;
        if (!wanted && registered_ && ::epoll_ctl(poller_, EPOLL_CTL_MOD, fd_, &event) != 0) return;
        registered_ = registered_ || wanted;
        armed_ = wanted;
    }

    // A hang-up is reported even with no events asked for: out of the poller
    // altogether then, or it would wake the thread again and again.
    void unregisterLocked() {
        if (registered_) ::epoll_ctl(poller_, EPOLL_CTL_DEL, fd_, nullptr);
        registered_ = armed_ = false;
    }

    bool readUntil(const std::function<bool()>& done, double timeoutSeconds) override {
        if (!takeReadTurn()) return false;
        readWithTurn(done, timeoutSeconds);
        return true;
    }

    bool sendThenReadUntil(const std::function<bool()>& send, const std::function<bool()>& done,
                           double timeoutSeconds) override {
        const bool turn = takeReadTurn();
        bool read = false;
        try {
            read = send();
        } catch (...) {
            if (turn) giveBackReadTurn(false, false);  // or nobody would read the link again
            throw;
        }
        if (!turn) return read && readUntil(done, timeoutSeconds);
        if (read) readWithTurn(done, timeoutSeconds);
        else giveBackReadTurn(false, false);
        return read;
    }

    // The caller's read turn, when nobody else reads; the link's thread then no
    // longer waits for the socket.
    bool takeReadTurn() {
        std::unique_lock<std::mutex> lock(readMutex_);
        // The client link's thread only takes what is there already (the greeting, a frame nobody waited
        // for): the caller waits for that instead of leaving its reply to the thread.
        if (clientSide_) readTurn_.wait(lock, [&] { return !loopReads_ || ended_; });
        if (callerReads_ || loopReads_ || ended_) return false;
        callerReads_ = true;
        updateInterestLocked();
        return true;
    }

    // Reads holding the turn, then gives it back.
    void readWithTurn(const std::function<bool()>& done, double timeoutSeconds) {
        const auto start = std::chrono::steady_clock::now();
        bool over = false, orderly = false;
        while (!done()) {
            // `done` may also come true through another thread (a connection failing its
            // calls): look again at least this often.
            int waitMs = kCallerLookMs;
            if (!std::isinf(timeoutSeconds)) {
                double left = timeoutSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (left <= 0) break;
                waitMs = std::min(waitMs, int(std::ceil(left * 1000)));
            }
            bool wait = true;
            // The last stretch of a time-out polls for just that long.
            if (waitMs < kCallerLookMs || !timedReads_) {
                pollfd fds{fd_, POLLIN, 0};
                int r = ::poll(&fds, 1, waitMs);
                if (r < 0 && errno != EINTR) break;
                if (r <= 0) continue;
                wait = false;
            }
            if (readAvailable(orderly, wait)) {
                over = true;
                break;
            }
        }
        giveBackReadTurn(over, orderly);
    }

    void giveBackReadTurn(bool over, bool orderly) {
        {
            std::lock_guard<std::mutex> lock(readMutex_);
            callerReads_ = false;
            if (over) {
                ended_ = true;
                endedOrderly_ = orderly;
            }
            // The thread reads again, woken by the socket itself when bytes wait; an
            // ending thread only waits for the turn.
            if (!ended_) updateInterestLocked();
        }
        readTurn_.notify_all();
        if (over) wakeLoop();  // the thread ends the link
    }

    // Served links: this thread alone reads, blocking in the socket.
    bool serveReads() {
        bool orderly = false;
        while (!readAvailable(orderly, true)) {
        }
        return orderly;
    }

    // Client links: reads while no caller does.
    bool clientReads() {
        bool orderly = false;
        for (bool over = false; !over;) {
            {
                std::lock_guard<std::mutex> lock(readMutex_);
                if (ended_) return endedOrderly_;
                updateInterestLocked();
            }
            epoll_event events[2];
            int r = ::epoll_wait(poller_, events, 2, -1);
            if (r < 0 && errno != EINTR) break;
            uint32_t socketEvents = 0;
            for (int i = 0; i < r; ++i) {
                if (events[i].data.u32 == kSocketEvent) {
                    socketEvents = events[i].events;
                } else {
                    uint64_t count;
                    [[maybe_unused]] ssize_t n = ::read(wake_, &count, sizeof count);
                }
            }
            if (!socketEvents) continue;
            {
                std::lock_guard<std::mutex> lock(readMutex_);
                if (ended_) return endedOrderly_;  // a caller read the end while this thread waited
                if (callerReads_) {
                    if (socketEvents & (EPOLLHUP | EPOLLERR)) unregisterLocked();
                    continue;
                }
                loopReads_ = true;
            }
            over = readAvailable(orderly, false);
            {
                std::lock_guard<std::mutex> lock(readMutex_);
                loopReads_ = false;
            }
            readTurn_.notify_all();
        }
        return orderly;
    }

    void loop() {
        const bool orderly = clientSide_ ? clientReads() : serveReads();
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
            ::close(fd_);  // out of the writer's poller with it
            fd_ = -1;
        }
        if (!clientSide_) --gServedLinks;
        if (closedHere) return;  // this end closed it: it hears nothing more
        if (auto e = endpoint()) e->linkClosed(clientSide_ && !orderly);
    }

    static constexpr uint32_t kWakeEvent = 0;
    static constexpr uint32_t kSocketEvent = 1;
    static constexpr int kCallerLookMs = 100;

    int fd_;
    int wake_ = -1;    // client links
    int poller_ = -1;  // client links
    bool timedReads_ = false;  // a blocking read comes back after the look interval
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
    bool registered_ = false;  // the socket is in poller_
    bool armed_ = false;       // … and waited for
    bool ended_ = false;  // the link is over (seen by a caller's read, or the loop ends)
    bool endedOrderly_ = false;
    bool closing_ = false;
    bool dropped_ = false;
    bool greeted_ = false;       // under writeMutex_: frames go out (they wait in the outbox before)
    bool greetingRead_ = false;  // by the thread holding the read turn
    std::weak_ptr<QIPCLinkEndpoint> endpoint_;
};

// The one thread of the process that sends what links could not send at once:
// it waits for their sockets to take more, and drops a peer that takes nothing
// for the send time-out. Links with a backlog are few; it sleeps without any.
class SocketWriter {
public:
    static SocketWriter& shared() {
        static SocketWriter* writer = new SocketWriter();  // its thread may outlive exit
        return *writer;
    }

    void watch(const std::shared_ptr<SocketLink>& link) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (links_.count(link.get()) || !link->watchBacklog(poller_)) return;
            links_.emplace(link.get(), link);
        }
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }

private:
    SocketWriter() : poller_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.ptr = nullptr;
        ::epoll_ctl(poller_, EPOLL_CTL_ADD, wake_, &wake);
        std::thread([this] { run(); }).detach();
    }

    void run() {
        for (;;) {
            bool idle;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                idle = links_.empty();
            }
            // While a backlog waits, the stall time-out is looked at this often.
            epoll_event events[16];
            int r = ::epoll_wait(poller_, events, 16, idle ? -1 : 100);
            if (r < 0 && errno != EINTR) return;
            for (int i = 0; i < r; ++i) {
                if (events[i].data.ptr) continue;
                uint64_t count;
                [[maybe_unused]] ssize_t n = ::read(wake_, &count, sizeof count);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = links_.begin(); it != links_.end();) {
                if (it->second->flushBacklog(poller_)) ++it;
                else it = links_.erase(it);
            }
        }
    }

    const int poller_;
    const int wake_;
    std::mutex mutex_;
    std::map<SocketLink*, std::shared_ptr<SocketLink>> links_;
};

void SocketLink::watchWrites() { SocketWriter::shared().watch(shared_from_this()); }

struct Listener {
    std::string service;
    std::string boundPath;  // empty for a socket the launch host handed over
    int fd = -1;
    int wake[2] = {-1, -1};
    std::weak_ptr<QIPCAcceptor> acceptor;
    const QIPCAcceptor* acceptorKey = nullptr;
    // Connections the launch host accepted (and checked) before it started us.
    std::vector<int> accepted;
    // The accept loop's end, which stopListening waits for: its socket is gone when that returns.
    std::mutex endMutex;
    std::condition_variable endChanged;
    std::thread::id loopThread;
    bool ended = false;
};

// False once nobody accepts for the listener any more.
bool serveAccepted(Listener& listener, int fd) {
    auto acceptor = listener.acceptor.lock();
    auto identity = acceptor ? socketAdmitPeer(fd) : std::nullopt;
    if (!acceptor || !identity) {
        ::close(fd);
        return acceptor != nullptr;
    }
    auto link = std::make_shared<SocketLink>(fd, std::move(*identity), false);
    acceptor->acceptLink(link);
    link->start();
    return true;
}

void acceptLoop(std::shared_ptr<Listener> listener) {
    {
        std::lock_guard<std::mutex> lock(listener->endMutex);
        listener->loopThread = std::this_thread::get_id();
    }
    bool serving = true;
    for (int fd : std::exchange(listener->accepted, {}))
        if (serving) serving = serveAccepted(*listener, fd);
        else ::close(fd);
    while (serving) {
        pollfd fds[2] = {{listener->fd, POLLIN, 0}, {listener->wake[0], POLLIN, 0}};
        int r = ::poll(fds, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (fds[1].revents & (POLLIN | POLLHUP))) break;
        if (!(fds[0].revents & POLLIN)) {
            if (fds[0].revents & (POLLERR | POLLNVAL)) break;
            continue;
        }
        int fd = socketAccept(listener->fd);
        if (fd >= 0) serving = serveAccepted(*listener, fd);
    }
    ::close(listener->wake[0]);
    if (!listener->boundPath.empty()) {
        ::close(listener->fd);
        ::unlink(listener->boundPath.c_str());
    }
    // A handed-over socket stays open: the launch host takes it back when we exit.
    std::lock_guard<std::mutex> lock(listener->endMutex);
    listener->ended = true;
    listener->endChanged.notify_all();
}

// "service=fd;..." from the launch host: its listening sockets (KQ_SOCKET_FDS)
// or the connections it accepted for us (KQ_ACCEPTED_FDS).
std::multimap<std::string, int> handedOverDescriptors(const char* variable) {
    std::multimap<std::string, int> out;
    const char* env = std::getenv(variable);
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
                out.emplace(pair.substr(0, eq), fd);
            }
        }
        start = end + 1;
    }
    return out;
}

class SocketTransport final : public QIPCTransport {
public:
    SocketTransport()
        : handedOver_(handedOverDescriptors("KQ_SOCKET_FDS")), accepted_(handedOverDescriptors("KQ_ACCEPTED_FDS")) {}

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
            auto [from, to] = accepted_.equal_range(service);
            for (auto it = from; it != to; ++it) listener->accepted.push_back(it->second);
            accepted_.erase(from, to);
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
        // Its socket goes before this returns (a listener must not outlive its owner, whose root
        // may go next), unless the loop itself stops listening or hangs in an acceptor that waits.
        std::unique_lock<std::mutex> lock(listener->endMutex);
        if (listener->loopThread != std::this_thread::get_id())
            listener->endChanged.wait_for(lock, std::chrono::seconds(2), [&] { return listener->ended; });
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
    std::multimap<std::string, int> handedOver_;
    std::multimap<std::string, int> accepted_;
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
