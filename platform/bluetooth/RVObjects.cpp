// The stack's objects as callers see them; the radio does the work.

#include <algorithm>

#include "platform/bluetooth/RVRadio.h"
#include "platform/bluetooth/RVRemoteWatch.h"
#include "platform/bluetooth/RVScriptedPeer.h"
#include "platform/core/KQFormat.h"

using kq::detail::postToDelegate;
using kq::detail::RVGattOp;
using kq::detail::RVPosts;
using kq::detail::RVRadio;
using kq::detail::RVRole;
using kq::detail::rvError;
using Lock = kq::detail::RVLock;

namespace {

RVRadio& radio() { return RVRadio::get(); }

KQArray uuidArray(const std::vector<KQUUID>& uuids) {
    KQArray out;
    for (const auto& uuid : uuids) out.add(uuid);
    return out;
}

}  // namespace

std::optional<RVManagerState> RVManagerStateFromInteger(int64_t value) {
    if (value < 0 || value > 5) return std::nullopt;
    return static_cast<RVManagerState>(value);
}

std::optional<RVPairingType> RVPairingTypeFromInteger(int64_t value) {
    if (value < 0 || value > 5) return std::nullopt;
    return static_cast<RVPairingType>(value);
}

// ---------------------------------------------------------------------------
// Peers and GATT objects

void RVPeer::tag(const std::string& tag) {
    auto& r = radio();
    Lock lock(r.mutex);
    r.record("tag", {{"peer", identifier_}, {"tag", tag}});
    if (auto* rec = r.recordOf(identifier_)) rec->tags.insert(tag);
}

bool RVPeer::hasTag(const std::string& tag) const {
    auto& r = radio();
    Lock lock(r.mutex);
    const auto* rec = r.recordOf(identifier_);
    return rec && rec->tags.contains(tag);
}

std::set<std::string> RVPeer::tags() const {
    auto& r = radio();
    Lock lock(r.mutex);
    const auto* rec = r.recordOf(identifier_);
    return rec ? rec->tags : std::set<std::string>{};
}

std::string RVPeer::description() const {
    return KQFormat("<%@: %@>", className(), identifier_.UUIDString());
}

KQData RVCharacteristic::value() const {
    Lock lock(radio().mutex);
    return value_;
}

std::vector<std::shared_ptr<RVCharacteristic>> RVService::characteristics() const {
    Lock lock(radio().mutex);
    return characteristics_;
}

std::string RVPeripheral::name() const {
    auto& r = radio();
    Lock lock(r.mutex);
    const auto* rec = r.recordOf(identifier_);
    return rec ? rec->script.name : std::string();
}

RVPeripheralState RVPeripheral::state() const {
    Lock lock(radio().mutex);
    return state_;
}

std::weak_ptr<RVPeripheralDelegate> RVPeripheral::delegate() const {
    Lock lock(radio().mutex);
    return delegate_;
}

void RVPeripheral::setDelegate(std::weak_ptr<RVPeripheralDelegate> delegate) {
    Lock lock(radio().mutex);
    delegate_ = std::move(delegate);
}

std::vector<std::shared_ptr<RVService>> RVPeripheral::services() const {
    Lock lock(radio().mutex);
    return services_;
}

void RVPeripheral::discoverServices(std::optional<std::vector<KQUUID>> serviceUUIDs) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    KQDictionary details{{"peer", identifier_}};
    if (serviceUUIDs) details.set("services", uuidArray(*serviceUUIDs));
    r.record("discoverServices", details);
    RVGattOp op{RVGattOp::Kind::DiscoverServices, std::move(serviceUUIDs), nullptr, nullptr, {}, true, 0};
    r.enqueue(std::static_pointer_cast<RVPeripheral>(shared_from_this()), std::move(op), posts);
}

void RVPeripheral::discoverCharacteristicsForService(std::optional<std::vector<KQUUID>> characteristicUUIDs,
                                                     const std::shared_ptr<RVService>& service) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    KQDictionary details{{"peer", identifier_}, {"service", service ? KQValue(service->UUID()) : KQValue()}};
    if (characteristicUUIDs) details.set("characteristics", uuidArray(*characteristicUUIDs));
    r.record("discoverCharacteristics", details);
    if (!service) return;
    RVGattOp op{RVGattOp::Kind::DiscoverCharacteristics, std::move(characteristicUUIDs), service, nullptr, {}, true, 0};
    r.enqueue(std::static_pointer_cast<RVPeripheral>(shared_from_this()), std::move(op), posts);
}

void RVPeripheral::readValueForCharacteristic(const std::shared_ptr<RVCharacteristic>& characteristic) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.record("read", {{"peer", identifier_}, {"characteristic", characteristic ? KQValue(characteristic->UUID()) : KQValue()}});
    if (!characteristic) return;
    RVGattOp op{RVGattOp::Kind::Read, std::nullopt, nullptr, characteristic, {}, true, 0};
    r.enqueue(std::static_pointer_cast<RVPeripheral>(shared_from_this()), std::move(op), posts);
}

void RVPeripheral::writeValueForCharacteristicType(const KQData& data,
                                                   const std::shared_ptr<RVCharacteristic>& characteristic,
                                                   RVCharacteristicWriteType type) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    const bool withResponse = type == RVCharacteristicWriteType::WithResponse;
    r.record("write", {{"peer", identifier_},
                       {"characteristic", characteristic ? KQValue(characteristic->UUID()) : KQValue()},
                       {"data", data},
                       {"withResponse", withResponse}});
    if (!characteristic) return;
    RVGattOp op{RVGattOp::Kind::Write, std::nullopt, nullptr, characteristic, data, withResponse, 0};
    r.enqueue(std::static_pointer_cast<RVPeripheral>(shared_from_this()), std::move(op), posts);
}

std::string RVPeripheral::description() const {
    return KQFormat("<RVPeripheral: %@ state %d>", identifier_.UUIDString(), static_cast<int>(state()));
}

std::shared_ptr<RVMutableCharacteristic> RVMutableCharacteristic::initWithTypePropertiesValuePermissions(
    KQUUID uuid, uint32_t properties, std::optional<KQData> value, uint32_t permissions) {
    return std::shared_ptr<RVMutableCharacteristic>(
        new RVMutableCharacteristic(uuid, properties, std::move(value), permissions));
}

bool RVMutableCharacteristic::isEqual(const KQObject& other) const {
    const auto* o = dynamic_cast<const RVMutableCharacteristic*>(&other);
    return o && o->uuid_ == uuid_ && o->properties_ == properties_ && o->permissions_ == permissions_ &&
           o->staticValue_ == staticValue_;
}

uint64_t RVMutableCharacteristic::hash() const { return uuid_.hash() ^ (uint64_t{properties_} << 8) ^ permissions_; }

std::shared_ptr<RVMutableService> RVMutableService::initWithTypePrimary(KQUUID uuid, bool primary) {
    return std::shared_ptr<RVMutableService>(new RVMutableService(uuid, primary));
}

void RVMutableService::setCharacteristics(std::vector<std::shared_ptr<RVMutableCharacteristic>> characteristics) {
    Lock lock(radio().mutex);
    mutableCharacteristics_ = std::move(characteristics);
    characteristics_.assign(mutableCharacteristics_.begin(), mutableCharacteristics_.end());
}

KQData RVATTRequest::value() const {
    Lock lock(radio().mutex);
    return value_;
}

void RVATTRequest::setValue(KQData value) {
    Lock lock(radio().mutex);
    value_ = std::move(value);
}

// ---------------------------------------------------------------------------
// Managers

RVManager::RVManager(RVRole role, KQQueueRef queue, KQDictionary options)
    : role_(role), queue_(queue ? std::move(queue) : KQQueue::main()), options_(std::move(options)) {}

RVManager::~RVManager() = default;

void RVManager::attach() {
    kq::detail::rvAttachRemoteWatch();
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.managers.push_back(kq::weakSelf(this));
    // Every new manager hears the radio's state once, after it was made.
    r.postStateReport(std::static_pointer_cast<RVManager>(shared_from_this()), r.stateOf(role_), posts);
}

RVManagerState RVManager::state() const {
    Lock lock(radio().mutex);
    return reported_;
}

std::shared_ptr<RVPairingAgent> RVManager::sharedPairingAgent() {
    if (role_ == RVRole::Pipe) return nullptr;
    Lock lock(radio().mutex);
    if (!agent_) agent_ = std::shared_ptr<RVPairingAgent>(new RVPairingAgent(kq::weakSelf(this)));
    return agent_;
}

RVCentralManager::RVCentralManager(KQQueueRef queue, KQDictionary options)
    : RVManager(RVRole::Central, std::move(queue), std::move(options)) {}

RVCentralManager::~RVCentralManager() {
    // Releasing the manager ends its scan and its connections.
    Lock lock(radio().mutex);
    RVRadio::stopScanLocked(*this);
}

std::shared_ptr<RVCentralManager> RVCentralManager::initWithDelegateQueueOptions(
    std::weak_ptr<RVCentralManagerDelegate> delegate, KQQueueRef queue, KQDictionary options) {
    auto manager = std::shared_ptr<RVCentralManager>(new RVCentralManager(std::move(queue), std::move(options)));
    manager->delegate_ = std::move(delegate);
    manager->attach();
    return manager;
}

std::weak_ptr<RVCentralManagerDelegate> RVCentralManager::delegate() const {
    Lock lock(radio().mutex);
    return delegate_;
}

void RVCentralManager::setDelegate(std::weak_ptr<RVCentralManagerDelegate> delegate) {
    Lock lock(radio().mutex);
    delegate_ = std::move(delegate);
}

void RVCentralManager::scanForPeripheralsWithServicesOptions(const std::vector<KQUUID>& serviceUUIDs,
                                                             const KQDictionary& options) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.record("scan", {{"services", uuidArray(serviceUUIDs)}, {"options", options}});
    RVRadio::stopScanLocked(*this);
    if (r.centralState != RVManagerState::PoweredOn) return;
    auto scan = std::make_shared<kq::detail::RVScan>();
    scan->services = serviceUUIDs;
    scan->allowDuplicates = options.get(RVCentralManagerScanOptionAllowDuplicatesKey).boolValue();
    const KQValue known = options.get(RVCentralManagerScanOptionPeersKey);
    if (known.isArray()) {
        scan->peers.emplace();
        for (const auto& peer : known.arrayValue().values()) scan->peers->insert(peer.uuidValue());
    }
    scan_ = scan;
    auto self = std::static_pointer_cast<RVCentralManager>(shared_from_this());
    for (const auto& [id, rec] : r.peers) r.startReports(self, scan, id, posts);
}

void RVCentralManager::stopScan() {
    auto& r = radio();
    Lock lock(r.mutex);
    r.record("stopScan");
    RVRadio::stopScanLocked(*this);
}

bool RVCentralManager::isScanning() const {
    Lock lock(radio().mutex);
    return scan_ != nullptr;
}

void RVCentralManager::connectPeripheralOptions(const std::shared_ptr<RVPeripheral>& peripheral,
                                                const KQDictionary& options) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    if (!peripheral) return;
    r.record("connect", {{"peer", peripheral->identifier()}, {"options", options}});
    auto self = std::static_pointer_cast<RVCentralManager>(shared_from_this());
    if (r.centralState != RVManagerState::PoweredOn) {
        postToDelegate(posts, self, [peripheral](const auto& m, RVCentralManagerDelegate& d) {
            d.centralManagerDidFailToConnectPeripheralError(
                m, peripheral, rvError(RVErrorDomain, RVErrorNotPoweredOn, "Bluetooth is not powered on"));
        });
        return;
    }
    if (peripheral->state_ == RVPeripheralState::Connected || peripheral->state_ == RVPeripheralState::Connecting) return;
    peripheral->state_ = RVPeripheralState::Connecting;
    ++peripheral->link_;
    postToDelegate(posts, self, [peripheral](const auto& m, RVCentralManagerDelegate& d) {
        d.centralManagerDidUpdatePeripheralConnectionState(m, peripheral);
    });
    r.scheduleConnect(self, peripheral, posts);
}

void RVCentralManager::cancelPeripheralConnectionForce(const std::shared_ptr<RVPeripheral>& peripheral, bool force) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    if (!peripheral) return;
    r.record("cancelConnection", {{"peer", peripheral->identifier()}, {"force", force}});
    r.disconnectLocked(std::static_pointer_cast<RVCentralManager>(shared_from_this()), peripheral, nullptr, true, posts);
}

std::vector<std::shared_ptr<RVPeripheral>> RVCentralManager::retrievePeripheralsWithIdentifiers(
    const std::vector<KQUUID>& identifiers) {
    auto& r = radio();
    Lock lock(r.mutex);
    r.record("retrievePeripherals", {{"identifiers", uuidArray(identifiers)}});
    std::vector<std::shared_ptr<RVPeripheral>> out;
    for (const auto& id : identifiers) {
        const auto* rec = r.recordOf(id);
        if (rec && !rec->isCentral) out.push_back(r.peripheralFor(*this, id));
    }
    return out;
}

void RVCentralManager::takeBluetoothErrorReport(bool enabled) {
    auto& r = radio();
    Lock lock(r.mutex);
    r.record("errorReport", {{"enabled", enabled}});
}

RVPeripheralManager::RVPeripheralManager(KQQueueRef queue, KQDictionary options)
    : RVManager(RVRole::Peripheral, std::move(queue), std::move(options)) {}

RVPeripheralManager::~RVPeripheralManager() = default;

std::shared_ptr<RVPeripheralManager> RVPeripheralManager::initWithDelegateQueueOptions(
    std::weak_ptr<RVPeripheralManagerDelegate> delegate, KQQueueRef queue, KQDictionary options) {
    auto manager = std::shared_ptr<RVPeripheralManager>(new RVPeripheralManager(std::move(queue), std::move(options)));
    manager->delegate_ = std::move(delegate);
    manager->attach();
    return manager;
}

std::weak_ptr<RVPeripheralManagerDelegate> RVPeripheralManager::delegate() const {
    Lock lock(radio().mutex);
    return delegate_;
}

void RVPeripheralManager::setDelegate(std::weak_ptr<RVPeripheralManagerDelegate> delegate) {
    Lock lock(radio().mutex);
    delegate_ = std::move(delegate);
}

void RVPeripheralManager::addService(const std::shared_ptr<RVMutableService>& service) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    if (!service) return;
    KQArray characteristics;
    for (const auto& c : service->mutableCharacteristics()) {
        characteristics.add(KQDictionary{{"uuid", c->UUID()},
                                         {"properties", uint64_t{c->properties()}},
                                         {"permissions", uint64_t{c->permissions()}},
                                         {"hasValue", c->staticValue().has_value()}});
    }
    r.record("addService", {{"service", service->UUID()}, {"primary", service->isPrimary()}, {"characteristics", characteristics}});
    KQErrorRef error;
    if (r.peripheralState != RVManagerState::PoweredOn) {
        error = rvError(RVErrorDomain, RVErrorNotPoweredOn, "Bluetooth is not powered on");
    } else if (r.nextAddServiceError) {
        error = std::move(r.nextAddServiceError);
        r.nextAddServiceError.reset();
    } else {
        for (const auto& c : service->mutableCharacteristics()) c->service_ = service;
        services_.push_back(service);
    }
    postToDelegate(posts, std::static_pointer_cast<RVPeripheralManager>(shared_from_this()),
                   [service, error](const auto& m, RVPeripheralManagerDelegate& d) {
                       d.peripheralManagerDidAddServiceError(m, service, error);
                   });
}

void RVPeripheralManager::removeAllServices() {
    auto& r = radio();
    Lock lock(r.mutex);
    r.record("removeAllServices");
    services_.clear();
}

void RVPeripheralManager::startAdvertising(const KQDictionary& advertisementData) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.record("startAdvertising", advertisementData);
    KQErrorRef error;
    if (r.peripheralState != RVManagerState::PoweredOn) {
        error = rvError(RVErrorDomain, RVErrorNotPoweredOn, "Bluetooth is not powered on");
    } else if (advertising_) {
        error = rvError(RVErrorDomain, RVErrorAlreadyAdvertising, "Advertising has already started");
    } else if (r.nextAdvertisingError) {
        error = std::move(r.nextAdvertisingError);
        r.nextAdvertisingError.reset();
    } else {
        advertising_ = true;
        advertisementData_ = advertisementData;
    }
    postToDelegate(posts, std::static_pointer_cast<RVPeripheralManager>(shared_from_this()),
                   [error](const auto& m, RVPeripheralManagerDelegate& d) {
                       d.peripheralManagerDidStartAdvertisingError(m, error);
                   });
}

void RVPeripheralManager::stopAdvertising() {
    auto& r = radio();
    Lock lock(r.mutex);
    r.record("stopAdvertising");
    advertising_ = false;
    advertisementData_ = {};
}

bool RVPeripheralManager::isAdvertising() const {
    Lock lock(radio().mutex);
    return advertising_;
}

void RVPeripheralManager::respondToRequestWithResult(const std::shared_ptr<RVATTRequest>& request, int64_t result) {
    auto& r = radio();
    Lock lock(r.mutex);
    if (!request) return;
    r.record("respond", {{"characteristic", request->characteristic()->UUID()},
                         {"offset", uint64_t{request->offset()}},
                         {"result", result},
                         {"valueLength", uint64_t{request->value_.size()}}});
    auto it = r.tickets.find(request->ticket_);
    if (it == r.tickets.end() || it->second.answered) {
        KQLogError(kq::detail::rvLog(), "Ignoring a second response to an attribute request");
        return;
    }
    it->second.answered = true;
    it->second.result.att = result;
    if (request->isRead_ && result == RVATTErrorSuccess) it->second.result.value = request->value_;
}

// ---------------------------------------------------------------------------
// Pairing agent

std::weak_ptr<RVPairingAgentDelegate> RVPairingAgent::delegate() const {
    Lock lock(radio().mutex);
    return delegate_;
}

void RVPairingAgent::setDelegate(std::weak_ptr<RVPairingAgentDelegate> delegate) {
    Lock lock(radio().mutex);
    delegate_ = std::move(delegate);
}

void RVPairingAgent::pairPeer(const std::shared_ptr<RVPeer>& peer) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    if (!peer) return;
    r.record("pair", {{"peer", peer->identifier()}});
    if (!r.recordOf(peer->identifier())) {
        r.forEachAgent(
            peer->identifier(),
            [](const auto& agent, const auto& p, const auto& delegate) {
                delegate->pairingAgentPeerDidFailToCompletePairingError(
                    agent, p, rvError(RVErrorDomain, RVErrorInvalidParameters, "Unknown peer"));
            },
            posts);
        return;
    }
    r.startPairing(peer->identifier(), posts);
}

void RVPairingAgent::setOOBPairingEnabledForPeer(bool enabled, const std::shared_ptr<RVPeer>& peer) {
    auto& r = radio();
    Lock lock(r.mutex);
    if (!peer) return;
    r.record("setOOBPairingEnabled", {{"peer", peer->identifier()}, {"enabled", enabled}});
    if (auto* rec = r.recordOf(peer->identifier())) rec->oobEnabled = enabled;
}

bool RVPairingAgent::isOOBPairingEnabledForPeer(const std::shared_ptr<RVPeer>& peer) const {
    auto& r = radio();
    Lock lock(r.mutex);
    const auto* rec = peer ? r.recordOf(peer->identifier()) : nullptr;
    return rec && rec->oobEnabled;
}

void RVPairingAgent::respondToPairingRequestTypeAcceptData(const std::shared_ptr<RVPeer>& peer, RVPairingType type,
                                                           bool accept, const KQDictionary& data) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    if (!peer) return;
    const KQValue passkey = data.get(RVPairingDataPasskeyKey);
    const KQValue oobKey = data.get(RVPairingDataOOBTKKey);
    const uint64_t oobLength = oobKey.isData() ? oobKey.dataValue().size() : 0;
    // Secrets stay out of the journal and the log: presence and length only.
    r.record("respondToPairing", {{"peer", peer->identifier()},
                                  {"type", static_cast<int64_t>(type)},
                                  {"accept", accept},
                                  {"passkeyPresent", !passkey.isNil()},
                                  {"oobKeyLength", oobLength}});
    KQLogDefault(kq::detail::rvLog(), "Pairing response for %{public}@: type %lld accept %d passkey %{public}s out-of-band key %llu bytes",
                 peer->identifier().UUIDString(), static_cast<long long>(type), accept ? 1 : 0,
                 passkey.isNil() ? "absent" : "present", static_cast<unsigned long long>(oobLength));
    auto* rec = r.recordOf(peer->identifier());
    if (!rec || !rec->awaitingResponse) {
        KQLogError(kq::detail::rvLog(), "No pairing request of %{public}@ is waiting for an answer",
                   peer->identifier().UUIDString());
        return;
    }
    const RVTestPairing& script = rec->script.pairing;
    // A watch in another process judges the answer itself.
    KQErrorRef error = script.answerHandler ? script.answerHandler(type, accept, passkey, oobKey)
                                            : kq::detail::rvJudgePairingAnswer(script, type, accept, passkey, oobKey);
    r.finishPairing(peer->identifier(), error, posts);
}

KQData RVPairingAgent::localOOBDataForPeer(const std::shared_ptr<RVPeer>& peer) {
    auto& r = radio();
    Lock lock(r.mutex);
    r.record("localOOBData", {{"peer", peer ? KQValue(peer->identifier()) : KQValue()}});
    if (!r.localOOBData) {
        KQData made;
        for (int i = 0; i < 2; ++i) {
            const auto bytes = KQUUID::random().bytes();
            made.insert(made.end(), bytes.begin(), bytes.end());
        }
        r.localOOBData = std::move(made);
    }
    return *r.localOOBData;
}

std::vector<std::shared_ptr<RVPeer>> RVPairingAgent::retrievePairedPeers() {
    auto& r = radio();
    Lock lock(r.mutex);
    r.record("retrievePairedPeers");
    std::vector<std::shared_ptr<RVPeer>> out;
    auto manager = manager_.lock();
    if (!manager) return out;
    for (const auto& [id, rec] : r.peers) {
        if (rec.paired) out.push_back(r.peerFor(*manager, id));
    }
    return out;
}

bool RVPairingAgent::isPeerPaired(const std::shared_ptr<RVPeer>& peer) const {
    auto& r = radio();
    Lock lock(r.mutex);
    const auto* rec = peer ? r.recordOf(peer->identifier()) : nullptr;
    return rec && rec->paired;
}

void RVPairingAgent::unpairPeer(const std::shared_ptr<RVPeer>& peer) {
    auto& r = radio();
    RVPosts posts;
    std::function<void()> told;
    {
        Lock lock(r.mutex);
        if (!peer) return;
        r.record("unpair", {{"peer", peer->identifier()}});
        auto* rec = r.recordOf(peer->identifier());
        if (!rec || !rec->paired || rec->script.pairing.ignoresUnpair) return;
        rec->paired = false;
        told = rec->script.pairing.unpairHandler;
        r.forEachAgent(
            peer->identifier(),
            [](const auto& agent, const auto& p, const auto& delegate) { delegate->pairingAgentPeerDidUnpair(agent, p); },
            posts);
    }
    if (told) told();
}

void RVPairingAgent::tagPeer(const std::shared_ptr<RVPeer>& peer, const std::string& tag) {
    if (peer) peer->tag(tag);
}

// ---------------------------------------------------------------------------
// Scalable pipes

bool RVScalablePipe::isConnected() const {
    Lock lock(radio().mutex);
    return connected_ && !manager_.expired();
}

bool RVScalablePipe::writeData(const KQData& data) {
    auto& r = radio();
    std::function<void(const KQData&)> forward;
    {
        Lock lock(r.mutex);
        r.record("pipeWrite", {{"endpoint", name_}, {"length", uint64_t{data.size()}}});
        auto it = r.pipes.find(id_);
        if (!connected_ || manager_.expired() || it == r.pipes.end()) return false;
        it->second.received.insert(it->second.received.end(), data.begin(), data.end());
        forward = it->second.forward;
    }
    if (forward) forward(data);
    return true;
}

void RVScalablePipe::setDataHandler(std::function<void(const KQData&)> handler) {
    Lock lock(radio().mutex);
    handler_ = handler ? std::make_shared<std::function<void(const KQData&)>>(std::move(handler)) : nullptr;
}

RVScalablePipeManager::RVScalablePipeManager(KQQueueRef queue) : RVManager(RVRole::Pipe, std::move(queue), {}) {}

RVScalablePipeManager::~RVScalablePipeManager() = default;

std::shared_ptr<RVScalablePipeManager> RVScalablePipeManager::initWithDelegateQueue(
    std::weak_ptr<RVScalablePipeManagerDelegate> delegate, KQQueueRef queue) {
    auto manager = std::shared_ptr<RVScalablePipeManager>(new RVScalablePipeManager(std::move(queue)));
    manager->delegate_ = std::move(delegate);
    manager->attach();
    return manager;
}

std::weak_ptr<RVScalablePipeManagerDelegate> RVScalablePipeManager::delegate() const {
    Lock lock(radio().mutex);
    return delegate_;
}

void RVScalablePipeManager::registerEndpointTypePriority(const std::string& name, int64_t type, int64_t priority) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.record("registerEndpoint", {{"endpoint", name}, {"type", type}, {"priority", priority}});
    KQErrorRef error;
    auto self = std::static_pointer_cast<RVScalablePipeManager>(shared_from_this());
    auto it = r.endpoints.find(name);
    const bool heldElsewhere = it != r.endpoints.end() && it->second.manager.lock() != self && !it->second.manager.expired();
    if (r.pipeState != RVManagerState::PoweredOn) {
        error = rvError(RVErrorDomain, RVErrorNotPoweredOn, "Bluetooth is not powered on");
    } else if (name.empty() || heldElsewhere) {
        error = rvError(RVErrorDomain, RVErrorInvalidParameters, "The endpoint cannot be registered");
    } else {
        r.endpoints[name] = kq::detail::RVEndpoint{self, type, priority};
    }
    postToDelegate(posts, self, [name, error](const auto& m, RVScalablePipeManagerDelegate& d) {
        d.scalablePipeManagerDidRegisterEndpointError(m, name, error);
    });
}

void RVScalablePipeManager::unregisterEndpoint(const std::string& name) {
    auto& r = radio();
    RVPosts posts;
    Lock lock(r.mutex);
    r.record("unregisterEndpoint", {{"endpoint", name}});
    auto self = std::static_pointer_cast<RVScalablePipeManager>(shared_from_this());
    auto it = r.endpoints.find(name);
    if (it == r.endpoints.end() || it->second.manager.lock() != self) return;
    r.dropEndpointLocked(name, posts);
}
