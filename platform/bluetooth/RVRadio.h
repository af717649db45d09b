/*
 * Holds the shared records behind the simulated Bluetooth roles: peers, managers, pipes and the
 * tickets of scripted centrals' requests. Code that changes them takes the radio's mutex, finds
 * the record by its identifier or number, and gathers the resulting delegate calls in an RVPosts.
 * Managers are held weakly, so they have to be locked into strong references before use. A watch
 * in another process feeds the same records: its events arrive on a separate queue and go through
 * the radio's methods with the mutex held.
 */
#pragma once

// The one simulated radio of the process (private to the module). All state
// of the stack's objects sits under one lock; callbacks are collected while
// it is held and posted to the managers' queues once it is released, so no
// delegate ever runs under the lock.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/bluetooth/RVPeripheralManager.h"
#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/bluetooth/RVScriptedPeer.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/log/KQLog.h"

namespace kq::detail {

const KQLogHandle& rvLog();

// Work to post once the radio lock is released.
class RVPosts {
public:
    // Nothing runs here; the block is stored behind the ones already added, so it must capture
    // what it needs by value or by an owning pointer, since the caller's locals may be gone when
    // it runs.
    void add(const KQQueueRef& queue, std::function<void()> block, double delay = 0) {
        items_.push_back({queue, std::move(block), delay});
    }
    void flush();
    // Flushing on destruction covers early returns too. Locals are destroyed in reverse order, so
    // the RVPosts must be declared before the lock guard: the guard then releases the mutex first
    // and the flush follows. Pass the object by reference, because a copy would flush the same
    // items again.
    ~RVPosts() { flush(); }

private:
    struct Item {
        KQQueueRef queue;
        std::function<void()> block;
        double delay;
    };
    std::vector<Item> items_;
};

// Posts `call(manager, delegate)` to the manager's queue; nothing happens when
// the manager or its delegate is gone by then.
template <class M, class F>
void postToDelegate(RVPosts& posts, const std::shared_ptr<M>& manager, F call) {
    // The queued block holds the manager weakly, so pending work does not prolong its life. The
    // delegate is looked up when the block runs, so one replaced in the meantime gets the call
    // instead of the old one. The manager passed in must not be null, as its queue is read at
    // once.
    std::weak_ptr<M> weak = manager;
    posts.add(manager->queue(), [weak, call = std::move(call)] {
        auto m = weak.lock();
        if (!m) return;
        if (auto d = m->delegate().lock()) call(m, *d);
    });
}

using RVLock = std::lock_guard<std::recursive_mutex>;

struct RVPeerRecord {
    RVTestPeer script;
    bool present = false;  // advertising
    bool isCentral = false;  // a scripted central towards the phone
    bool centralConnected = false;
    KQErrorRef nextConnectError;
    std::set<std::string> tags;
    bool paired = false;
    bool oobEnabled = false;
    bool awaitingResponse = false;
    uint64_t pairingAttempt = 0;
    std::set<KQUUID> subscriptions;
};

struct RVTicket {
    KQUUID central;
    bool answered = false;
    RVTestAttResult result;
};

struct RVScan {
    std::vector<KQUUID> services;
    bool allowDuplicates = false;
    // An absent set differs from a present but empty one, so test the optional itself before
    // looking at its contents.
    std::optional<std::set<KQUUID>> peers;
    std::set<KQUUID> reported;
    std::map<KQUUID, KQTimerSourceRef> timers;
};

struct RVGattOp {
    enum class Kind : uint8_t { DiscoverServices, DiscoverCharacteristics, Read, Write } kind;
    std::optional<std::vector<KQUUID>> filter;
    std::shared_ptr<RVService> service;
    // Shared ownership keeps the service and the characteristic alive for as long as the operation
    // exists, even if the peripheral drops them.
    std::shared_ptr<RVCharacteristic> characteristic;
    KQData data;
    bool withResponse = true;
    uint64_t link = 0;
};

struct RVEndpoint {
    // Registering an endpoint does not keep its manager alive; lock this pointer and expect null.
    std::weak_ptr<RVScalablePipeManager> manager;
    int64_t type = 0;
    int64_t priority = 0;
};

struct RVPipeRecord {
    std::shared_ptr<RVScalablePipe> pipe;
    KQData received;
    // What the phone writes also goes here (a pipe of a watch in another process).
    std::function<void(const KQData&)> forward;
};

struct RVRadio {
    static RVRadio& get();

    // Recursive, so a method that already holds it may call another that locks it again on the
    // same thread. The mutex is free for other threads only when the outermost guard ends.
    std::recursive_mutex mutex;
    RVManagerState centralState = RVManagerState::PoweredOn;
    RVManagerState peripheralState = RVManagerState::PoweredOn;
    RVManagerState pipeState = RVManagerState::PoweredOn;
    std::vector<std::weak_ptr<RVManager>> managers;
    // When the watch attaches, a record gets its script and paired flag before peerAppeared is
    // called for it. Identifiers already present are skipped, so attaching again leaves their
    // state alone.
    std::map<KQUUID, RVPeerRecord> peers;
    std::map<uint64_t, RVTicket> tickets;
    uint64_t nextTicket = 1;
    std::map<std::string, RVEndpoint> endpoints;
    std::map<uint64_t, RVPipeRecord> pipes;
    // Numbering starts at 1, which leaves 0 free to mean that no pipe was opened.
    uint64_t nextPipe = 1;
    std::vector<RVJournalEntry> journal;
    std::optional<KQData> localOOBData;
    KQErrorRef nextAddServiceError;
    KQErrorRef nextAdvertisingError;
    KQQueueRef queue;  // peer-side events with a delay

    void reset();
    void record(std::string operation, KQDictionary details = {});
    RVManagerState stateOf(RVRole role) const;
    template <class M>
    std::vector<std::shared_ptr<M>> live(RVRole role);
    std::vector<std::shared_ptr<RVManager>> liveAll();

    // Peer objects of one manager, made on first use.
    std::shared_ptr<RVPeer> peerFor(RVManager& manager, const KQUUID& id);
    std::shared_ptr<RVPeripheral> peripheralFor(RVManager& manager, const KQUUID& id);
    std::shared_ptr<RVCentral> centralFor(RVManager& manager, const KQUUID& id);
    // Gives null for an unknown identifier, so check before use. The result points at the live
    // record, and writes through it, such as a new rssi, change the radio's state; use it only
    // under the mutex.
    RVPeerRecord* recordOf(const KQUUID& id);

    void setRoleState(RVRole role, RVManagerState state, RVPosts& posts);
    void postStateReport(const std::shared_ptr<RVManager>& manager, RVManagerState state, RVPosts& posts);
    void repeatStateReports(RVPosts& posts);
    void endCentralRole(RVPosts& posts);
    void endPeripheralRole();
    void endPipeRole();

    // Scanning.
    static KQDictionary advertisementOf(const RVPeerRecord& record);
    static bool scanMatches(const RVScan& scan, const RVPeerRecord& record);
    void startReports(const std::shared_ptr<RVCentralManager>& manager, const std::shared_ptr<RVScan>& scan,
                      const KQUUID& id, RVPosts& posts);
    static void stopScanLocked(RVCentralManager& manager);
    void reportDiscovery(const std::weak_ptr<RVCentralManager>& manager, const std::weak_ptr<RVScan>& scan,
                         const KQUUID& id);

    // Connections.
    void scheduleConnect(const std::shared_ptr<RVCentralManager>& manager, const std::shared_ptr<RVPeripheral>& p,
                         RVPosts& posts);
    void disconnectLocked(const std::shared_ptr<RVCentralManager>& manager, const std::shared_ptr<RVPeripheral>& p,
                          KQErrorRef error, bool report, RVPosts& posts);

    // GATT client operations.
    void enqueue(const std::shared_ptr<RVPeripheral>& p, RVGattOp op, RVPosts& posts);
    void runNextOp(const std::weak_ptr<RVPeripheral>& p);
    void finishOp(const std::weak_ptr<RVPeripheral>& p, const std::shared_ptr<RVGattOp>& op,
                  const RVTestAttResult& result);

    // Pairing.
    void forEachAgent(const KQUUID& id,
                      const std::function<void(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>&,
                                               const std::shared_ptr<RVPairingAgentDelegate>&)>& call,
                      RVPosts& posts);
    // A watch's pairing request reaches this only once isConnectedLocked is true. Until then the
    // event is queued again with a delay of 0.1 and one attempt fewer, 600 by default, and is
    // dropped when none are left.
    void startPairing(const KQUUID& id, RVPosts& posts);
    void finishPairing(const KQUUID& id, KQErrorRef error, RVPosts& posts);

    // The phone's services, as scripted centrals reach them.
    std::pair<std::shared_ptr<RVPeripheralManager>, std::shared_ptr<RVMutableCharacteristic>> publishedCharacteristic(
        const KQUUID& uuid);
    // Test-face steps that reach into the stack's objects.
    void peerAppeared(const KQUUID& id, RVPosts& posts);
    void peerDisappeared(const KQUUID& id);
    void dropLinkLocked(const KQUUID& id, const KQErrorRef& error, RVPosts& posts);
    bool isConnectedLocked(const KQUUID& id);
    KQValue phoneAdvertisementLocked();
    uint64_t postRequest(const std::shared_ptr<RVPeripheralManager>& manager, const KQUUID& central,
                         const std::shared_ptr<RVMutableCharacteristic>& characteristic, uint16_t offset, KQData value,
                         bool isRead, RVPosts& posts);
    // Returns 0 when no manager holds the endpoint; the caller must test for it before storing a
    // forward handler under the number.
    uint64_t openPipeLocked(const KQUUID& peer, const std::string& endpoint, RVPosts& posts);
    // Carries data from the peer to the phone; the opposite direction goes through the pipe
    // record's forward handler.
    void pipeSendLocked(uint64_t pipe, const KQData& data, RVPosts& posts);

    // Pipes.
    void dropEndpointLocked(const std::string& name, RVPosts& posts);
    // A close by the watch is reported with a null error.
    void postPipeDisconnect(const std::shared_ptr<RVScalablePipe>& pipe, KQErrorRef error, RVPosts& posts);

    uint64_t answeredTicket(const KQUUID& central, int64_t att, KQData value = {});
};

template <class M>
std::vector<std::shared_ptr<M>> RVRadio::live(RVRole role) {
    std::vector<std::shared_ptr<M>> out;
    // Expired entries are skipped, not erased. With an expired entry, a central manager and a
    // peripheral manager in the list, asking for the central role returns just the second. The
    // strong references returned keep those managers alive while the caller uses them.
    for (const auto& weak : managers) {
        auto manager = weak.lock();
        if (manager && manager->role_ == role) {
            if (auto typed = std::dynamic_pointer_cast<M>(manager)) out.push_back(std::move(typed));
        }
    }
    return out;
}


}  // namespace kq::detail
