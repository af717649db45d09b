/*
 * Keeps one socket to the launch host for the whole process and shares it among callers. A request
 * is stamped with a rid and written under writeMutex_, then its caller sleeps until a detached
 * reader thread files the matching reply. The same thread routes the host's pushes to tokens,
 * distributed notifications, activities and launch streams. The socket is opened on the first
 * request and reopened by a later one after a loss, when live tokens and the distributed listener
 * are announced anew.
 */
#include "platform/launch/KQLaunchHostClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ipc/KQSocketFrames.h"
#include "platform/launch/KQActivityHost.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQDistributedNotificationTransport.h"
#include "platform/notify/KQKelpraBackend.h"

namespace kq::detail {
namespace {

KQ_LOG_HANDLE(hostLog, "com.kq.launch", "host-client")

struct Token {
    std::string name;
    KQQueueRef queue;
    KQKelpra::Handler handler;
    bool changed = false;
};

// One socket, one reader thread; requests wait for their reply.
class HostLine : public KelpraBackend {
public:
    static HostLine& shared() {
        static HostLine* line = new HostLine();  // the reader thread may outlive exit
        return *line;
    }

    // Sends one message and blocks for its reply. The timeout is handed separately to connecting,
    // writing and waiting, so the whole call can last longer than one timeout.
    std::optional<KQDictionary> request(KQDictionary message, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        int64_t rid = nextRequest_++;
        message.set("rid", rid);
        int fd = -1;
        uint64_t generation = 0;
        bool sent = false;
        bool stuck = false;
        // A second try covers a host that went away since the last request, not one that stopped reading.
        for (int attempt = 0; attempt < 2 && !sent && !stuck; ++attempt) {
            if (!connectLocked(timeout)) return std::nullopt;
            fd = fd_;
            generation = generation_;
            // mutex_ is released for the write so that the reader can go on filing replies
            // meanwhile.
            lock.unlock();
            {
                // Still the live socket? (the reader closes a dead one under this lock)
                std::lock_guard<std::mutex> w(writeMutex_);
                // Since the lock was dropped, fd may have been closed and its number given to a
                // new socket, so the generation is compared too.
                bool current;
                {
                    std::lock_guard<std::mutex> check(mutex_);
                    current = fd_ == fd && generation_ == generation;
                }
                sent = current && socketWriteDictionary(fd, message, timeout);
                stuck = current && !sent && errno == ETIMEDOUT;
                // Cut mid-frame or broken: the reader ends this line and closes it.
                if (current && !sent) ::shutdown(fd, SHUT_RDWR);
            }
            lock.lock();
            // Forgetting the socket makes the next attempt connect afresh; the reader later sees
            // the changed generation and does not count the loss twice.
            if (!sent && fd_ == fd) {
                fd_ = -1;
                ++generation_;
            }
        }
        if (!sent) {
            if (stuck) KQLogError(hostLog(), "the launch host took no request for %lld ms", (long long)timeout.count());
            return std::nullopt;
        }
        // The predicate is tested before sleeping, so a reply filed during the write is not
        // missed. A changed generation means the line that carried the request is gone, which ends
        // the wait early.
        bool done = replied_.wait_for(lock, timeout, [&] { return replies_.count(rid) || generation_ != generation; });
        if (!done || !replies_.count(rid)) return std::nullopt;
        KQDictionary reply = std::move(replies_[rid]);
        replies_.erase(rid);
        return reply;
    }

    bool checkIn(const std::string& label) {
        auto reply = request({{"op", "checkin"}, {"label", label}}, std::chrono::seconds(10));
        return reply && reply->get("ok").boolValue();
    }

    // Asks the host for every other process's distributed posts.
    bool listenForDistributedNotifications() {
        {
            // Set before asking, so that a reconnect inside request already announces the
            // listener; undone when no reply comes.
            std::lock_guard<std::mutex> lock(mutex_);
            listensDistributed_ = true;
        }
        if (request({{"op", "dn-listen"}}, kTimeout)) return true;
        std::lock_guard<std::mutex> lock(mutex_);
        listensDistributed_ = false;
        return false;
    }

    // ---- KelpraBackend

    KQKelpraStatus post(const std::string& name) override {
        if (name.empty()) return KQKelpraStatus::InvalidName;
        return request({{"op", "post"}, {"name", name}}, kTimeout) ? KQKelpraStatus::OK : KQKelpraStatus::Failed;
    }

    int registerToken(const std::string& name, KQQueueRef queue, KQKelpra::Handler handler) override {
        if (name.empty()) return KQKelpra::kInvalidToken;
        int token;
        {
            // The token is stored before the host hears of it, because a fire may arrive ahead of
            // the reply. If request has to connect first, connectLocked announces this token too,
            // so the host gets the same id twice.
            std::lock_guard<std::mutex> lock(mutex_);
            token = nextToken_++;
            tokens_[token] = Token{name, std::move(queue), std::move(handler), false};
        }
        if (!request({{"op", "register"}, {"name", name}, {"id", token}}, kTimeout)) {
            std::lock_guard<std::mutex> lock(mutex_);
            tokens_.erase(token);
            return KQKelpra::kInvalidToken;
        }
        return token;
    }

    KQKelpraStatus check(int token, bool* changed) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = tokens_.find(token);
        if (it == tokens_.end()) return KQKelpraStatus::InvalidToken;
        if (changed) *changed = it->second.changed;
        // Reading clears the flag, even when changed is null: after one fire, the first check
        // reports true and the next false.
        it->second.changed = false;
        return KQKelpraStatus::OK;
    }

    KQKelpraStatus setState(int token, uint64_t state) override {
        // State is addressed by name, not by token. An empty name can only mean an unknown token,
        // as registerToken refuses empty names.
        std::string name = nameOf(token);
        if (name.empty()) return KQKelpraStatus::InvalidToken;
        return request({{"op", "set"}, {"name", name}, {"state", state}}, kTimeout) ? KQKelpraStatus::OK
                                                                                    : KQKelpraStatus::Failed;
    }

    KQKelpraStatus getState(int token, uint64_t* state) override {
        std::string name = nameOf(token);
        if (name.empty()) return KQKelpraStatus::InvalidToken;
        auto reply = request({{"op", "get"}, {"name", name}}, kTimeout);
        if (!reply) return KQKelpraStatus::Failed;
        if (state) *state = reply->get("state").unsignedValue();
        return KQKelpraStatus::OK;
    }

    KQKelpraStatus cancel(int token) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Erasing first stops callbacks already queued, since they check the token again
            // before running. The host's answer is ignored: the token is gone here either way.
            if (!tokens_.erase(token)) return KQKelpraStatus::InvalidToken;
        }
        request({{"op", "cancel"}, {"id", token}}, kTimeout);
        return KQKelpraStatus::OK;
    }

    bool isValid(int token) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return tokens_.count(token) > 0;
    }

    // Only this process's tokens: the state lives in the broker.
    void reset() override {
        // nextToken_ is not rewound, so a late fire for a dropped token cannot reach a newer one.
        std::lock_guard<std::mutex> lock(mutex_);
        tokens_.clear();
    }

private:
    static constexpr std::chrono::milliseconds kTimeout{10000};

    std::string nameOf(int token) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = tokens_.find(token);
        return it == tokens_.end() ? std::string() : it->second.name;
    }

    // Must be called with mutex_ held. Until it is released no other thread can learn the new fd,
    // so the writes below need no writeMutex_.
    bool connectLocked(std::chrono::milliseconds timeout) {
        if (fd_ >= 0) return true;
        auto path = runSocketPath("notify.sock");
        if (!path) return false;
        // The host reads nothing of ours before it greets us.
        int fd = socketConnectGreeted(*path, timeout);
        if (fd < 0) return false;
        fd_ = fd;
        // Connections and losses both raise the number: the first connection is 1, its loss makes
        // 2, the next connection is 3.
        uint64_t generation = ++generation_;
        // A new broker knows nothing of us: register the live tokens again.
        for (const auto& [id, token] : tokens_)
            socketWriteDictionary(fd, {{"op", "register"}, {"name", token.name}, {"id", id}, {"rid", int64_t(0)}});
        // These announcements use rid 0, which no request waits for because nextRequest_ starts at
        // 1.
        if (listensDistributed_) socketWriteDictionary(fd, {{"op", "dn-listen"}, {"rid", int64_t(0)}});
        std::thread([this, fd, generation] { readLoop(fd, generation); }).detach();
        return true;
    }

    // Runs on its own thread until a read yields anything but a whole frame. The deliveries below
    // are called on this thread, so a request made from inside one would wait for a reply that
    // only this thread can read.
    void readLoop(int fd, uint64_t generation) {
        for (;;) {
            KQDictionary message;
            if (socketReadDictionary(fd, message) != SocketReadStatus::Frame) break;
            std::string op = message.get("op").stringValue();
            if (op == "reply") {
                std::lock_guard<std::mutex> lock(mutex_);
                replies_[message.get("rid").integerValue()] = message;
                replied_.notify_all();
            } else if (op == "dn") {
                deliverDistributedNotificationFromElsewhere(
                    {message.get("name").stringValue(), message.get("object").stringValue(),
                     message.get("userInfo").dictionaryValue()},
                    message.get("immediate").boolValue());
            } else if (op == "fire") {
                fire(message.get("id").intValue());
            } else if (op == "event" && message.get("registered").boolValue()) {
                deliverRegisteredActivity(message.get("event").dictionaryValue().get("Activity").stringValue());
            } else if (op == "event") {
                // This is the live path too: host events enter the streams through the same call
                // the tests use.
                KQLaunchTesting::deliverEvent(message.get("stream").stringValue(),
                                              message.get("event").dictionaryValue());
            }
        }
        KQLogError(hostLog(), "lost the launch host");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // fd is still open here, so its number cannot belong to another connection yet. The
            // generation moves only if request has not already counted this loss.
            if (fd_ == fd) fd_ = -1;
            if (generation_ == generation) ++generation_;
            replied_.notify_all();
        }
        // Closing waits for any write in progress; a writer that comes later finds the line
        // changed and leaves the number alone.
        std::lock_guard<std::mutex> w(writeMutex_);
        ::close(fd);
    }

    void fire(int token) {
        KQQueueRef queue;
        KQKelpra::Handler handler;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = tokens_.find(token);
            if (it == tokens_.end()) return;
            // Set even without a queue or handler, for tokens that are polled through check.
            it->second.changed = true;
            queue = it->second.queue;
            handler = it->second.handler;
        }
        // Queued outside the lock with copies. The token is checked again when the block runs,
        // because cancel may have come in between.
        if (queue && handler) queue->async([this, token, handler] {
            if (isValid(token)) handler(token);
        });
    }

    // Guards the connection state, tokens and replies below. Where both locks are needed
    // writeMutex_ is taken first, so taking it while holding mutex_ could deadlock.
    std::mutex mutex_;
    std::mutex writeMutex_;
    std::condition_variable replied_;
    int fd_ = -1;
    uint64_t generation_ = 0;
    int64_t nextRequest_ = 1;
    int nextToken_ = 1;
    bool listensDistributed_ = false;
    std::map<int, Token> tokens_;
    std::map<int64_t, KQDictionary> replies_;
};

}  // namespace
}  // namespace kq::detail

bool KQLaunchHostClient::installKelpraBackend() {
    auto& line = kq::detail::HostLine::shared();
    // Any reply proves that a broker is there; without one the current backend stays in place.
    if (!line.request({{"op", "hello"}}, std::chrono::seconds(10))) return false;
    // Not owned: the line outlives every caller.
    kq::detail::setKelpraBackend(std::shared_ptr<kq::detail::KelpraBackend>(&line, [](kq::detail::KelpraBackend*) {}));
    return true;
}

bool KQLaunchHostClient::installDistributedNotificationTransport() {
    auto& line = kq::detail::HostLine::shared();
    if (!line.listenForDistributedNotifications()) return false;
    // The host names the poster: the object is not sent.
    kq::detail::setDistributedNotificationOutbound([&line](const KQDistributedNotification& n, bool immediately) {
        if (n.name.empty()) return;
        if (!line.request({{"op", "dn-post"}, {"name", n.name}, {"userInfo", n.userInfo}, {"immediate", immediately}},
                          std::chrono::seconds(10)))
            KQLogError(kq::detail::hostLog(), "could not send a distributed notification to the launch host");
    });
    return true;
}

bool KQLaunchHostClient::checkIn(const std::string& label) { return kq::detail::HostLine::shared().checkIn(label); }

std::optional<KQDictionary> KQLaunchHostClient::request(KQDictionary message, std::chrono::milliseconds timeout) {
    return kq::detail::HostLine::shared().request(std::move(message), timeout);
}

bool KQLaunchHostClient::setJobEnabled(const std::string& label, bool enabled) {
    auto reply = request({{"op", enabled ? "enable" : "disable"}, {"label", label}});
    return reply && reply->get("ok").boolValue();
}
