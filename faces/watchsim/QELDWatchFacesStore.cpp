// The faces' watch side in the watch simulator ("Peers": ["faces"]): the
// session protocol on the face sync service, so the face daemon's syncs
// (the initial one of a new watch included) run to their end. Face messages
// are commands rather than a store, so status counts what the watch took:
// {changes}.

#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

KQValue facesSummary(const std::vector<ZWTestPeer::Session>& sessions) {
    uint64_t changes = 0;
    for (const auto& session : sessions)
        if (session.phoneSends) changes += session.changes.size();
    return KQDictionary{{"changes", changes}};
}

// The face daemon's sync service on the device link.
const kq::watchsim::WatchPeerRegistration kRegistration{
    kq::watchsim::WatchSyncKind{"faces", "com.orvane.private.meltra.clockface.sync", {}, facesSummary}};

}  // namespace
