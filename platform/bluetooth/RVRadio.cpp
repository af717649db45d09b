/*
 * Simulates the Bluetooth radio shared by the managers: scripted peers, scans, connections, GATT
 * operations, pairing, requests and pipes. State changes under one recursive mutex, and what
 * delegates should hear is collected in an RVPosts and run later on queues. Functions that take an
 * RVPosts do not lock the mutex themselves, so the caller holds it, and declares the posts before
 * the lock so they leave after it is released. Deferred blocks look the state up again when they
 * run and compare a stamp, such as a peripheral's link_ or a record's pairingAttempt, so that work
 * for an ended link or attempt drops out.
 */
#include "platform/bluetooth/RVRadio.h"

#include <algorithm>

#include "platform/core/KQShared.h"

namespace kq::detail {

const KQLogHandle& rvLog() {
    static const KQLogHandle handle = KQLogCreate("com.kq.bluetooth", "radio");
    return handle;
}

KQErrorRef rvError(const char* domain, int64_t code, const char* description) {
    KQDictionary info;
    // A null description leaves the key out of the error's info.
    if (description) info.set(KQLocalizedDescriptionKey, description);
    return KQError::make(domain, code, std::move(info));
}

void RVPosts::flush() {
    auto items = std::move(items_);
    // A moved-from vector has unspecified contents; clearing it makes sure that a second flush
    // posts nothing twice.
    items_.clear();
    for (auto& item : items) {
        // An item without a queue goes to the main queue. A delay of zero or less is posted at
        // once.
        const KQQueueRef queue = item.queue ? item.queue : KQQueue::main();
        if (item.delay > 0) {
            queue->after(item.delay, std::move(item.block));
        } else {
            queue->async(std::move(item.block));
        }
    }
}

RVRadio& RVRadio::get() {
    // The static is initialised once even if several threads call first, so the reset hook is
    // added just once.
    static RVRadio* radio = [] {
        auto* made = new RVRadio();  // never destroyed: managers may outlive static teardown
        made->queue = KQQueue::serial("com.kq.bluetooth.radio");
        addTestResetHook([made] { made->reset(); });
        return made;
    }();
    return *radio;
}

void RVRadio::reset() {
    std::vector<std::shared_ptr<RVManager>> keep;  // released after the lock
    std::lock_guard<std::recursive_mutex> lock(mutex);
    // Taken before the managers table is cleared, because the scans below are reached through it.
    // Holding the managers here also keeps their destructors from running under the mutex.
    keep = liveAll();
    for (const auto& manager : keep) {
        // The timers belong to scans held by the managers, not to the radio's tables, so clearing
        // the tables alone would leave them firing.
        if (auto central = std::dynamic_pointer_cast<RVCentralManager>(manager)) stopScanLocked(*central);
    }
    // Set directly rather than through setRoleState, so no manager gets a report.
    centralState = peripheralState = pipeState = RVManagerState::PoweredOn;
    managers.clear();
    peers.clear();
    // nextTicket and nextPipe are not set back, so a number kept from before the reset finds
    // nothing instead of someone else's entry.
    tickets.clear();
    endpoints.clear();
    pipes.clear();
    journal.clear();
    localOOBData.reset();
    nextAddServiceError.reset();
    nextAdvertisingError.reset();
}

void RVRadio::record(std::string operation, KQDictionary details) {
    journal.push_back({std::move(operation), std::move(details)});
}

RVManagerState RVRadio::stateOf(RVRole role) const {
    switch (role) {
        case RVRole::Central: return centralState;
        case RVRole::Peripheral: return peripheralState;
        case RVRole::Pipe: return pipeState;
    }
    return RVManagerState::Unknown;
}

// Returns strong pointers, so a manager cannot vanish while the caller loops. Expired entries are
// removed on the way.
std::vector<std::shared_ptr<RVManager>> RVRadio::liveAll() {
    std::vector<std::shared_ptr<RVManager>> out;
    std::erase_if(managers, [](const std::weak_ptr<RVManager>& weak) { return weak.expired(); });
    for (const auto& weak : managers) {
        // A manager can still be released on another thread after the sweep above, so the lock is
        // tested again.
        if (auto manager = weak.lock()) out.push_back(std::move(manager));
    }
    return out;
}

// The pointer leads into the peers table and is null for an unknown id. Use it under the lock and
// do not carry it into a deferred block; the blocks here look the record up again by id.
RVPeerRecord* RVRadio::recordOf(const KQUUID& id) {
    auto it = peers.find(id);
    return it == peers.end() ? nullptr : &it->second;
}

std::shared_ptr<RVPeer> RVRadio::peerFor(RVManager& manager, const KQUUID& id) {
    const RVPeerRecord* rec = recordOf(id);
    // An unknown id is treated as a peripheral.
    if (rec && rec->isCentral) return centralFor(manager, id);
    return peripheralFor(manager, id);
}

std::shared_ptr<RVPeripheral> RVRadio::peripheralFor(RVManager& manager, const KQUUID& id) {
    // Each manager keeps one object per id, so its delegate sees the same pointer every time. The
    // cast also fails when the slot holds the other kind of peer, and the new object then replaces
    // it.
    auto& slot = manager.peers_[id];
    if (auto existing = std::dynamic_pointer_cast<RVPeripheral>(slot)) return existing;
    auto made = std::shared_ptr<RVPeripheral>(new RVPeripheral(id, kq::weakSelf(&manager)));
    slot = made;
    return made;
}

std::shared_ptr<RVCentral> RVRadio::centralFor(RVManager& manager, const KQUUID& id) {
    auto& slot = manager.peers_[id];
    if (auto existing = std::dynamic_pointer_cast<RVCentral>(slot)) return existing;
    auto made = std::shared_ptr<RVCentral>(new RVCentral(id, kq::weakSelf(&manager)));
    slot = made;
    return made;
}

// ---------------------------------------------------------------------------
// Radio states

void RVRadio::postStateReport(const std::shared_ptr<RVManager>& manager, RVManagerState state, RVPosts& posts) {
    // Held weakly, so a queued report does not keep a manager alive.
    std::weak_ptr<RVManager> weak = manager;
    posts.add(manager->queue_, [this, weak, state] {
        auto m = weak.lock();
        if (!m) return;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            // reported_ moves when the report runs, not when the radio changes. If power goes off
            // and on quickly, the two blocks set PoweredOff and then PoweredOn, although stateOf
            // answers PoweredOn from the start.
            m->reported_ = state;
        }
        if (auto central = std::dynamic_pointer_cast<RVCentralManager>(m)) {
            // Called without the lock, so the delegate can use the manager freely without holding
            // up other threads.
            if (auto d = central->delegate().lock()) d->centralManagerDidUpdateState(central);
        } else if (auto peripheral = std::dynamic_pointer_cast<RVPeripheralManager>(m)) {
            if (auto d = peripheral->delegate().lock()) d->peripheralManagerDidUpdateState(peripheral);
        } else if (auto pipe = std::dynamic_pointer_cast<RVScalablePipeManager>(m)) {
            if (auto d = pipe->delegate().lock()) d->scalablePipeManagerDidUpdateState(pipe);
        }
    });
}

void RVRadio::repeatStateReports(RVPosts& posts) {
    // Unlike setRoleState, this posts a report even though no state has changed.
    for (const auto& manager : liveAll()) postStateReport(manager, stateOf(manager->role_), posts);
}

void RVRadio::setRoleState(RVRole role, RVManagerState state, RVPosts& posts) {
    RVManagerState* slot = role == RVRole::Central      ? &centralState
                           : role == RVRole::Peripheral ? &peripheralState
                                                        : &pipeState;
    // Setting the same state again ends nothing and reports nothing.
    if (*slot == state) return;
    // Read before the slot is overwritten. A move between two states that are both not PoweredOn
    // skips the teardown, since leaving PoweredOn already did it.
    const bool wasOn = *slot == RVManagerState::PoweredOn;
    *slot = state;
    if (wasOn) {
        // Losing the role ends everything that stood on it; nothing comes back by itself.
        switch (role) {
            case RVRole::Central: endCentralRole(posts); break;
            case RVRole::Peripheral: endPeripheralRole(); break;
            case RVRole::Pipe: endPipeRole(); break;
        }
        // Losing the central or the peripheral role discards the local OOB data; losing the pipe
        // role keeps it.
        if (role != RVRole::Pipe) localOOBData.reset();
    }
    // Queued after the teardown, so by the time a delegate hears of the loss the old links and
    // scans are gone.
    for (const auto& manager : liveAll()) {
        if (manager->role_ == role) postStateReport(manager, state, posts);
    }
}

void RVRadio::endCentralRole(RVPosts& posts) {
    for (const auto& manager : live<RVCentralManager>(RVRole::Central)) {
        stopScanLocked(*manager);
        for (const auto& [id, peer] : manager->peers_) {
            // Reporting is off: managers learn of the loss from the state report alone, with no
            // disconnect callback per peripheral. Peripherals still connecting are ended too.
            if (auto p = std::dynamic_pointer_cast<RVPeripheral>(peer)) disconnectLocked(manager, p, nullptr, false, posts);
        }
    }
    for (auto& [id, rec] : peers) {
        if (!rec.isCentral) {
            rec.awaitingResponse = false;
            // The new number makes a pairing step that is still waiting in a queue drop out in
            // startPairing's block.
            ++rec.pairingAttempt;
        }
    }
}

void RVRadio::endPeripheralRole() {
    for (const auto& manager : live<RVPeripheralManager>(RVRole::Peripheral)) {
        manager->advertising_ = false;
        manager->advertisementData_ = {};
        manager->services_.clear();
    }
    for (auto& [id, rec] : peers) {
        // Only peers acting as centrals belong to this role; endCentralRole handles the others.
        if (rec.isCentral) {
            rec.centralConnected = false;
            rec.subscriptions.clear();
            rec.awaitingResponse = false;
            ++rec.pairingAttempt;
        }
    }
}

void RVRadio::endPipeRole() {
    endpoints.clear();
    // The records stay in the table, but pipeSendLocked refuses a pipe that is not connected. No
    // disconnect is posted.
    for (auto& [id, pipe] : pipes) pipe.pipe->connected_ = false;
}

// ---------------------------------------------------------------------------
// Scanning

KQDictionary RVRadio::advertisementOf(const RVPeerRecord& record) {
    // Starts from the extras and sets the script's name and services afterwards, so these win over
    // an extra under the same key. An empty name or service list adds no key.
    KQDictionary data = record.script.advertisementExtras;
    if (!record.script.name.empty()) data.set(RVAdvertisementDataLocalNameKey, record.script.name);
    if (!record.script.services.empty()) {
        KQArray services;
        for (const auto& uuid : record.script.services) services.add(uuid);
        data.set(RVAdvertisementDataServiceUUIDsKey, services);
    }
    return data;
}

bool RVRadio::scanMatches(const RVScan& scan, const RVPeerRecord& record) {
    if (!record.present || record.isCentral) return false;
    // Without a peer set there is no restriction by id, but a set that is present and empty lets
    // nobody through.
    if (scan.peers && !scan.peers->contains(record.script.identifier)) return false;
    if (scan.services.empty()) return true;
    // One shared service is enough: a scan for A and B matches a peer offering B and C, while a
    // scan for A alone does not.
    return std::any_of(scan.services.begin(), scan.services.end(), [&](const KQUUID& wanted) {
        return std::find(record.script.services.begin(), record.script.services.end(), wanted) !=
               record.script.services.end();
    });
}

void RVRadio::startReports(const std::shared_ptr<RVCentralManager>& manager, const std::shared_ptr<RVScan>& scan,
                           const KQUUID& id, RVPosts& posts) {
    const RVPeerRecord* rec = recordOf(id);
    if (!rec || !scanMatches(*scan, *rec)) return;
    std::weak_ptr<RVCentralManager> weakManager = manager;
    std::weak_ptr<RVScan> weakScan = scan;
    if (!scan->allowDuplicates) {
        // insert answers false for a peer this scan has already reported. peerDisappeared removes
        // the id, so a peer that comes back is reported anew.
        if (!scan->reported.insert(id).second) return;
        posts.add(manager->queue_, [this, weakManager, weakScan, id] { reportDiscovery(weakManager, weakScan, id); });
        return;
    }
    // This peer already has a timer in this scan; another would double its reports.
    if (scan->timers.contains(id)) return;
    // The first report is posted right away and does not depend on the timer.
    posts.add(manager->queue_, [this, weakManager, weakScan, id] { reportDiscovery(weakManager, weakScan, id); });
    // An interval of 0 becomes 0.001, which keeps the timer from firing without pause; 0.5 stays
    // 0.5.
    const double interval = std::max(rec->script.interval, 0.001);
    auto timer = KQTimerSource::create(manager->queue_, KQClockKind::Uptime, interval, interval, 0);
    // The scan owns the timer and the timer owns this handler, so the handler holds the scan
    // weakly to avoid a cycle.
    timer->setEventHandler([this, weakManager, weakScan, id] { reportDiscovery(weakManager, weakScan, id); });
    timer->resume();
    scan->timers[id] = std::move(timer);
}

void RVRadio::stopScanLocked(RVCentralManager& manager) {
    auto scan = std::static_pointer_cast<RVScan>(manager.scan_);
    if (!scan) return;
    for (auto& [id, timer] : scan->timers) timer->cancel();
    scan->timers.clear();
    // Clearing scan_ also silences reports already queued, because reportDiscovery compares its
    // scan with this one.
    manager.scan_.reset();
}

void RVRadio::reportDiscovery(const std::weak_ptr<RVCentralManager>& weakManager, const std::weak_ptr<RVScan>& weakScan,
                              const KQUUID& id) {
    std::shared_ptr<RVCentralManager> manager = weakManager.lock();
    if (!manager) return;
    std::shared_ptr<RVPeripheral> peripheral;
    KQDictionary advertisement;
    int64_t rssi = RVRSSIUnknown;
    std::shared_ptr<RVCentralManagerDelegate> delegate;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        auto scan = weakScan.lock();
        const RVPeerRecord* rec = recordOf(id);
        // Between posting and running, the scan may have been stopped or replaced and the peer may
        // have gone, so all of it is tested again under the lock.
        if (!scan || manager->scan_ != scan || !rec || !scanMatches(*scan, *rec)) return;
        peripheral = peripheralFor(*manager, id);
        // Built from the script as it is now, so repeated reports follow changes made to it
        // meanwhile.
        advertisement = advertisementOf(*rec);
        rssi = rec->script.rssi;
        delegate = manager->delegate_.lock();
    }
    // Everything needed was copied out above, so the delegate runs without the lock.
    if (delegate) delegate->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(manager, peripheral, advertisement, rssi);
}

// ---------------------------------------------------------------------------
// Connections

namespace {

void postConnectionState(RVPosts& posts, const std::shared_ptr<RVCentralManager>& manager,
                         const std::shared_ptr<RVPeripheral>& p,
                         void (RVCentralManagerDelegate::*extra)(const std::shared_ptr<RVCentralManager>&,
                                                                 const std::shared_ptr<RVPeripheral>&,
                                                                 const KQErrorRef&) = nullptr,
                         KQErrorRef error = nullptr, bool connected = false) {
    // The state callback comes first. A success then gives the connect callback, while a failure
    // or a disconnect gives the one passed as extra, with its error.
    postToDelegate(posts, manager, [p, extra, error, connected](const auto& m, RVCentralManagerDelegate& d) {
        d.centralManagerDidUpdatePeripheralConnectionState(m, p);
        if (connected) d.centralManagerDidConnectPeripheral(m, p);
        if (extra) (d.*extra)(m, p, error);
    });
}

}  // namespace

void RVRadio::scheduleConnect(const std::shared_ptr<RVCentralManager>& manager, const std::shared_ptr<RVPeripheral>& p,
                              RVPosts& posts) {
    RVPeerRecord* rec = recordOf(p->identifier());
    // A connect to an absent peer stays pending with nothing queued; peerAppeared calls this again
    // once the peer is there. The flag keeps a second call from queueing a second attempt.
    if (!rec || !rec->present || p->connectScheduled_) return;
    p->connectScheduled_ = true;
    // Remembers which attempt this is. If link_ is 4 now and a disconnect raises it to 5, the
    // block below finds the mismatch and leaves the peripheral alone.
    const uint64_t link = p->link_;
    std::weak_ptr<RVCentralManager> weakManager = manager;
    std::weak_ptr<RVPeripheral> weakPeripheral = p;
    // The attempt runs on the radio's own queue after the script's delay, and its outcome is then
    // posted separately for the delegate.
    posts.add(queue, [this, weakManager, weakPeripheral, link] {
        auto m = weakManager.lock();
        auto peripheral = weakPeripheral.lock();
        if (!m || !peripheral) return;
        RVPosts later;  // posted once the lock below is released
        std::lock_guard<std::recursive_mutex> lock(mutex);
        peripheral->connectScheduled_ = false;
        if (peripheral->link_ != link || peripheral->state_ != RVPeripheralState::Connecting) return;
        RVPeerRecord* record = recordOf(peripheral->identifier());
        if (!record) return;
        if (record->nextConnectError) {
            // The scripted error is used up by this attempt, so the next one can succeed.
            KQErrorRef error = std::move(record->nextConnectError);
            record->nextConnectError.reset();
            peripheral->state_ = RVPeripheralState::Disconnected;
            ++peripheral->link_;
            postConnectionState(later, m, peripheral, &RVCentralManagerDelegate::centralManagerDidFailToConnectPeripheralError,
                                error);
        } else {
            peripheral->state_ = RVPeripheralState::Connected;
            // Operations asked for from here on carry the new number, which tells them apart from
            // those of an earlier link.
            ++peripheral->link_;
            postConnectionState(later, m, peripheral, nullptr, nullptr, true);
        }
    }, rec->script.connectDelay);
}

void RVRadio::disconnectLocked(const std::shared_ptr<RVCentralManager>& manager, const std::shared_ptr<RVPeripheral>& p,
                               KQErrorRef error, bool report, RVPosts& posts) {
    // An already disconnected peripheral is left as it is, so a link is not reported as ended
    // twice.
    if (p->state_ == RVPeripheralState::Disconnected) return;
    p->state_ = RVPeripheralState::Disconnected;
    // An operation that is running now finds the changed number in finishOp and reports nothing.
    ++p->link_;
    // Waiting operations vanish without a callback. opRunning_ is left alone: a runner in progress
    // clears it when it finds the list empty.
    p->ops_.clear();
    if (report) {
        postConnectionState(posts, manager, p, &RVCentralManagerDelegate::centralManagerDidDisconnectPeripheralError,
                            std::move(error));
    }
}

// ---------------------------------------------------------------------------
// GATT client operations: one at a time per peripheral, in the order asked.

namespace {

void reportGattResult(RVPeripheralDelegate& d, const std::shared_ptr<RVPeripheral>& p, const RVGattOp& op,
                      const KQErrorRef& error) {
    switch (op.kind) {
        case RVGattOp::Kind::DiscoverServices: d.peripheralDidDiscoverServices(p, error); break;
        case RVGattOp::Kind::DiscoverCharacteristics:
            d.peripheralDidDiscoverCharacteristicsForServiceError(p, op.service, error);
            break;
        case RVGattOp::Kind::Read: d.peripheralDidUpdateValueForCharacteristicError(p, op.characteristic, error); break;
        case RVGattOp::Kind::Write:
            // A write without response stays silent, even when it failed.
            if (op.withResponse) d.peripheralDidWriteValueForCharacteristicError(p, op.characteristic, error);
            break;
    }
}

}  // namespace

void RVRadio::enqueue(const std::shared_ptr<RVPeripheral>& p, RVGattOp op, RVPosts& posts) {
    auto manager = p->manager_.lock();
    // With the manager gone there is no queue to answer on, so the operation is dropped.
    if (!manager) return;
    // Stamped with the current link, so the operation cannot run on a later connection.
    op.link = p->link_;
    auto shared = std::make_shared<RVGattOp>(std::move(op));
    if (p->state_ != RVPeripheralState::Connected) {
        // The error is posted, not delivered here, so the delegate is not called from inside the
        // request and under the lock.
        std::weak_ptr<RVPeripheral> weak = p;
        // Not connected: the operation ends at once with an error.
        posts.add(manager->queue_, [weak, shared] {
            auto peripheral = weak.lock();
            if (!peripheral) return;
            if (auto d = peripheral->delegate().lock())
                reportGattResult(*d, peripheral, *shared,
                                 rvError(RVErrorDomain, RVErrorNotConnected, "The peripheral is not connected"));
        });
        return;
    }
    p->ops_.push_back(shared);
    // A runner is already on its way and will reach this operation. With three reads in a row, the
    // first posts runNextOp, each finishOp posts the next, and the fourth run finds the list empty
    // and clears opRunning_.
    if (p->opRunning_) return;
    p->opRunning_ = true;
    std::weak_ptr<RVPeripheral> weak = p;
    posts.add(manager->queue_, [this, weak] { runNextOp(weak); });
}

void RVRadio::runNextOp(const std::weak_ptr<RVPeripheral>& weak) {
    auto p = weak.lock();
    if (!p) return;
    std::shared_ptr<RVGattOp> op;
    RVScriptedAtt att;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // Skips operations stamped for an earlier link until one for the current link turns up.
        while (!p->ops_.empty() && !op) {
            auto next = std::static_pointer_cast<RVGattOp>(p->ops_.front());
            p->ops_.pop_front();
            if (next->link == p->link_) op = next;
        }
        if (!op) {
            // Cleared under the same lock in which the list was found empty, so an enqueue cannot
            // slip in between and leave its operation without a runner.
            p->opRunning_ = false;
            return;
        }
        RVPeerRecord* rec = recordOf(p->identifier());
        // Discovery needs no scripted answer at this point; finishOp reads the script itself.
        if ((op->kind == RVGattOp::Kind::Read || op->kind == RVGattOp::Kind::Write) && rec) {
            auto service = op->characteristic->service();
            const auto& gatt = rec->script.gatt;
            // The index_ values are positions in the script as it was at discovery. The service
            // may be gone or the script shorter now, so both are tested before indexing, and a
            // miss answers RVATTErrorAttributeNotFound.
            if (service && service->index_ < gatt.size() &&
                op->characteristic->index_ < gatt[service->index_].characteristics.size()) {
                auto& scripted = rec->script.gatt[service->index_].characteristics[op->characteristic->index_];
                att = rvPrepareScriptedAtt(scripted, op->kind == RVGattOp::Kind::Read, op->data);
            } else {
                att.result.att = RVATTErrorAttributeNotFound;
            }
        }
    }
    // Scripted handlers are test code (or a round trip to the watch): run them outside the lock.
    const RVTestAttResult result = att.run();
    auto manager = p->manager_.lock();
    if (!manager) return;
    auto finish = [this, weak, op, result] { finishOp(weak, op, result); };
    // A delayed answer holds back the operations behind it too, because the next run is posted by
    // finishOp.
    if (result.delay > 0) {
        manager->queue_->after(result.delay, std::move(finish));
    } else {
        finish();
    }
}

void RVRadio::finishOp(const std::weak_ptr<RVPeripheral>& weak, const std::shared_ptr<RVGattOp>& op,
                       const RVTestAttResult& result) {
    auto p = weak.lock();
    if (!p) return;
    std::shared_ptr<RVPeripheralDelegate> delegate;
    KQErrorRef error;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // delegate stays null in this case, but the next run is still posted at the end, so the
        // runner does not stall with opRunning_ set.
        if (op->link != p->link_) {
            // The link ended meanwhile: nothing is reported for it.
        } else {
            delegate = p->delegate_.lock();
            const RVPeerRecord* rec = recordOf(p->identifier());
            if (result.att != RVATTErrorSuccess) error = rvError(RVATTErrorDomain, result.att);
            switch (op->kind) {
                case RVGattOp::Kind::DiscoverServices: {
                    if (!rec) break;
                    for (size_t i = 0; i < rec->script.gatt.size(); ++i) {
                        const KQUUID& uuid = rec->script.gatt[i].uuid;
                        // A missing filter accepts everything; a filter that is present and empty
                        // accepts nothing.
                        if (op->filter && std::find(op->filter->begin(), op->filter->end(), uuid) == op->filter->end())
                            continue;
                        // Compared by position, not by UUID, so two services with the same UUID
                        // stay separate. A known service keeps its object, along with the
                        // characteristics already discovered on it.
                        auto known = std::find_if(p->services_.begin(), p->services_.end(),
                                                  [i](const auto& s) { return s->index_ == i; });
                        if (known != p->services_.end()) continue;
                        auto service = std::shared_ptr<RVService>(new RVService(uuid));
                        service->index_ = i;
                        service->peripheral_ = p;
                        p->services_.push_back(service);
                    }
                    // Restores script order after filtered searches: finding position 2 first and
                    // 0 and 1 later still gives 0, 1, 2.
                    std::sort(p->services_.begin(), p->services_.end(),
                              [](const auto& a, const auto& b) { return a->index_ < b->index_; });
                    break;
                }
                case RVGattOp::Kind::DiscoverCharacteristics: {
                    const auto& service = op->service;
                    // The script may have become shorter since the service was found; nothing is
                    // added then.
                    if (!rec || service->index_ >= rec->script.gatt.size()) break;
                    const auto& scripted = rec->script.gatt[service->index_].characteristics;
                    for (size_t i = 0; i < scripted.size(); ++i) {
                        if (op->filter &&
                            std::find(op->filter->begin(), op->filter->end(), scripted[i].uuid) == op->filter->end())
                            continue;
                        auto known = std::find_if(service->characteristics_.begin(), service->characteristics_.end(),
                                                  [i](const auto& c) { return c->index_ == i; });
                        // A characteristic already found keeps its object, and so its last read
                        // value.
                        if (known != service->characteristics_.end()) continue;
                        auto characteristic =
                            std::shared_ptr<RVCharacteristic>(new RVCharacteristic(scripted[i].uuid, scripted[i].properties));
                        characteristic->index_ = i;
                        characteristic->service_ = service;
                        service->characteristics_.push_back(characteristic);
                    }
                    std::sort(service->characteristics_.begin(), service->characteristics_.end(),
                              [](const auto& a, const auto& b) { return a->index_ < b->index_; });
                    break;
                }
                case RVGattOp::Kind::Read:
                    // Stored before the delegate is called, so the callback finds the new value. A
                    // failed read leaves the old one in place.
                    if (!error) op->characteristic->value_ = result.value;
                    break;
                case RVGattOp::Kind::Write:
                    // A write does not change value_; the new value shows up after a read.
                    break;
            }
        }
    }
    if (delegate) reportGattResult(*delegate, p, *op, error);
    // The next operation starts as its own work item, so a long queue never nests.
    if (auto manager = p->manager_.lock()) manager->queue_->async([this, weak] { runNextOp(weak); });
}

// ---------------------------------------------------------------------------
// Pairing

void RVRadio::forEachAgent(
    const KQUUID& id,
    const std::function<void(const std::shared_ptr<RVPairingAgent>&, const std::shared_ptr<RVPeer>&,
                             const std::shared_ptr<RVPairingAgentDelegate>&)>& call,
    RVPosts& posts) {
    for (const auto& manager : liveAll()) {
        // A manager without a pairing agent hears nothing about pairing.
        if (!manager->agent_) continue;
        auto agent = manager->agent_;
        // Each manager has its own object for the peer, so the agent gets the one its manager
        // hands out elsewhere.
        auto peer = peerFor(*manager, id);
        posts.add(manager->queue_, [this, agent, peer, call] {
            std::shared_ptr<RVPairingAgentDelegate> delegate;
            {
                std::lock_guard<std::recursive_mutex> lock(mutex);
                // Looked up when the block runs, so a delegate set after the event was queued is
                // the one called.
                delegate = agent->delegate_.lock();
            }
            if (delegate) call(agent, peer, delegate);
        });
    }
}

void RVRadio::startPairing(const KQUUID& id, RVPosts& posts) {
    RVPeerRecord* rec = recordOf(id);
    if (!rec) return;
    // Outdates an attempt still waiting: if attempt 1 is queued and pairing starts again, the
    // record moves to 2 and the first block drops out.
    const uint64_t attempt = ++rec->pairingAttempt;
    rec->awaitingResponse = false;
    // A copy, so changes to the script during the delay do not affect this attempt.
    const RVTestPairing script = rec->script.pairing;
    // A silent peer leaves the request unanswered, yet the new number has already ended any
    // earlier attempt.
    if (script.outcome == RVTestPairingOutcome::Silent) return;
    posts.add(queue, [this, id, attempt, script] {
        RVPosts later;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        RVPeerRecord* record = recordOf(id);
        if (!record || record->pairingAttempt != attempt) return;
        // Tested before the type, so an already paired peer ends here whatever pairing type its
        // script names. The error carries the earlier identifier.
        if (script.outcome == RVTestPairingOutcome::AlreadyPaired) {
            KQDictionary info{{KQLocalizedDescriptionKey, "The peer is already paired"},
                              {RVErrorEarlierPeerIdentifierKey, script.earlierIdentifier.UUIDString()}};
            finishPairing(id, KQError::make(RVInternalErrorDomain, RVInternalErrorAlreadyPaired, info), later);
        } else if (script.type == RVPairingType::JustWorks) {
            // Just Works asks nobody and ends at once. A scripted failure uses its own error if it
            // has one and a general authentication error otherwise.
            finishPairing(id,
                          script.outcome == RVTestPairingOutcome::Fail
                              ? (script.failError ? script.failError
                                                  : rvError(RVInternalErrorDomain, RVInternalErrorAuthenticationFailed,
                                                            "Pairing failed"))
                              : nullptr,
                          later);
        } else {
            // The other types need an answer. The attempt stays open, and the agents are asked
            // with the type and passkey.
            record->awaitingResponse = true;
            const RVPairingType type = script.type;
            const auto passkey = script.passkey;
            forEachAgent(
                id,
                [type, passkey](const auto& agent, const auto& peer, const auto& delegate) {
                    delegate->pairingAgentPeerDidRequestPairingTypePasskey(agent, peer, type, passkey);
                },
                later);
        }
    }, script.requestDelay);
}

void RVRadio::finishPairing(const KQUUID& id, KQErrorRef error, RVPosts& posts) {
    RVPeerRecord* rec = recordOf(id);
    if (!rec) return;
    rec->awaitingResponse = false;
    // Makes a start that is still queued drop out, so it cannot ask again after the attempt has
    // ended.
    ++rec->pairingAttempt;
    if (error) {
        forEachAgent(
            id,
            [error](const auto& agent, const auto& peer, const auto& delegate) {
                delegate->pairingAgentPeerDidFailToCompletePairingError(agent, peer, error);
            },
            posts);
        return;
    }
    // Set on success only; a failure leaves an earlier paired mark as it was.
    rec->paired = true;
    forEachAgent(
        id, [](const auto& agent, const auto& peer, const auto& delegate) { delegate->pairingAgentPeerDidCompletePairing(agent, peer); },
        posts);
}

// ---------------------------------------------------------------------------
// The phone's services

std::pair<std::shared_ptr<RVPeripheralManager>, std::shared_ptr<RVMutableCharacteristic>>
RVRadio::publishedCharacteristic(const KQUUID& uuid) {
    for (const auto& manager : live<RVPeripheralManager>(RVRole::Peripheral)) {
        for (const auto& service : manager->services_) {
            for (const auto& characteristic : service->mutableCharacteristics()) {
                // The first match wins, in the order of managers, services and characteristics, if
                // the same UUID was published twice.
                if (characteristic->UUID() == uuid) return {manager, characteristic};
            }
        }
    }
    // A pair of null pointers means that no live manager publishes the UUID.
    return {};
}

// ---------------------------------------------------------------------------
// Pipes

void RVRadio::postPipeDisconnect(const std::shared_ptr<RVScalablePipe>& pipe, KQErrorRef error, RVPosts& posts) {
    // The flag doubles as a guard: a pipe is reported as disconnected once, and a later call
    // returns here.
    if (!pipe->connected_) return;
    pipe->connected_ = false;
    // connected_ is already cleared at this point, so the pipe counts as closed even if its
    // manager is gone.
    auto manager = pipe->manager_.lock();
    if (!manager) return;
    postToDelegate(posts, manager, [pipe, error](const auto& m, RVScalablePipeManagerDelegate& d) {
        d.scalablePipeManagerPipeDidDisconnectError(m, pipe, error);
    });
}

void RVRadio::dropEndpointLocked(const std::string& name, RVPosts& posts) {
    auto it = endpoints.find(name);
    if (it == endpoints.end()) return;
    // Read before the erase, which invalidates the iterator.
    auto manager = it->second.manager.lock();
    endpoints.erase(it);
    for (auto& [id, record] : pipes) {
        // The pipes' disconnects are posted before the notice that the endpoint is unregistered,
        // with a null error since the endpoint was simply withdrawn.
        if (record.pipe->name_ == name && record.pipe->connected_) postPipeDisconnect(record.pipe, nullptr, posts);
    }
    if (!manager) return;
    postToDelegate(posts, manager, [name](const auto& m, RVScalablePipeManagerDelegate& d) {
        d.scalablePipeManagerDidUnregisterEndpoint(m, name);
    });
}

// ---------------------------------------------------------------------------
// Test-face steps

void RVRadio::peerAppeared(const KQUUID& id, RVPosts& posts) {
    RVPeerRecord* rec = recordOf(id);
    // Centrals do not advertise to the phone, and a peer already present must not restart reports.
    if (!rec || rec->isCentral || rec->present) return;
    rec->present = true;
    for (const auto& manager : live<RVCentralManager>(RVRole::Central)) {
        if (auto scan = std::static_pointer_cast<RVScan>(manager->scan_)) startReports(manager, scan, id, posts);
        // Looks without creating: a manager that has not met this peer has no connect waiting for
        // it.
        auto it = manager->peers_.find(id);
        if (it == manager->peers_.end()) continue;
        auto p = std::dynamic_pointer_cast<RVPeripheral>(it->second);
        // Picks up a connect asked for while the peer was away, which scheduleConnect had left
        // pending.
        if (p && p->state_ == RVPeripheralState::Connecting) scheduleConnect(manager, p, posts);
    }
}

void RVRadio::peerDisappeared(const KQUUID& id) {
    RVPeerRecord* rec = recordOf(id);
    if (!rec || !rec->present) return;
    // Existing links stay up; ending them is the work of dropLinkLocked.
    rec->present = false;
    for (const auto& manager : live<RVCentralManager>(RVRole::Central)) {
        auto scan = std::static_pointer_cast<RVScan>(manager->scan_);
        if (!scan) continue;
        if (auto it = scan->timers.find(id); it != scan->timers.end()) {
            it->second->cancel();
            scan->timers.erase(it);
        }
        // Forgetting the peer lets a scan without duplicates report it again when it returns.
        scan->reported.erase(id);
    }
}

void RVRadio::dropLinkLocked(const KQUUID& id, const KQErrorRef& error, RVPosts& posts) {
    for (const auto& manager : live<RVCentralManager>(RVRole::Central)) {
        auto it = manager->peers_.find(id);
        if (it == manager->peers_.end()) continue;
        // Reports the end to each manager that held or was making a link; a peripheral already
        // disconnected is skipped inside.
        if (auto p = std::dynamic_pointer_cast<RVPeripheral>(it->second)) disconnectLocked(manager, p, error, true, posts);
    }
    // A central's link is kept in its record, not in the managers, and its subscriptions end with
    // it.
    if (RVPeerRecord* rec = recordOf(id); rec && rec->isCentral) {
        rec->centralConnected = false;
        rec->subscriptions.clear();
    }
}

bool RVRadio::isConnectedLocked(const KQUUID& id) {
    if (const RVPeerRecord* rec = recordOf(id); rec && rec->isCentral) return rec->centralConnected;
    // For a peripheral, a link held by one manager is enough.
    for (const auto& manager : live<RVCentralManager>(RVRole::Central)) {
        auto it = manager->peers_.find(id);
        if (it == manager->peers_.end()) continue;
        auto p = std::dynamic_pointer_cast<RVPeripheral>(it->second);
        if (p && p->state_ == RVPeripheralState::Connected) return true;
    }
    return false;
}

KQValue RVRadio::phoneAdvertisementLocked() {
    for (const auto& manager : live<RVPeripheralManager>(RVRole::Peripheral)) {
        // The first advertising manager found stands for the phone; with none, the result is an
        // empty value.
        if (manager->advertising_) return manager->advertisementData_;
    }
    return {};
}

uint64_t RVRadio::postRequest(const std::shared_ptr<RVPeripheralManager>& manager, const KQUUID& central,
                              const std::shared_ptr<RVMutableCharacteristic>& characteristic, uint16_t offset,
                              KQData value, bool isRead, RVPosts& posts) {
    const uint64_t ticket = nextTicket++;
    // The entry is stored as unanswered before the request is posted, so it already exists when
    // the delegate responds.
    tickets[ticket] = RVTicket{central, false, {}};
    auto request = std::shared_ptr<RVATTRequest>(
        new RVATTRequest(centralFor(*manager, central), characteristic, offset, std::move(value)));
    // Ties the request to its entry, so that the answer can be matched to the ticket returned
    // here.
    request->ticket_ = ticket;
    request->isRead_ = isRead;
    postToDelegate(posts, manager, [request, isRead](const auto& m, RVPeripheralManagerDelegate& d) {
        if (isRead) {
            d.peripheralManagerDidReceiveReadRequest(m, request);
        } else {
            d.peripheralManagerDidReceiveWriteRequests(m, {request});
        }
    });
    return ticket;
}

uint64_t RVRadio::openPipeLocked(const KQUUID& peer, const std::string& endpoint, RVPosts& posts) {
    auto it = endpoints.find(endpoint);
    // The result 0 means that no pipe was opened: the role is off, the endpoint is unknown or its
    // manager is gone.
    if (pipeState != RVManagerState::PoweredOn || it == endpoints.end()) return 0;
    auto manager = it->second.manager.lock();
    if (!manager) return 0;
    auto pipe = std::shared_ptr<RVScalablePipe>(new RVScalablePipe(endpoint, it->second.type, peer));
    pipe->id_ = nextPipe++;
    pipe->manager_ = manager;
    // The table holds the pipe strongly, so it stays reachable by number even if the delegate does
    // not keep it.
    pipes[pipe->id_] = RVPipeRecord{pipe, {}, {}};
    postToDelegate(posts, manager, [pipe](const auto& m, RVScalablePipeManagerDelegate& d) {
        d.scalablePipeManagerPipeDidConnect(m, pipe);
    });
    return pipe->id_;
}

void RVRadio::pipeSendLocked(uint64_t id, const KQData& data, RVPosts& posts) {
    auto it = pipes.find(id);
    if (it == pipes.end() || !it->second.pipe->connected_) return;
    auto manager = it->second.pipe->manager_.lock();
    if (!manager) return;
    std::weak_ptr<RVScalablePipe> weak = it->second.pipe;
    // The bytes are captured by value, so the caller's buffer may change or go away before
    // delivery.
    posts.add(manager->queue_, [this, weak, data] {
        auto p = weak.lock();
        if (!p) return;
        std::shared_ptr<std::function<void(const KQData&)>> handler;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex);
            // Bytes still queued when the pipe disconnects are dropped here.
            if (!p->connected_) return;
            // The shared pointer keeps the handler alive during the call, even if another replaces
            // it meanwhile.
            handler = p->handler_;
        }
        // With no handler set, the bytes are lost; they are not stored for later.
        if (handler) (*handler)(data);
    });
}

uint64_t RVRadio::answeredTicket(const KQUUID& central, int64_t att, KQData value) {
    const uint64_t ticket = nextTicket++;
    // The ticket is born answered, with its result and no delay, so a request settled without a
    // delegate can be followed by number like one from postRequest.
    tickets[ticket] = RVTicket{central, true, RVTestAttResult{att, std::move(value), 0}};
    return ticket;
}

}  // namespace kq::detail
