/*
 * Keeps the two process-wide lists of kinds that registrations add to and the simulator reads, and
 * builds the frames a watch service sends to the phone. It also replays companion-sync sessions
 * into the store they leave on the watch. The lists only grow; the frame builders and the replay
 * keep no state between calls.
 */
#include "platform/tools/watchsim/KQWatchPeer.h"

#include "platform/plist/KQPlist.h"

#include <algorithm>

#include "platform/kits/companionsync/ZWDefines.h"

namespace kq::watchsim {
namespace {

// A function-local static is built on first use. Registrations in other source files run before
// main in no fixed order, so a plain global list might not exist yet when the first one is added.
std::vector<WatchPeerKind>& peerKinds() {
    static std::vector<WatchPeerKind> kinds;
    return kinds;
}
std::vector<WatchSyncKind>& syncKinds() {
    static std::vector<WatchSyncKind> kinds;
    return kinds;
}

}  // namespace

void addWatchPeerKind(WatchPeerKind kind) { peerKinds().push_back(std::move(kind)); }
void addWatchSyncKind(WatchSyncKind kind) { syncKinds().push_back(std::move(kind)); }
const std::vector<WatchPeerKind>& watchPeerKinds() { return peerKinds(); }
const std::vector<WatchSyncKind>& watchSyncKinds() { return syncKinds(); }

std::optional<kq::detail::QLXFrame> watchPropertyListFrame(std::string service, const KQValue& plist) {
    auto data = KQPlist::dataFromValue(plist, KQPlistFormat::Binary);
    if (!data) return std::nullopt;
    kq::detail::QLXFrame frame;
    frame.kind = kq::detail::QLXFrameKind::Data;
    frame.service = std::move(service);
    frame.identifier = KQUUID::random().UUIDString();
    frame.payload = std::move(*data);
    return frame;
}

kq::detail::QLXFrame watchProtobufFrame(std::string service, uint16_t type, KQData payload,
                                        const kq::detail::QLXFrame* answering) {
    kq::detail::QLXFrame frame;
    frame.kind = kq::detail::QLXFrameKind::Protobuf;
    frame.service = std::move(service);
    frame.identifier = KQUUID::random().UUIDString();
    frame.type = type;
    frame.payload = std::move(payload);
    if (answering) {
        // The answer keeps its own fresh identifier; the phone matches it to its request through
        // the request's identifier, carried separately.
        frame.isResponse = true;
        frame.peerResponseIdentifier = answering->identifier;
    }
    return frame;
}

std::vector<ZWTestPeer::Change> watchStoreAfter(const std::vector<ZWTestPeer::Session>& sessions) {
    std::vector<ZWTestPeer::Change> store;
    for (const auto& session : sessions) {
        if (!session.phoneSends) continue;
        if (session.reset) store.clear();
        for (const auto& change : session.changes) {
            // Erasing before appending keeps one entry per identifier and moves a changed one to
            // the end: A, B, then a new A leaves B, A.
            auto same = [&](const ZWTestPeer::Change& c) { return c.identifier == change.identifier; };
            store.erase(std::remove_if(store.begin(), store.end(), same), store.end());
            if (change.type != ZWChangeTypeDelete) store.push_back(change);
        }
    }
    return store;
}

}  // namespace kq::watchsim
