/*
 * Drives the simulated radio from a test: each call takes the shared radio, locks its mutex and
 * reads or changes its records, or hands over to a radio method that expects the lock to be held.
 * Calls that may notify delegates collect the notifications in a local RVPosts. It is declared
 * before the lock on purpose: locals are destroyed in reverse order, so the mutex is released
 * before the posts are destroyed. Swapping the two declarations would destroy the posts with the
 * radio still locked. Central operations return tickets, which the test later looks up with
 * result().
 */
#include "platform/bluetooth/RVTesting.h"

#include "platform/bluetooth/RVRadio.h"

using kq::detail::postToDelegate;
using kq::detail::RVPeerRecord;
using kq::detail::RVPosts;
using kq::detail::RVRadio;
using kq::detail::RVRole;
using kq::detail::rvError;
using Lock = kq::detail::RVLock;

namespace {

RVRadio& radio() { return RVRadio::get(); }

void setRole(RVRole role, RVManagerState state) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.setRoleState(role, state, posts);
}

// Creates the record on first use and otherwise keeps what it holds, so a pairing script set
// beforehand survives. A record added as a watch peer becomes a central here.
RVPeerRecord& centralRecord(RVRadio& r, const KQUUID& id) {
    RVPeerRecord& rec = r.peers[id];
    rec.script.identifier = id;
    rec.isCentral = true;
    return rec;
}

}  // namespace

namespace RVTesting {

void setState(RVManagerState state) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    // All three roles change under one lock, so no other holder of the lock sees them in a mix of
    // old and new states.
    for (RVRole role : {RVRole::Central, RVRole::Peripheral, RVRole::Pipe}) r.setRoleState(role, state, posts);
}

void repeatStateReport() {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.repeatStateReports(posts);
}

void setCentralState(RVManagerState state) { setRole(RVRole::Central, state); }
void setPeripheralState(RVManagerState state) { setRole(RVRole::Peripheral, state); }
void setPipeState(RVManagerState state) { setRole(RVRole::Pipe, state); }

void addPeer(const RVTestPeer& peer) {
    auto& r = radio();
    Lock lock(r.mutex);
    RVPeerRecord& rec = r.peers[peer.identifier];
    // Adding a known identifier again replaces its script only; pairing, tags and the other fields
    // of the record stay as they were.
    rec.script = peer;
    rec.isCentral = false;
}

void appear(const KQUUID& peer) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.peerAppeared(peer, posts);
}

void disappear(const KQUUID& peer) {
    auto& r = radio();
    Lock lock(r.mutex);
    r.peerDisappeared(peer);
}

void setRSSI(const KQUUID& peer, int64_t rssi) {
    auto& r = radio();
    Lock lock(r.mutex);
    if (RVPeerRecord* rec = r.recordOf(peer)) rec->script.rssi = rssi;
}

void dropLink(const KQUUID& peer, KQErrorRef error) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    // Filled in here so that the radio gets an error even when the test gave none.
    if (!error) error = rvError(RVErrorDomain, RVErrorConnectionTimeout, "The connection has timed out");
    r.dropLinkLocked(peer, error, posts);
}

void failNextConnect(const KQUUID& peer, KQErrorRef error) {
    auto& r = radio();
    Lock lock(r.mutex);
    // The peer must already be known; for an unknown one the error is dropped without notice.
    if (RVPeerRecord* rec = r.recordOf(peer)) rec->nextConnectError = std::move(error);
}

void setPairing(const KQUUID& peer, const RVTestPairing& pairing) {
    auto& r = radio();
    Lock lock(r.mutex);
    // Creates the record when needed, so a central's pairing can be scripted before it first
    // connects. Whether the record counts as a central is left alone.
    RVPeerRecord& rec = r.peers[peer];
    rec.script.identifier = peer;
    rec.script.pairing = pairing;
}

void setPaired(const KQUUID& peer, bool paired) {
    auto& r = radio();
    Lock lock(r.mutex);
    RVPeerRecord& rec = r.peers[peer];
    rec.script.identifier = peer;
    rec.paired = paired;
}

bool isPaired(const KQUUID& peer) {
    auto& r = radio();
    Lock lock(r.mutex);
    const RVPeerRecord* rec = r.recordOf(peer);
    return rec && rec->paired;
}

bool isConnected(const KQUUID& peer) {
    auto& r = radio();
    Lock lock(r.mutex);
    return r.isConnectedLocked(peer);
}

std::vector<std::string> tags(const KQUUID& peer) {
    auto& r = radio();
    Lock lock(r.mutex);
    const RVPeerRecord* rec = r.recordOf(peer);
    return rec ? std::vector<std::string>(rec->tags.begin(), rec->tags.end()) : std::vector<std::string>{};
}

void setLocalOOBData(const KQData& data) {
    auto& r = radio();
    Lock lock(r.mutex);
    r.localOOBData = data;
}

void failNextAddService(KQErrorRef error) {
    auto& r = radio();
    Lock lock(r.mutex);
    r.nextAddServiceError = std::move(error);
}

void failNextAdvertising(KQErrorRef error) {
    auto& r = radio();
    Lock lock(r.mutex);
    r.nextAdvertisingError = std::move(error);
}

KQValue phoneAdvertisement() {
    auto& r = radio();
    Lock lock(r.mutex);
    return r.phoneAdvertisementLocked();
}

bool centralConnect(const KQUUID& central) {
    auto& r = radio();
    Lock lock(r.mutex);
    // Checked before the record is touched, so a refused connect does not create a central.
    if (r.peripheralState != RVManagerState::PoweredOn) return false;
    centralRecord(r, central).centralConnected = true;
    return true;
}

void centralDisconnect(const KQUUID& central) {
    auto& r = radio();
    Lock lock(r.mutex);
    if (RVPeerRecord* rec = r.recordOf(central); rec && rec->isCentral) {
        rec->centralConnected = false;
        // A central that connects again starts without subscriptions. No unsubscribe callback is
        // posted here.
        rec->subscriptions.clear();
    }
}

namespace {

// The characteristic a connected central reaches, or the ticket the stack
// answers at once (not connected, not published, not permitted).
struct Target {
    std::shared_ptr<RVPeripheralManager> manager;
    std::shared_ptr<RVMutableCharacteristic> characteristic;
    // Zero means the characteristic was reached, so the callers' test relies on ticket numbers
    // being nonzero.
    uint64_t refused = 0;
};

// The checks run from connection to publication to permission, and the first failure decides the
// error: a central that is not connected gets UnlikelyError even for a characteristic nobody
// published. A refusal still yields a ticket, so the test reads it through result() like any other
// answer.
Target reach(RVRadio& r, const KQUUID& central, const KQUUID& characteristic, uint32_t permissions, int64_t refusal) {
    const RVPeerRecord* rec = r.recordOf(central);
    if (!rec || !rec->isCentral || !rec->centralConnected) return {{}, {}, r.answeredTicket(central, RVATTErrorUnlikelyError)};
    auto [manager, c] = r.publishedCharacteristic(characteristic);
    if (!c) return {{}, {}, r.answeredTicket(central, RVATTErrorAttributeNotFound)};
    // One matching bit is enough: a characteristic that is readable only with encryption passes
    // for a read, and the link's encryption is not checked here.
    if (!(c->permissions() & permissions)) return {{}, {}, r.answeredTicket(central, refusal)};
    return {manager, c, 0};
}

}  // namespace

uint64_t centralRead(const KQUUID& central, const KQUUID& characteristic, uint16_t offset) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    const Target target = reach(r, central, characteristic,
                                RVAttributePermissionReadable | RVAttributePermissionReadEncryptionRequired,
                                RVATTErrorReadNotPermitted);
    if (target.refused) return target.refused;
    const auto& c = target.characteristic;
    if (const auto& value = c->staticValue()) {
        // A fixed value is answered by the stack itself.
        if (offset > value->size()) return r.answeredTicket(central, RVATTErrorInvalidOffset);
        // An offset equal to the size is valid and gives an empty value: with 5 bytes, offset 5
        // succeeds with nothing and offset 6 is InvalidOffset. The check above also keeps the
        // iterator within the value.
        return r.answeredTicket(central, RVATTErrorSuccess, KQData(value->begin() + offset, value->end()));
    }
    // Without a fixed value the length is unknown here, so the offset goes into the request
    // unchecked.
    return r.postRequest(target.manager, central, c, offset, {}, true, posts);
}

uint64_t centralWrite(const KQUUID& central, const KQUUID& characteristic, const KQData& data) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    const Target target = reach(r, central, characteristic,
                                RVAttributePermissionWriteable | RVAttributePermissionWriteEncryptionRequired,
                                RVATTErrorWriteNotPermitted);
    if (target.refused) return target.refused;
    return r.postRequest(target.manager, central, target.characteristic, 0, data, false, posts);
}

// Looking up a result does not remove its ticket, so it can be asked for again. An unknown ticket
// and an unanswered one both give nullopt.
std::optional<RVTestAttResult> result(uint64_t ticket) {
    auto& r = radio();
    Lock lock(r.mutex);
    auto it = r.tickets.find(ticket);
    if (it == r.tickets.end() || !it->second.answered) return std::nullopt;
    // Results leave in request order: an unanswered earlier request holds this one back.
    for (auto earlier = r.tickets.begin(); earlier != it; ++earlier) {
        // Only the same central's requests count. If ticket 1 of central A is open and tickets 2
        // of central B and 3 of A are answered, result(2) returns its answer while result(3) waits
        // for ticket 1.
        if (earlier->second.central == it->second.central && !earlier->second.answered) return std::nullopt;
    }
    return it->second.result;
}

namespace {

void subscription(const KQUUID& central, const KQUUID& characteristic, bool subscribe) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    RVPeerRecord* rec = r.recordOf(central);
    if (!rec || !rec->isCentral || !rec->centralConnected) return;
    auto [manager, c] = r.publishedCharacteristic(characteristic);
    if (!c) return;
    // Subscribing twice, or unsubscribing without a subscription, changes nothing and must not
    // reach the delegate, so both end here.
    if (subscribe ? !rec->subscriptions.insert(characteristic).second : rec->subscriptions.erase(characteristic) == 0) return;
    auto peer = r.centralFor(*manager, central);
    // The lambda holds its own references to the central and the characteristic, which keeps them
    // alive until the callback has run.
    postToDelegate(posts, manager, [peer, c = std::shared_ptr<RVCharacteristic>(c), subscribe](
                                       const auto& m, RVPeripheralManagerDelegate& d) {
        if (subscribe) {
            d.peripheralManagerCentralDidSubscribeToCharacteristic(m, peer, c);
        } else {
            d.peripheralManagerCentralDidUnsubscribeFromCharacteristic(m, peer, c);
        }
    });
}

}  // namespace

void centralSubscribe(const KQUUID& central, const KQUUID& characteristic) { subscription(central, characteristic, true); }
void centralUnsubscribe(const KQUUID& central, const KQUUID& characteristic) {
    subscription(central, characteristic, false);
}

void readyToUpdateSubscribers() {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    // Goes to every live peripheral manager, whether or not a central is subscribed to its
    // characteristics.
    for (const auto& manager : r.live<RVPeripheralManager>(RVRole::Peripheral)) {
        postToDelegate(posts, manager,
                       [](const auto& m, RVPeripheralManagerDelegate& d) { d.peripheralManagerIsReadyToUpdateSubscribers(m); });
    }
}

void centralRequestPairing(const KQUUID& central) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    RVPeerRecord& rec = centralRecord(r, central);
    // The record has been made and marked as a central by now, even if the request ends here
    // because the central is not connected.
    if (!rec.centralConnected) return;
    r.startPairing(central, posts);
}

uint64_t openPipe(const KQUUID& peer, const std::string& endpoint) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    return r.openPipeLocked(peer, endpoint, posts);
}

void closePipe(uint64_t pipe, KQErrorRef error) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    auto it = r.pipes.find(pipe);
    // An unknown pipe number is ignored. A null error is passed on as it is, unlike in dropLink,
    // which puts a timeout in its place.
    if (it != r.pipes.end()) r.postPipeDisconnect(it->second.pipe, std::move(error), posts);
}

void pipeSend(uint64_t pipe, const KQData& data) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.pipeSendLocked(pipe, data, posts);
}

KQData pipeReceived(uint64_t pipe) {
    auto& r = radio();
    Lock lock(r.mutex);
    auto it = r.pipes.find(pipe);
    // Returns a copy and leaves the bytes in place, so a later call gives them again along with
    // anything written since. An unknown pipe looks the same as one with nothing written.
    return it == r.pipes.end() ? KQData{} : it->second.received;
}

std::vector<std::string> registeredEndpoints() {
    auto& r = radio();
    Lock lock(r.mutex);
    std::vector<std::string> out;
    for (const auto& [name, endpoint] : r.endpoints) {
        // An endpoint can outlast the manager that registered it; such entries are left out of the
        // list but not erased.
        if (!endpoint.manager.expired()) out.push_back(name);
    }
    return out;
}

void dropEndpoint(const std::string& endpoint) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.dropEndpointLocked(endpoint, posts);
}

std::vector<RVJournalEntry> journal() {
    auto& r = radio();
    Lock lock(r.mutex);
    // Copied under the lock, so the caller can walk the entries while the radio goes on recording.
    return r.journal;
}

std::vector<RVJournalEntry> journal(const std::string& operation) {
    auto& r = radio();
    Lock lock(r.mutex);
    std::vector<RVJournalEntry> out;
    for (const auto& entry : r.journal) {
        if (entry.operation == operation) out.push_back(entry);
    }
    return out;
}

void clearJournal() {
    auto& r = radio();
    Lock lock(r.mutex);
    r.journal.clear();
}

}  // namespace RVTesting

#include "platform/bluetooth/RVPeerPairingTesting.h"

// Unlike centralRequestPairing, this creates no record and tells the caller whether pairing was
// started: false means the peer is unknown or not connected.
bool RVTesting::peerRequestPairing(const KQUUID& peer) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    if (!r.recordOf(peer) || !r.isConnectedLocked(peer)) return false;
    r.startPairing(peer, posts);
    return true;
}
