#include "registry/bluetooth/KWPeripheralConnector.h"

#include "platform/core/KQShared.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWDevice.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWTimer.h"

namespace {
constexpr const char* kRegistryDomain = "com.orvane.VeskaRegistry";
constexpr const char* kPersistenceKey = "connectPersistenceTimerDurationMilliseconds";

std::string peripheralStateName(const std::shared_ptr<RVPeripheral>& p) {
    if (!p) return "(none)";
    return KWCentralManagerManager::stringForRVPeripheralState(static_cast<int64_t>(p->state())).value_or("unknown");
}
}  // namespace

// --- KWPeripheralConnector --------------------------------------------------

KWPeripheralConnectorManager& KWPeripheralConnector::connectorManager() const {
    return static_cast<KWPeripheralConnectorManager&>(*resourceManager());
}

void KWPeripheralConnector::setPeripheralConnectorShouldForceDisconnect() {
    connectorManager().setPeripheralConnectorShouldForceDisconnect();
}

void KWPeripheralConnector::peripheralWasInvalidated() { connectorManager().peripheralWasInvalidated(); }

// --- KWPeripheralConnectorManager -------------------------------------------

KWPeripheralConnectorManager::KWPeripheralConnectorManager(KQQueueRef queue, const KQUUID& uuid)
    : KWResourceManagerOf(std::move(queue)), uuid_(uuid) {
    bool exists = false;
    KQValue value = KQPreferences::sharedInstance()->valueForKey(kRegistryDomain, kPersistenceKey, &exists);
    if (exists && value.isNumber()) persistenceDuration_ = static_cast<double>(value.integerValue()) / 1000.0;
}

KWPeripheralConnectorManager::~KWPeripheralConnectorManager() { KWCancelTimer(persistenceTimer_); }

std::shared_ptr<KWPeripheralConnectorManager> KWPeripheralConnectorManager::initWithUuid(const KQUUID& uuid) {
    auto manager =
        std::shared_ptr<KWPeripheralConnectorManager>(new KWPeripheralConnectorManager(KWFactory::queue(), uuid));
    KQLogDefault(VXLogKWLibrary(),
                 "KWPeripheralConnectorManager[%p]: Managing BT peripheral %@ connect persistence timer %1.2f",
                 static_cast<const void*>(manager.get()), uuid.UUIDString(), manager->persistenceDuration_);
    return manager;
}

std::string KWPeripheralConnectorManager::stringForKWPeripheralConnectorState(uint64_t state) {
    switch (state) {
        case 0:
            return "KWPeripheralConnectorStateDisconnected";
        case 1:
            return "KWPeripheralConnectorStateDiscovering";
        case 2:
            return "KWPeripheralConnectorStateConnecting";
        case 3:
            return "KWPeripheralConnectorStateConnected";
        default:
            return "KWPeripheralConnectorState unknown";
    }
}

void KWPeripheralConnectorManager::peripheralWasInvalidated() {
    state_ = KWPeripheralConnectorState::Disconnected;
    post();
}

void KWPeripheralConnectorManager::createResource() {
    clearConnectPersistenceTimer();
    KWResourceManager::createResource();
    update();
}

void KWPeripheralConnectorManager::destroyResource() {
    setConnectPersistenceTimer();
    KWResourceManager::destroyResource();
    update();
}

void KWPeripheralConnectorManager::setConnectPersistenceTimer() {
    if (forceDisconnect_) {
        KQLogDefault(VXLogKWLibrary(),
                     "KWPeripheralConnectorManager[%p]: No more demand for connection. _forceDisconnect set. "
                     "Skipping setting timer.",
                     static_cast<const void*>(this));
        KWCancelTimer(persistenceTimer_);
        post();
        return;
    }
    KQLogDefault(VXLogKWLibrary(),
                 "KWPeripheralConnectorManager[%p]: No more demand for connection. Starting connection persistence "
                 "timer %1.0f seconds.",
                 static_cast<const void*>(this), persistenceDuration_);
    KWCancelTimer(persistenceTimer_);
    persistenceTimer_ = KWStartTimer(queue(), persistenceDuration_, 0, 0, [KQ_WEAK_SELF] {
        auto self = weakSelf.lock();
        if (!self) return;
        KQLogDefault(VXLogKWLibrary(), "KWPeripheralConnectorManager[%p]: Connection persistence timer timed out!",
                     static_cast<const void*>(self.get()));
        KWCancelTimer(self->persistenceTimer_);
        self->update();
    });
}

void KWPeripheralConnectorManager::clearConnectPersistenceTimer() {
    if (!persistenceTimer_) return;
    KQLogDefault(VXLogKWLibrary(), "KWPeripheralConnectorManager[%p]: Clearing persistence timer!",
                 static_cast<const void*>(this));
    KWCancelTimer(persistenceTimer_);
}

void KWPeripheralConnectorManager::post() {
    queue()->async([KQ_WEAK_SELF] {
        if (auto self = weakSelf.lock()) self->update();
    });
}

bool KWPeripheralConnectorManager::centralAvailable() const {
    return central_ && central_->availability() == KWResourceAvailability::ResourceIsAvailable;
}

void KWPeripheralConnectorManager::cancelPeripheralConnection(const std::shared_ptr<RVPeripheral>& peripheral) {
    if (centralAvailable() && central_->manager()) {
        KQLogDefault(VXLogKWLibrary(), "KWPeripheralConnectorManager[%p]: cancelling connection of %@ force %{public}@",
                     static_cast<const void*>(this), peripheral, forceDisconnect_ ? "YES" : "NO");
        central_->manager()->cancelPeripheralConnectionForce(peripheral, forceDisconnect_);
    }
    forceDisconnect_ = false;
}

void KWPeripheralConnectorManager::update() {
    using S = KWPeripheralConnectorState;
    using A = KWResourceAvailability;
    // Dropping the self-reference below must not end this step.
    auto keepAlive = shared_from_this();
    const bool demand = needsResourceWithExpiry();
    KQLogDefault(VXLogKWLibrary(),
                 "KWPeripheralConnectorManager[%p]: update state %{public}@ peripheral %@ (%{public}@) needs connector "
                 "%{public}@ persistence timer %{public}@",
                 static_cast<const void*>(this), stringForKWPeripheralConnectorState(static_cast<uint64_t>(state_)),
                 captivePeripheral_, peripheralStateName(captivePeripheral_), needsResource() ? "YES" : "NO",
                 persistenceTimer_ ? "RUNNING" : "NOT SET");
    const S entry = state_;
    switch (entry) {
        case S::Disconnected:
            if (demand) {
                captivePeripheral_.reset();
                me_ = std::static_pointer_cast<KWPeripheralConnectorManager>(shared_from_this());
                auto factory = KWFactory::sharedFactory();
                if (!discoverer_) {
                    factory->setDiscovererShouldScanForProximity(false);
                    discoverer_ = factory->newDiscovererWithDelegate(kq::weakAs<KWDiscovererDelegate>(this));
                }
                if (!central_)
                    central_ = factory->agentManager()->newCentralManagerWithDelegate(
                        kq::weakAs<KWResourceOwnerDelegate>(this));
                if (centralAvailable()) {
                    state_ = S::Discovering;
                    post();
                }
            } else {
                if (captivePeripheral_ && (captivePeripheral_->state() == RVPeripheralState::Connected ||
                                           captivePeripheral_->state() == RVPeripheralState::Connecting))
                    cancelPeripheralConnection(captivePeripheral_);
                setAvailabilityWithError(A::ResourceIsBecomingAvailable, nullptr);
                central_.reset();
                discoverer_.reset();
                captivePeripheral_.reset();
                me_.reset();
            }
            break;
        case S::Discovering:
            setAvailabilityWithError(A::ResourceIsBecomingAvailable, nullptr);
            if (!demand || !centralAvailable()) {
                state_ = S::Disconnected;
                post();
                break;
            }
            if (discoverer_) {
                auto devices = discoverer_->devices();
                if (auto it = devices.find(uuid_); it != devices.end()) {
                    captivePeripheral_ = kq::as<RVPeripheral>(it->second->peer());
                    if (captivePeripheral_) discoverer_.reset();
                }
            }
            if (captivePeripheral_ && central_->manager()) {
                central_->manager()->connectPeripheralOptions(captivePeripheral_, {});
                state_ = S::Connecting;
                post();
            }
            break;
        case S::Connecting:
            setAvailabilityWithError(A::ResourceIsBecomingAvailable, nullptr);
            if (demand && centralAvailable() && captivePeripheral_ &&
                captivePeripheral_->state() != RVPeripheralState::Disconnected) {
                if (captivePeripheral_->state() == RVPeripheralState::Connected) {
                    KQLogDefault(VXLogKWLibrary(), "KWPeripheralConnectorManager[%p]: peripheral %@ has become connected",
                                 static_cast<const void*>(this), captivePeripheral_);
                    state_ = S::Connected;
                    post();
                }
            } else {
                state_ = S::Disconnected;
                post();
            }
            break;
        case S::Connected:
            if (demand && centralAvailable()) {
                if (captivePeripheral_ && captivePeripheral_->state() == RVPeripheralState::Connected) {
                    setAvailabilityWithError(A::ResourceIsAvailable, nullptr);
                } else {
                    KQLogDefault(VXLogKWLibrary(),
                                 "KWPeripheralConnectorManager[%p]: peripheral %@ has become disconnected",
                                 static_cast<const void*>(this), captivePeripheral_);
                    setAvailabilityWithError(A::ResourceIsBecomingAvailable, nullptr);
                    state_ = S::Disconnected;
                    post();
                }
            } else {
                state_ = S::Disconnected;
                post();
            }
            break;
    }
    lastState_ = entry;
}

void KWPeripheralConnectorManager::relayed(const char* callback, const std::shared_ptr<RVPeripheral>& peripheral) {
    if (!peripheral || peripheral->identifier() != uuid_) return;
    KQLogDefault(VXLogKWLibrary(), "KWPeripheralConnectorManager[%p]: received centralManager:%{public}@ for peripheral %@",
                 static_cast<const void*>(this), callback, peripheral);
    update();
}

void KWPeripheralConnectorManager::centralManagerDidConnectPeripheral(const std::shared_ptr<RVCentralManager>&,
                                                                      const std::shared_ptr<RVPeripheral>& p) {
    relayed("didConnectPeripheral:", p);
}

void KWPeripheralConnectorManager::centralManagerDidDisconnectPeripheralError(const std::shared_ptr<RVCentralManager>&,
                                                                              const std::shared_ptr<RVPeripheral>& p,
                                                                              const KQErrorRef&) {
    relayed("didDisconnectPeripheral:error:", p);
}

void KWPeripheralConnectorManager::centralManagerDidUpdatePeripheralConnectionState(
    const std::shared_ptr<RVCentralManager>&, const std::shared_ptr<RVPeripheral>& p) {
    relayed("didUpdatePeripheralConnectionState:", p);
}

void KWPeripheralConnectorManager::resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) { update(); }

void KWPeripheralConnectorManager::discovererDeviceDidAppear(const std::shared_ptr<KWDiscoverer>&,
                                                             const std::shared_ptr<KWDevice>&) {
    update();
}

// --- KWPeripheralConnectorManagerFactory ------------------------------------

std::shared_ptr<KWPeripheralConnectorManagerFactory> KWPeripheralConnectorManagerFactory::sharedConnectorManagerFactory() {
    static std::shared_ptr<KWPeripheralConnectorManagerFactory>* shared = [] {
        auto* made = new std::shared_ptr<KWPeripheralConnectorManagerFactory>();
        kq::detail::addTestResetHook([made] { made->reset(); });
        return made;
    }();
    if (!*shared)
        *shared = std::shared_ptr<KWPeripheralConnectorManagerFactory>(new KWPeripheralConnectorManagerFactory());
    return *shared;
}

std::shared_ptr<KWPeripheralConnectorManager> KWPeripheralConnectorManagerFactory::connectorManagerWithUuid(
    const KQUUID& uuid) {
    if (auto it = connectorManagers_.find(uuid); it != connectorManagers_.end()) {
        if (auto live = it->second.lock()) {
            KQLogDefault(VXLogKWLibrary(),
                         "KWPeripheralConnectorManagerFactory: Reusing existing KWPeripheralConnectorManager %p to "
                         "manage BT peripheral %@",
                         static_cast<const void*>(live.get()), uuid.UUIDString());
            return live;
        }
    }
    auto made = KWPeripheralConnectorManager::initWithUuid(uuid);
    connectorManagers_[uuid] = made;
    KQLogDefault(VXLogKWLibrary(),
                 "KWPeripheralConnectorManagerFactory: Created new KWPeripheralConnectorManager %p to manage BT "
                 "peripheral %@",
                 static_cast<const void*>(made.get()), uuid.UUIDString());
    return made;
}

bool KWPeripheralConnectorManagerFactory::isConnected(const KQUUID& uuid) {
    auto it = connectorManagers_.find(uuid);
    if (it == connectorManagers_.end()) return false;
    auto live = it->second.lock();
    if (!live) {
        connectorManagers_.erase(it);
        return false;
    }
    return live->isConnected();
}
