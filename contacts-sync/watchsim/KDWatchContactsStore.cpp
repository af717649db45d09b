// The contacts' watch store in the watch simulator ("Peers": ["contacts"]):
// the session protocol on the contacts sync service (answering the phone's
// offer with the fast encoding) and in status what the watch holds:
// {sessions, endedSessions, contacts: ["given family"], favorites, unreadable}.

#include "contacts-sync/KDSyncInterface.h"
#include "contacts-sync/PCFastArchive.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

std::string nameOf(const PCContact& contact) {
    std::string name = contact.givenName().value_or("");
    const std::string family = contact.familyName().value_or("");
    if (!name.empty() && !family.empty()) name += " ";
    name += family;
    return name.empty() ? contact.organizationName().value_or("") : name;
}

KQValue contactsSummary(const std::vector<ZWTestPeer::Session>& sessions) {
    KQArray contacts;
    bool favorites = false;
    uint64_t unreadable = 0;
    for (const auto& change : kq::watchsim::watchStoreAfter(sessions)) {
        auto envelope = ZNTPBSyncObject::initWithData(change.bytes);
        if (!envelope) {
            ++unreadable;
        } else if (envelope->hasKdSyncObject()) {
            const auto& object = envelope->kdSyncObject();
            auto contact = object->hasFastEncodingData() ? PCFSDeserialize(*object->fastEncodingData()) : nullptr;
            if (contact) contacts.add(nameOf(*contact));
            else ++unreadable;
        } else if (envelope->hasFavoritesSyncObject()) {
            favorites = true;
        }
    }
    return KQDictionary{{"contacts", contacts},
                        {"favorites", favorites}, {"unreadable", unreadable}};
}

const kq::watchsim::WatchPeerRegistration kRegistration{
    kq::watchsim::WatchSyncKind{"contacts", KDSyncServiceName, {{"encoding", "fast"}}, contactsSummary}};

}  // namespace
