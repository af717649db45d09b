#include "platform/bluetooth/RVRemoteWatch.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <mutex>

#include "platform/bluetooth/RVRadio.h"
#include "platform/bluetooth/RVScriptedPeer.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQSocketFrames.h"

namespace kq::detail {
namespace {

// A watch that does not answer within this long counts as gone.
constexpr int kAnswerSeconds = 10;

struct RemoteWatch {
    std::mutex mutex;
    int fd = -1;
    std::string socketPath;
    std::vector<RVTestPeer> peers;

    void closeLocked() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        peers.clear();
    }

    std::optional<KQDictionary> requestLocked(const KQDictionary& message) {
        if (fd < 0) return std::nullopt;
        KQDictionary reply;
        if (!socketWriteDictionary(fd, message) || socketReadDictionary(fd, reply) != SocketReadStatus::Frame) {
            KQLogError(rvLog(), "The watch radio at %{public}s stopped answering", socketPath.c_str());
            closeLocked();
            return std::nullopt;
        }
        return reply;
    }
};

RemoteWatch& remote() {
    static auto* made = new RemoteWatch();  // never destroyed: managers may outlive static teardown
    return *made;
}

std::optional<KQDictionary> request(const KQDictionary& message) {
    auto& w = remote();
    std::lock_guard<std::mutex> lock(w.mutex);
    return w.requestLocked(message);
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
    return peer;
}

}  // namespace

void rvAttachRemoteWatch() {
    auto& w = remote();
    std::vector<RVTestPeer> peers;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        auto path = runSocketPath(kRVRadioSocketName);
        if (!path) return;
        struct stat st {};
        if (::stat(path->c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
            w.closeLocked();
            return;
        }
        if (w.fd < 0 || w.socketPath != *path) {
            w.closeLocked();
            w.socketPath = *path;
            w.fd = socketConnect(*path);
            if (w.fd < 0) return;
            timeval limit{kAnswerSeconds, 0};
            ::setsockopt(w.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            auto reply = w.requestLocked({{"op", "radioHello"}});
            if (!reply) return;
            for (const auto& p : (*reply)["peers"].arrayValue())
                if (auto peer = rvPeerFromDictionary(p.dictionaryValue())) w.peers.push_back(proxyOf(std::move(*peer)));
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
        rec.script = std::move(peer);
        r.peerAppeared(rec.script.identifier, posts);
    }
}

}  // namespace kq::detail
