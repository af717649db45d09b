#include "platform/bluetooth/RVRemoteWatch.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/bluetooth/RVPipeInputStream.h"
#include "platform/bluetooth/RVRadio.h"
#include "platform/bluetooth/RVScriptedPeer.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQSocketFrames.h"

namespace kq::detail {
namespace {

// A watch that does not answer within this long counts as gone.
constexpr auto kAnswerTime = std::chrono::seconds(10);

// One connection to the watch simulator. Its reader thread takes every frame:
// replies go to the request waiting for them, events to the radio on a queue
// of their own, so a request that waits under the radio lock never stops the
// reader from taking its reply.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection() { ::close(fd_); }

    void start(std::function<void(const KQDictionary&)> onEvent) {
        std::thread([self = shared_from_this(), onEvent = std::move(onEvent)] { self->readLoop(onEvent); }).detach();
    }

    // nullopt when the watch has gone or did not answer in time.
    std::optional<KQDictionary> request(KQDictionary message) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (closed_) return std::nullopt;
        const int64_t rid = nextRid_++;
        message.set("rid", rid);
        if (!socketWriteDictionary(fd_, message)) {
            closeLocked();
            return std::nullopt;
        }
        if (!answered_.wait_for(lock, kAnswerTime, [&] { return closed_ || replies_.count(rid); })) {
            KQLogError(rvLog(), "The watch radio did not answer %{public}s in time", message["op"].stringValue().c_str());
            closeLocked();
        }
        auto it = replies_.find(rid);
        if (it == replies_.end()) return std::nullopt;
        KQDictionary reply = std::move(it->second);
        replies_.erase(it);
        return reply;
    }

    // A message the watch does not answer.
    void tell(const KQDictionary& message) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!closed_ && !socketWriteDictionary(fd_, message)) closeLocked();
    }

    bool isClosed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return closed_;
    }
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closeLocked();
    }

private:
    void closeLocked() {
        if (!closed_) ::shutdown(fd_, SHUT_RDWR);  // wakes the reader; the descriptor goes with the object
        closed_ = true;
        answered_.notify_all();
    }

    void readLoop(const std::function<void(const KQDictionary&)>& onEvent) {
        for (;;) {
            KQDictionary message;
            if (socketReadDictionary(fd_, message) != SocketReadStatus::Frame) break;
            if (message["op"].stringValue() == "radioEvent") {
                onEvent(message);
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            replies_[message["rid"].integerValue()] = std::move(message);
            answered_.notify_all();
        }
        KQLogError(rvLog(), "The watch radio stopped answering");
        close();
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool closed_ = false;
    int64_t nextRid_ = 1;
    std::map<int64_t, KQDictionary> replies_;
};

struct RemoteWatch {
    std::mutex mutex;
    std::shared_ptr<Connection> connection;
    std::string socketPath;
    std::vector<RVTestPeer> peers;
    KQQueueRef events;  // made with the first connection: unit tests never have one
};

RemoteWatch& remote() {
    static auto* made = new RemoteWatch();  // never destroyed: managers may outlive static teardown
    return *made;
}

std::shared_ptr<Connection> connection() {
    auto& w = remote();
    std::lock_guard<std::mutex> lock(w.mutex);
    return w.connection;
}

void tellWatch(const KQDictionary& message) {
    if (auto c = connection()) c->tell(message);
}

std::optional<KQDictionary> request(const KQDictionary& message) {
    auto c = connection();
    return c ? c->request(message) : std::nullopt;
}

RVTestAttResult remoteAtt(const KQUUID& peer, size_t service, size_t characteristic, bool isRead,
                          const KQData& data) {
    RVTestAttResult result;
    auto reply = request({{"op", "radioAtt"},
                          {"peer", peer.UUIDString()},
                          {"service", static_cast<uint64_t>(service)},
                          {"characteristic", static_cast<uint64_t>(characteristic)},
                          {"read", isRead},
                          {"data", data}});
    if (!reply) {
        result.att = RVATTErrorUnlikelyError;
        return result;
    }
    result.att = (*reply)["att"].integerValue();
    result.value = (*reply)["value"].dataValue();
    return result;
}

KQErrorRef remotePairingAnswer(const KQUUID& peer, RVPairingType type, bool accept, const KQValue& passkey,
                               const KQValue& oobKey) {
    auto reply = request({{"op", "radioPair"},
                          {"peer", peer.UUIDString()},
                          {"type", static_cast<int64_t>(type)},
                          {"accept", accept},
                          {"passkey", passkey},
                          {"oobKey", oobKey}});
    if (!reply) return rvError(RVInternalErrorDomain, RVInternalErrorAuthenticationFailed, "The watch did not answer");
    if (!(*reply)["errorCode"].isNumber()) return nullptr;
    const std::string domain = (*reply)["errorDomain"].stringValue();
    return rvError(domain == RVErrorDomain ? RVErrorDomain : RVInternalErrorDomain,
                   (*reply)["errorCode"].integerValue(), "Pairing failed");
}

// The phone's copy of a remote peer: its handlers carry every operation to the watch.
RVTestPeer proxyOf(RVTestPeer peer) {
    const KQUUID id = peer.identifier;
    for (size_t s = 0; s < peer.gatt.size(); ++s) {
        for (size_t c = 0; c < peer.gatt[s].characteristics.size(); ++c) {
            auto& ch = peer.gatt[s].characteristics[c];
            ch.readHandler = [id, s, c] { return remoteAtt(id, s, c, true, {}); };
            ch.writeHandler = [id, s, c](const KQData& data) { return remoteAtt(id, s, c, false, data); };
        }
    }
    peer.pairing.answerHandler = [id](RVPairingType type, bool accept, const KQValue& passkey, const KQValue& oob) {
        return remotePairingAnswer(id, type, accept, passkey, oob);
    };
    peer.pairing.unpairHandler = [id] { tellWatch({{"op", "radioUnpair"}, {"peer", id.UUIDString()}}); };
    return peer;
}

// The watch's pipe numbers and the phone's radio pipes they are (events queue only).
std::map<int64_t, uint64_t>& pipesOfWatch() {
    static auto* pipes = new std::map<int64_t, uint64_t>();
    return *pipes;
}

// A pipe the watch opened, sent on or closed.
void applyPipeEvent(RVRadio& r, const KQUUID& peer, const std::string& kind, const KQDictionary& event,
                    RVPosts& posts) {
    const int64_t watchPipe = event["pipe"].integerValue();
    auto& known = pipesOfWatch();
    if (kind == "pipeOpen") {
        const uint64_t id = r.openPipeLocked(peer, event["endpoint"].stringValue(), posts);
        if (id == 0) {
            // No manager holds the endpoint: the watch's pipe ends at once.
            tellWatch({{"op", "radioPipeClosed"}, {"pipe", watchPipe}});
            return;
        }
        known[watchPipe] = id;
        r.pipes[id].forward = [watchPipe](const KQData& data) {
            tellWatch({{"op", "radioPipeWrite"}, {"pipe", watchPipe}, {"data", data}});
        };
        return;
    }
    auto found = known.find(watchPipe);
    if (found == known.end()) return;
    if (kind == "pipeData") {
        r.pipeSendLocked(found->second, event["data"].dataValue(), posts);
    } else if (kind == "pipeEnd") {
        RVPipeInputStream::endForTesting(found->second);
    } else if (kind == "pipeClose") {
        if (auto it = r.pipes.find(found->second); it != r.pipes.end()) r.postPipeDisconnect(it->second.pipe, nullptr, posts);
        known.erase(found);
    }
}

// The answer to a watch's attribute operation on the phone's peripheral role,
// told back once the phone gave it (results come in request order).
void tellCentralResult(const KQUUID& peer, uint64_t ticket, const std::string& characteristic, int attempts) {
    if (auto result = RVTesting::result(ticket)) {
        tellWatch({{"op", "radioCentralResult"},
                   {"peer", peer.UUIDString()},
                   {"characteristic", characteristic},
                   {"att", result->att},
                   {"value", result->value}});
        return;
    }
    if (attempts <= 0) return;  // never answered: the watch sees no result, as a stalled request
    remote().events->after(0.02, [peer, ticket, characteristic, attempts] {
        tellCentralResult(peer, ticket, characteristic, attempts - 1);
    });
}

// The watch acting as a central towards the phone's peripheral role. Only
// the process that serves the characteristic (or holds a pairing agent)
// answers; in the others the operation finds nothing.
void applyCentralEvent(const KQUUID& id, const std::string& kind, const KQDictionary& event) {
    const std::string characteristicText = event["characteristic"].stringValue();
    auto characteristic = KQUUID::initWithUUIDString(characteristicText);
    if (kind == "centralConnect") {
        RVTesting::centralConnect(id);
    } else if (kind == "centralDisconnect") {
        RVTesting::centralDisconnect(id);
    } else if (kind == "centralRequestPairing") {
        RVTesting::centralRequestPairing(id);
    } else if (!characteristic) {
        return;
    } else if (kind == "centralWrite" || kind == "centralRead") {
        const uint64_t ticket = kind == "centralWrite" ? RVTesting::centralWrite(id, *characteristic, event["data"].dataValue())
                                                       : RVTesting::centralRead(id, *characteristic);
        tellCentralResult(id, ticket, characteristicText, 500);
    } else if (kind == "centralSubscribe") {
        RVTesting::centralSubscribe(id, *characteristic);
    } else if (kind == "centralUnsubscribe") {
        RVTesting::centralUnsubscribe(id, *characteristic);
    }
}

// What the watch did by itself, as the phone's radio hears it.
void applyEvent(const KQDictionary& event) {
    auto id = KQUUID::initWithUUIDString(event["peer"].stringValue());
    if (!id) return;
    const std::string kind = event["event"].stringValue();
    if (kind.rfind("central", 0) == 0) return applyCentralEvent(*id, kind, event);
    auto& r = RVRadio::get();
    RVPosts posts;
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    if (kind.rfind("pipe", 0) == 0) return applyPipeEvent(r, *id, kind, event, posts);
    RVPeerRecord* rec = r.recordOf(*id);
    if (!rec) return;
    KQLogDefault(rvLog(), "The watch radio reports %{public}s for %{public}s", kind.c_str(), id->UUIDString().c_str());
    if (kind == "linkDrop") {
        r.dropLinkLocked(*id, rvError(RVErrorDomain, RVErrorConnectionTimeout, "The connection has timed out"), posts);
    } else if (kind == "unpaired") {
        if (!rec->paired) return;
        rec->paired = false;
        r.forEachAgent(
            *id, [](const auto& agent, const auto& p, const auto& delegate) { delegate->pairingAgentPeerDidUnpair(agent, p); },
            posts);
    } else if (kind == "disappear") {
        r.peerDisappeared(*id);
    } else if (kind == "appear") {
        r.peerAppeared(*id, posts);
    } else if (kind == "rssi" && event["rssi"].isNumber()) {
        rec->script.rssi = event["rssi"].integerValue();
    } else if (kind == "requestPairing") {
        // The watch asks once the phone is connected to it; until then the request waits.
        if (r.isConnectedLocked(*id)) {
            r.startPairing(*id, posts);
        } else if (const int64_t left = event["attemptsLeft"].isNumber() ? event["attemptsLeft"].integerValue() : 600;
                   left > 0) {
            KQDictionary again = event;
            again.set("attemptsLeft", left - 1);
            remote().events->after(0.1, [again] { applyEvent(again); });
        }
    }
}

}  // namespace

void rvAttachRemoteWatch() {
    auto& w = remote();
    std::vector<RVTestPeer> peers;
    std::set<KQUUID> bonded;  // peers the watch counts as paired with this phone when it attaches
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        auto path = runSocketPath(kRVRadioSocketName);
        if (!path) return;
        auto detach = [&w] {
            if (w.connection) w.connection->close();
            w.connection.reset();
            w.peers.clear();
        };
        struct stat st {};
        if (::stat(path->c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return detach();
        if (!w.connection || w.connection->isClosed() || w.socketPath != *path) {
            detach();
            w.socketPath = *path;
            const int fd = socketConnect(*path);
            if (fd < 0) return;
            if (!w.events) w.events = KQQueue::serial("com.kq.bluetooth.watchevents");
            auto made = std::make_shared<Connection>(fd);
            made->start([queue = w.events](const KQDictionary& event) { queue->async([event] { applyEvent(event); }); });
            auto reply = made->request({{"op", "radioHello"}});
            if (!reply) return;
            w.connection = made;
            for (const auto& p : (*reply)["peers"].arrayValue()) {
                auto peer = rvPeerFromDictionary(p.dictionaryValue());
                if (!peer) continue;
                if (p.dictionaryValue()["paired"].boolValue()) bonded.insert(peer->identifier);
                w.peers.push_back(proxyOf(std::move(*peer)));
            }
            KQLogDefault(rvLog(), "Attached to the watch radio with %llu peers",
                         static_cast<unsigned long long>(w.peers.size()));
        }
        peers = w.peers;
    }
    // The radio forgets its peers on a reset; give them back to it then.
    auto& r = RVRadio::get();
    RVPosts posts;
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    for (auto& peer : peers) {
        if (r.recordOf(peer.identifier)) continue;
        RVPeerRecord& rec = r.peers[peer.identifier];
        rec.paired = bonded.count(peer.identifier) > 0;
        rec.script = std::move(peer);
        r.peerAppeared(rec.script.identifier, posts);
    }
}

}  // namespace kq::detail
