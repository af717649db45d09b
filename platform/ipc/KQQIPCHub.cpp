// The in-process transport: services registered by name, links as pairs of
// ends that hand frames straight to the other end's endpoint.

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/ipc/KQPeerIdentity.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/ipc/KQQIPCTransport.h"
#include "platform/ipc/KQQIPCSocketTransport.h"

namespace kq::detail {
namespace {

// State shared by the two ends of one link. The mutex guards closed and endpoints; service is set
// before the pair is published. Endpoints are weak, so an open link does not keep either
// connection alive.
struct HubPair {
    std::mutex mutex;
    // Goes from false to true once and is never reset; a client that reconnects gets a new pair.
    bool closed = false;
    std::string service;
    std::weak_ptr<QIPCLinkEndpoint> endpoints[2];  // 0 client, 1 server
};

// One end of a pair. side_ is this end's index in endpoints, so 1 - side_ is the other: the client
// (0) sends to 1, the server (1) to 0.
class HubLink : public QIPCLink {
public:
    HubLink(std::shared_ptr<HubPair> pair, int side, KQPeerIdentity peer)
        : pair_(std::move(pair)), side_(side), peer_(std::move(peer)) {}

    void setEndpoint(std::weak_ptr<QIPCLinkEndpoint> endpoint) override {
        std::lock_guard<std::mutex> lock(pair_->mutex);
        pair_->endpoints[side_] = std::move(endpoint);
    }

    // Delivers synchronously on the caller's thread. True means the pair was open, not that an
    // endpoint was there to take the frame.
    bool sendFrame(const KQData& frame) override {
        std::shared_ptr<QIPCLinkEndpoint> other;
        {
            std::lock_guard<std::mutex> lock(pair_->mutex);
            if (pair_->closed) return false;
            other = pair_->endpoints[1 - side_].lock();
        }
        // Called after the pair's mutex is released, because the receiver may answer on the same
        // link at once and the mutex is not recursive.
        if (other) other->linkReceivedFrame(frame);
        return true;
    }

    void close() override {
        std::shared_ptr<QIPCLinkEndpoint> other;
        {
            std::lock_guard<std::mutex> lock(pair_->mutex);
            // Only the call that closes the pair notifies the other end, so two ends closing at
            // the same time produce one notification. The closing end itself is not told.
            if (pair_->closed) return;
            pair_->closed = true;
            other = pair_->endpoints[1 - side_].lock();
        }
        if (other) other->linkClosed(false);
    }

    const KQPeerIdentity& peerIdentity() const override { return peer_; }
    const std::shared_ptr<HubPair>& pair() const { return pair_; }

private:
    std::shared_ptr<HubPair> pair_;
    int side_;
    KQPeerIdentity peer_;
};

struct Service {
    std::weak_ptr<QIPCAcceptor> acceptor;
    KQPeerIdentity identity;
};

class Hub : public QIPCTransport {
public:
    bool listen(const std::string& service, std::weak_ptr<QIPCAcceptor> acceptor, const KQPeerIdentity& self) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = services_.find(service);
        // A name is taken only while its acceptor is alive; an expired entry is simply replaced.
        if (it != services_.end() && !it->second.acceptor.expired()) return false;
        services_[service] = Service{std::move(acceptor), self};
        return true;
    }

    void stopListening(const std::string& service, const QIPCAcceptor* acceptor) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = services_.find(service);
        if (it == services_.end()) return;
        auto current = it->second.acceptor.lock();
        // Another live acceptor's entry is left alone: if A expired and B has since taken the
        // name, a late stop from A does not remove B.
        if (!current || current.get() == acceptor) services_.erase(it);
    }

    std::shared_ptr<QIPCLink> connect(const std::string& service, std::weak_ptr<QIPCLinkEndpoint> endpoint,
                                      const KQPeerIdentity& self) override {
        std::shared_ptr<QIPCAcceptor> acceptor;
        KQPeerIdentity serverIdentity;
        auto pair = std::make_shared<HubPair>();
        pair->service = service;
        // Set before the server learns of the pair, so a frame sent from within acceptLink already
        // finds the client's endpoint.
        pair->endpoints[0] = std::move(endpoint);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = services_.find(service);
            // The strong reference taken here keeps the acceptor alive until acceptLink below has
            // returned, even if its owner lets go meanwhile.
            if (it == services_.end() || !(acceptor = it->second.acceptor.lock())) return nullptr;
            serverIdentity = it->second.identity;
            // Expired pairs are dropped on each successful lookup, which keeps the list from
            // growing with every connection ever made.
            pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), [](const auto& w) { return w.expired(); }),
                         pairs_.end());
            pairs_.push_back(pair);
        }
        auto clientEnd = std::make_shared<HubLink>(pair, 0, std::move(serverIdentity));
        // Runs without mutex_, so the acceptor may call back into the hub. Each end carries the
        // identity of the opposite side: the server sees self, the client sees the identity given
        // to listen.
        acceptor->acceptLink(std::make_shared<HubLink>(pair, 1, self));
        return clientEnd;
    }

    // The server's side of the pair "died": the client may reconnect.
    static void interruptPair(const std::shared_ptr<HubPair>& pair) {
        std::shared_ptr<QIPCLinkEndpoint> client, server;
        {
            std::lock_guard<std::mutex> lock(pair->mutex);
            if (pair->closed) return;
            // Set before the callbacks, so an endpoint that closes its link in response returns at
            // once and causes no second notification. Unlike close(), this tells both ends, and
            // only the client gets true.
            pair->closed = true;
            client = pair->endpoints[0].lock();
            server = pair->endpoints[1].lock();
        }
        if (server) server->linkClosed(false);
        if (client) client->linkClosed(true);
    }

    void interruptService(const std::string& service) {
        for (const auto& pair : openPairs())
            if (pair->service == service) interruptPair(pair);
    }

    // Strong references let the caller work on the pairs after mutex_ is released. Pairs already
    // closed can be included; interruptPair ignores them.
    std::vector<std::shared_ptr<HubPair>> openPairs() {
        std::vector<std::shared_ptr<HubPair>> out;
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& w : pairs_)
            if (auto p = w.lock()) out.push_back(p);
        return out;
    }

    bool isListening(const std::string& service) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = services_.find(service);
        return it != services_.end() && !it->second.acceptor.expired();
    }

    void retain(const std::shared_ptr<void>& object) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Keyed by address, so retaining an object twice still holds one reference and a single
        // release drops it.
        retained_[object.get()] = object;
    }

    void release(const void* object) {
        std::shared_ptr<void> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = retained_.find(object);
        if (it == retained_.end()) return;
        dropped = std::move(it->second);
        retained_.erase(it);
        // `dropped` dies after the lock is released (declared first)
    }

    KQPeerIdentity identity() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Computed on first use and cached. Setting nullopt clears the cache, so the next call
        // reads the process again.
        if (!identity_) identity_ = defaultIdentity();
        return *identity_;
    }

    void setIdentity(std::optional<KQPeerIdentity> identity) {
        std::lock_guard<std::mutex> lock(mutex_);
        identity_ = std::move(identity);
    }

    int32_t nextTestPid() {
        std::lock_guard<std::mutex> lock(mutex_);
        return nextTestPid_++;
    }

    void reset() {
        std::map<const void*, std::shared_ptr<void>> retained;
        std::vector<std::weak_ptr<HubPair>> pairs;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            services_.clear();
            retained.swap(retained_);
            pairs.swap(pairs_);
            identity_.reset();
            nextTestPid_ = kFirstTestPid;
        }
        // Open links are cut silently: nothing of one test reaches the next.
        for (const auto& w : pairs)
            if (auto p = w.lock()) {
                // mutex_ is already released here; the hub never holds its own lock and a pair's
                // lock together.
                std::lock_guard<std::mutex> lock(p->mutex);
                p->closed = true;
            }
        // `retained` is released here, outside the lock: destructors call back in.
    }

private:
    static constexpr int32_t kFirstTestPid = 20001;

    static KQPeerIdentity defaultIdentity() {
        KQPeerIdentity identity;
        identity.pid = static_cast<int32_t>(::getpid());
        identity.uid = static_cast<uint32_t>(::getuid());
        char path[4096];
        // readlink writes no terminator, so the returned length n marks the end of the path. On
        // failure executablePath stays as it was.
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0) identity.executablePath.assign(path, static_cast<size_t>(n));
        return identity;
    }

    std::mutex mutex_;
    std::map<std::string, Service> services_;
    std::vector<std::weak_ptr<HubPair>> pairs_;
    std::map<const void*, std::shared_ptr<void>> retained_;
    std::optional<KQPeerIdentity> identity_;
    int32_t nextTestPid_ = kFirstTestPid;
};

Hub& hub() {
    static Hub* h = [] {
        auto* made = new Hub();  // never destroyed: connections may close during exit
        // Captures the new object instead of calling hub(), whose static is still being
        // initialised at this point.
        addTestResetHook([made] { made->reset(); });
        return made;
    }();
    return *h;
}

}  // namespace

QIPCTransport& qipcTransport() {
    // The choice of transport affects links only: identity and retained objects stay in the hub
    // either way.
    if (QIPCTransport* sockets = socketTransportIfSelected()) return *sockets;
    return hub();
}
KQPeerIdentity currentProcessIdentity() { return hub().identity(); }
void qipcRetain(const std::shared_ptr<void>& object) { hub().retain(object); }
void qipcRelease(const void* object) { hub().release(object); }

void qipcInterruptLink(const std::shared_ptr<QIPCLink>& link) {
    // Links of another transport, and null, fail the cast and are left untouched.
    if (auto* hubLink = dynamic_cast<HubLink*>(link.get())) Hub::interruptPair(hubLink->pair());
}

}  // namespace kq::detail

std::string KQPeerIdentity::description() const {
    const std::string& name = bundleIdentifier.empty() ? executablePath : bundleIdentifier;
    return std::to_string(pid) + " " + name;
}

// ---- test face

void KQQIPCTesting::setCurrentProcessIdentity(KQPeerIdentity identity) { kq::detail::hub().setIdentity(std::move(identity)); }
void KQQIPCTesting::resetCurrentProcessIdentity() { kq::detail::hub().setIdentity(std::nullopt); }
KQPeerIdentity KQQIPCTesting::currentProcessIdentity() { return kq::detail::hub().identity(); }
void KQQIPCTesting::interruptService(const std::string& service) { kq::detail::hub().interruptService(service); }
bool KQQIPCTesting::isListening(const std::string& service) { return kq::detail::hub().isListening(service); }
void KQQIPCTesting::reset() { kq::detail::hub().reset(); }

// Zero counts as unset for pid and uid. After a reset, two identities without a pid get 20001 and
// 20002; one that has a pid keeps it and uses up no number.
KQPeerIdentity KQQIPCTesting::completedIdentity(KQPeerIdentity identity) {
    if (identity.pid == 0) identity.pid = kq::detail::hub().nextTestPid();
    if (identity.uid == 0) identity.uid = static_cast<uint32_t>(::getuid());
    return identity;
}

KQQIPCTestingIdentityScope::KQQIPCTestingIdentityScope(KQPeerIdentity identity)
    : saved_(KQQIPCTesting::currentProcessIdentity()) {
    KQQIPCTesting::setCurrentProcessIdentity(KQQIPCTesting::completedIdentity(std::move(identity)));
}

// Puts back what the constructor saved before replacing it, so nested scopes must end in reverse
// order.
KQQIPCTestingIdentityScope::~KQQIPCTestingIdentityScope() { KQQIPCTesting::setCurrentProcessIdentity(saved_); }
