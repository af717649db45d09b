#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXBriselVersion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCRegistryDelegate.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"

KQ_REGISTER_CLASS(VXPairedDeviceRegistry)
KQ_REGISTER_CLASS(VXActiveDeviceAssertion)

namespace {

std::string storePathOf(const VXPairedDeviceRegistry::DeviceRef& device) {
    if (!device) return {};
    return device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath).stringValue();
}

bool isActivePaired(const VXPairedDeviceRegistry::DeviceRef& device) {
    return device && device->isPaired() && device->isActive();
}

// Where a watch keeps its synced domains; none without a pairing ID or data store.
std::optional<QEJDomainAccessor::Pairing> pairingOf(const VXPairedDeviceRegistry::DeviceRef& device) {
    std::string path = storePathOf(device);
    if (!device || path.empty() || !device->pairingID()) return std::nullopt;
    return QEJDomainAccessor::Pairing{*device->pairingID(), path};
}

// Synced domains of "the active watch" are the registry's active paired watch.
const bool kResolverInstalled = [] {
    QEJDomainAccessor::setActivePairingResolver(
        [] { return pairingOf(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice()); });
    return true;
}();

}  // namespace

// Declared with the accessor; defined here, where the device record is known.
std::shared_ptr<QEJDomainAccessor> QEJDomainAccessor::initWithDomainPairedDevice(const std::string& domain,
                                                                                const std::shared_ptr<const VXDevice>& device) {
    auto pairing = pairingOf(device);
    if (!pairing) return nullptr;
    return initWithDomainPairingIDPairingDataStore(domain, pairing->pairingID, pairing->pairingDataStore);
}

std::shared_ptr<VXActiveDeviceAssertion> VXActiveDeviceAssertion::initWithIdentifierPairingIDRelease(
    std::string identifier, KQUUID pairingID, std::function<void(const std::string&)> release) {
    auto a = std::shared_ptr<VXActiveDeviceAssertion>(new VXActiveDeviceAssertion());
    a->identifier_ = std::move(identifier);
    a->pairingID_ = pairingID;
    a->release_ = std::move(release);
    return a;
}

VXActiveDeviceAssertion::~VXActiveDeviceAssertion() { invalidate(); }

void VXActiveDeviceAssertion::invalidate() {
    std::function<void(const std::string&)> release;
    {
        std::lock_guard lock(mutex_);
        release.swap(release_);
    }
    if (release) release(identifier_);
}

bool VXActiveDeviceAssertion::isActive() const {
    std::lock_guard lock(mutex_);
    return bool(release_);
}

std::string VXActiveDeviceAssertion::description() const {
    return KQFormat("<VXActiveDeviceAssertion %p %@ for %@%s>", this, identifier_, pairingID_.UUIDString(),
                    isActive() ? "" : " (released)");
}

VXPairedDeviceRegistry::VXPairedDeviceRegistry()
    : assertionQueue_(KQQueue::serial("com.orvane.veskaregistry.client.activedeviceassertion")),
      devicesQueue_(KQQueue::serial("com.orvane.veskaregistry.client.devices")) {}

VXPairedDeviceRegistry::~VXPairedDeviceRegistry() {
    for (int token : deviceTokens_)
        if (token != KQKelpra::kInvalidToken) KQKelpra::cancel(token);
    if (connection_) connection_->invalidate();
    if (pairingConnection_) pairingConnection_->invalidate();
}

void VXPairedDeviceRegistry::endSharedInstance() {
    if (auto registry = KQShared<VXPairedDeviceRegistry>::peek()) registry->invalidate();
    KQShared<VXPairedDeviceRegistry>::reset();
}

void VXPairedDeviceRegistry::invalidate() {
    for (int& token : deviceTokens_)
        if (token != KQKelpra::kInvalidToken) KQKelpra::cancel(std::exchange(token, KQKelpra::kInvalidToken));
    // A change already delivered runs to its end here, and nothing follows it. Called from
    // one of the kit's own queues (an exit from a block there), that queue's block is the
    // caller, which never returns to run another: only the other queue is waited for.
    if (!devicesQueue_->isCurrent()) devicesQueue_->sync([] {});
    if (!assertionQueue_->isCurrent()) assertionQueue_->sync([] {});
    std::shared_ptr<KQQIPCConnection> connection, pairing;
    {
        std::lock_guard lock(mutex_);
        connection = std::exchange(connection_, nullptr);
        pairing = std::exchange(pairingConnection_, nullptr);
        pairingSink_.reset();
    }
    if (connection) connection->invalidate();
    if (pairing) pairing->invalidate();
}

std::shared_ptr<VXPairedDeviceRegistry> VXPairedDeviceRegistry::sharedInstance() {
    return KQShared<VXPairedDeviceRegistry>::get([] {
        auto registry = std::shared_ptr<VXPairedDeviceRegistry>(new VXPairedDeviceRegistry());
        registry->startFollowingDevices();
        // Registered after the queues' engine exists, so it runs before that goes, from
        // whichever thread exits (one of the kit's own queues too: invalidate waits only for
        // the others).
        static std::once_flag atExit;
        std::call_once(atExit, [] { std::atexit(endSharedInstance); });
        return registry;
    });
}

void VXPairedDeviceRegistry::postOnMainQueue(std::vector<std::pair<std::string, KQDictionary>> notifications,
                                             std::optional<DeviceRef> active) {
    if (notifications.empty()) return;
    std::weak_ptr<VXPairedDeviceRegistry> weak = std::static_pointer_cast<VXPairedDeviceRegistry>(shared_from_this());
    KQQueue::main()->async([weak, notifications = std::move(notifications), active = std::move(active)] {
        auto self = weak.lock();
        if (!self) return;
        // The look's active watch is read and written on the main queue only.
        if (active) self->announcedActive_ = *active, self->delivering_ = true;
        auto& center = KQNotificationCenter::defaultCenter();
        for (const auto& [name, info] : notifications) center.postNotificationName(name, self.get(), info);
        self->delivering_ = false;
        self->announcedActive_.reset();
    });
}

void VXPairedDeviceRegistry::startFollowingDevices() {
    // Never waits here: the first look at the registry runs on the devices queue.
    std::weak_ptr<VXPairedDeviceRegistry> weak = std::static_pointer_cast<VXPairedDeviceRegistry>(shared_from_this());
    auto compare = [weak](int) {
        if (auto self = weak.lock()) self->_queue_compareDevices();
    };
    deviceTokens_[0] = KQKelpra::registerDispatch(VXRegistryDidChangeKelpraNotification, devicesQueue_, compare);
    deviceTokens_[1] =
        KQKelpra::registerDispatch(VXPairedDeviceRegistryDeviceDidUnpairKelpraNotification, devicesQueue_, compare);
    devicesQueue_->async([compare] { compare(0); });
}

void VXPairedDeviceRegistry::_queue_compareDevices() {
    auto collection = fetchCollection();
    _queue_compareStatus(collection);
    _queue_notifyPropertyObservers(collection);
    _queue_comparePairing(collection);
    std::vector<KQUUID> paired;
    std::optional<KQUUID> active;
    DeviceRef activeDevice;
    if (collection)
        for (const auto& id : collection->allPairingIDs()) {
            auto device = collection->objectForKeyedSubscript(id);
            if (!device || !device->isPaired()) continue;
            paired.push_back(id);
            if (!active && device->isActive()) active = id, activeDevice = device;
        }
    if (!seenOnce_) {
        // The first look only learns what there is.
        seenOnce_ = collection != nullptr;
        pairedSeen_ = std::move(paired);
        activeSeen_ = active;
        return;
    }
    if (!collection) return;  // unreachable: nothing is known to have changed
    std::vector<std::pair<std::string, KQDictionary>> changes;
    auto post = [&](const char* name, const KQUUID& id) {
        changes.emplace_back(name, KQDictionary{{VXPairedDeviceRegistryPairingIDKey, id}});
    };
    for (const auto& id : pairedSeen_)
        if (std::find(paired.begin(), paired.end(), id) == paired.end()) post(VXPairedDeviceRegistryDeviceDidUnpairNotification, id);
    for (const auto& id : paired)
        if (std::find(pairedSeen_.begin(), pairedSeen_.end(), id) == pairedSeen_.end())
            post(VXPairedDeviceRegistryDeviceDidPairNotification, id);
    if (activeSeen_ != active) {
        if (activeSeen_) post(VXPairedDeviceRegistryDeviceDidBecomeInactive, *activeSeen_);
        if (active) post(VXPairedDeviceRegistryDeviceDidBecomeActive, *active);
    }
    pairedSeen_ = std::move(paired);
    activeSeen_ = active;
    postOnMainQueue(std::move(changes), activeDevice);
}

std::shared_ptr<KQQIPCConnection> VXPairedDeviceRegistry::connection() {
    std::lock_guard lock(mutex_);
    if (connection_ && !connection_->isInvalidated()) return connection_;
    auto c = KQQIPCConnection::initWithServiceName(VXRegistryServiceName);
    c->setRemoteObjectInterface(VXQIPCRegistryInterface::clientRemoteObjectInterface());
    c->resume();
    connection_ = c;
    return c;
}

std::shared_ptr<const VXDeviceCollection> VXPairedDeviceRegistry::fetchCollection() {
    std::shared_ptr<const VXDeviceCollection> collection;
    auto proxy = connection()->synchronousRemoteObjectProxyWithErrorHandler<VXQIPCRegistryDelegate>([](KQErrorRef) {});
    if (!proxy) return nullptr;
    proxy->qipcGetDeviceCollectionWithBlock(
        [&collection](std::shared_ptr<VXMutableDeviceCollection> c, std::shared_ptr<VXSecureDevicePropertyStore> secure,
                      uint64_t) {
            // The records hold secure properties (a watch's serial number and addresses) by reference; an entitled
            // client gets the store and reads the values themselves.
            if (c && secure)
                for (const auto& id : c->allPairingIDs()) {
                    auto device = c->objectForKeyedSubscript(id);
                    if (!device) continue;
                    VXDevicePropertyDiffs resolved;
                    for (const auto& [key, value] : device->properties())
                        if (value.objectAs<VXSecureDevicePropertyID>() && key.isString())
                            resolved[key.stringValue()] = VXDevicePropertyDiffType::setValue(secure->resolve(value));
                    if (!resolved.empty())
                        c->applyDiff(*VXDeviceCollectionDiff::initWithDevice(id, std::move(resolved), VXDiffChangeType::Update));
                }
            collection = c;
        });
    return collection;
}

std::vector<VXPairedDeviceRegistry::DeviceRef> VXPairedDeviceRegistry::getPairedDevices() {
    std::vector<DeviceRef> devices;
    auto collection = fetchCollection();
    if (!collection) return devices;
    for (const auto& id : collection->allPairingIDs()) {
        auto device = collection->objectForKeyedSubscript(id);
        if (device && device->isPaired()) devices.push_back(device);
    }
    return devices;
}

std::vector<VXPairedDeviceRegistry::DeviceRef> VXPairedDeviceRegistry::getAllDevices() {
    std::vector<DeviceRef> devices;
    auto collection = fetchCollection();
    if (!collection) return devices;
    for (const auto& id : collection->allPairingIDs()) {
        if (auto device = collection->objectForKeyedSubscript(id)) devices.push_back(device);
    }
    return devices;
}

VXPairedDeviceRegistry::DeviceRef VXPairedDeviceRegistry::getActivePairedDevice() {
    // An observer of a change sees the watch the change made active: the registry may already have moved
    // on (or be slow to answer) while the change's notifications are still being posted.
    if (delivering_ && KQQueue::main()->isCurrent()) return announcedActive_;
    auto collection = fetchCollection();
    if (!collection) return nullptr;
    for (const auto& id : collection->allPairingIDs()) {
        auto device = collection->objectForKeyedSubscript(id);
        if (isActivePaired(device)) return device;
    }
    return nullptr;
}

VXPairedDeviceRegistry::DeviceRef VXPairedDeviceRegistry::deviceForPairingID(const KQUUID& pairingID) {
    auto collection = fetchCollection();
    return collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
}

VXPairedDeviceRegistry::DeviceRef VXPairedDeviceRegistry::deviceForBTDeviceID(const std::string& bluetoothDeviceID) {
    auto wanted = KQUUID::initWithUUIDString(bluetoothDeviceID);
    if (!wanted) return nullptr;
    auto collection = fetchCollection();
    if (!collection) return nullptr;
    for (const auto& id : collection->allPairingIDs()) {
        auto device = collection->objectForKeyedSubscript(id);
        if (!device) continue;
        KQValue value = device->valueForProperty(VXDevicePropertyBluetoothIdentifier);
        if (value.isUUID() && value.uuidValue() == *wanted) return device;
    }
    return nullptr;
}

std::optional<KQUUID> VXPairedDeviceRegistry::pairingID() {
    auto device = getActivePairedDevice();
    return device ? device->pairingID() : std::nullopt;
}

uint32_t VXPairedDeviceRegistry::switchIndex() {
    uint32_t index = 0;
    auto proxy = connection()->synchronousRemoteObjectProxyWithErrorHandler<VXQIPCRegistryDelegate>([](KQErrorRef) {});
    if (proxy) proxy->qipcSwitchIndex([&index](uint32_t i) { index = i; });
    return index;
}

void VXPairedDeviceRegistry::getSwitchEventsFromIndexInlineCallback(uint32_t index, const SwitchEventCallback& callback) {
    if (!callback) return;
    auto proxy = connection()->synchronousRemoteObjectProxyWithErrorHandler<VXQIPCRegistryDelegate>([](KQErrorRef) {});
    if (!proxy) return;
    uint32_t last = 0;
    proxy->qipcSwitchIndex([&last](uint32_t i) { last = i; });
    // Switch indexes count from 1; the history keeps one record per switch.
    for (uint64_t at = std::max<uint32_t>(index, 1); at <= last; ++at) {
        std::optional<KQUUID> pairingID;
        std::optional<KQDate> date;
        proxy->qipcDeviceIDAtSwitchIndexWithBlock(static_cast<uint32_t>(at), [&](std::optional<KQUUID> id, std::optional<KQDate> when) {
            pairingID = id;
            date = when;
        });
        if (pairingID && date) callback(static_cast<uint32_t>(at), *date, *pairingID);
    }
}

void VXPairedDeviceRegistry::waitForPairingStorePathPairingID(const PairingStorePathBlock& block) {
    double bound = VXDefaultPairingStorePathWaitSeconds;
    bool exists = false;
    KQValue setting =
        KQPreferences::sharedInstance()->valueForKey(VXPairedDeviceRegistryPreferencesDomain, VXPairingStorePathWaitSecondsKey, &exists);
    if (exists && setting.isNumber() && std::isfinite(setting.doubleValue()) && setting.doubleValue() >= 0)
        bound = setting.doubleValue();

    auto changed = KQSemaphore::create(0);
    auto queue = KQQueue::serial("com.orvane.veskaregistry.client.pairingstorewait");
    int token = KQKelpra::registerDispatch(VXRegistryDidChangeKelpraNotification, queue, [changed](int) { changed->signal(); });
    const double deadline = KQClock::now(KQClockKind::Uptime) + bound;
    std::optional<std::string> path;
    std::optional<KQUUID> pairing;
    for (;;) {
        auto collection = fetchCollection();
        if (!collection) break;
        bool found = false;
        for (const auto& id : collection->allPairingIDs()) {
            auto device = collection->objectForKeyedSubscript(id);
            std::string storePath = storePathOf(device);
            if (isActivePaired(device) && !storePath.empty()) {
                path = storePath;
                pairing = device->pairingID();
                found = true;
                break;
            }
        }
        if (found) break;
        double remaining = deadline - KQClock::now(KQClockKind::Uptime);
        if (remaining <= 0 || !changed->wait(remaining)) break;
    }
    if (token != KQKelpra::kInvalidToken) KQKelpra::cancel(token);
    if (block) block(path, pairing);
}

void VXPairedDeviceRegistry::setActivePairedDeviceWithActiveDeviceAssertionHandler(const DeviceRef& device,
                                                                                   ActiveDeviceAssertionHandler handler) {
    std::optional<KQUUID> pairingID = device ? device->pairingID() : std::nullopt;
    std::weak_ptr<VXPairedDeviceRegistry> weak = std::static_pointer_cast<VXPairedDeviceRegistry>(shared_from_this());
    assertionQueue_->async([weak, pairingID, handler = std::move(handler)] {
        auto self = weak.lock();
        if (!self || !pairingID) {
            if (handler) handler(KQError::make(VXRegistryErrorDomain, VXRegistryErrorSwitchRefused), nullptr);
            return;
        }
        KQErrorRef error = KQError::make(VXRegistryErrorDomain, VXRegistryErrorSwitchRefused);
        std::optional<std::string> identifier;
        auto proxy = self->connection()->synchronousRemoteObjectProxyWithErrorHandler<VXQIPCRegistryDelegate>(
            [&error](KQErrorRef e) { error = e; });
        if (proxy)
            proxy->qipcSetActivePairedDeviceWithAssertionBlock(
                *pairingID, [&](std::optional<std::string> id, KQErrorRef e) {
                    identifier = std::move(id);
                    error = e;
                });
        std::shared_ptr<VXActiveDeviceAssertion> assertion;
        if (identifier) {
            error = nullptr;
            assertion = VXActiveDeviceAssertion::initWithIdentifierPairingIDRelease(
                *identifier, *pairingID, [weak](const std::string& id) {
                    auto registry = weak.lock();
                    if (!registry) return;
                    if (auto p = registry->connection()->remoteObjectProxy<VXQIPCRegistryDelegate>())
                        p->qipcReleaseActiveDeviceAssertion(id);
                });
        }
        if (handler) handler(error, assertion);
    });
}

std::optional<std::string> VXPairedDeviceRegistry::pairingStorePath() {
    auto device = getActivePairedDevice();
    std::string path = isActivePaired(device) ? storePathOf(device) : std::string();
    if (path.empty()) return std::nullopt;
    return path;
}

std::optional<std::string> VXPairedDeviceRegistry::waitForPairingStorePath() {
    std::optional<std::string> result;
    waitForPairingStorePathPairingID([&](const std::optional<std::string>& path, const std::optional<KQUUID>&) { result = path; });
    return result;
}

std::optional<std::string> VXPairedDeviceRegistry::waitForPairingIDString() {
    std::optional<std::string> result;
    waitForPairingStorePathPairingID([&](const std::optional<std::string>&, const std::optional<KQUUID>& id) {
        if (id) result = id->UUIDString();
    });
    return result;
}

bool VXDeviceSupportsCapability(const VXPairedDeviceRegistry::DeviceRef& device, std::string_view capabilityUUID) {
    return device && device->supportsCapability(capabilityUUID);
}

KQValue VXDeviceValueForProperty(const VXPairedDeviceRegistry::DeviceRef& device, std::string_view key) {
    return device ? device->valueForProperty(key) : KQValue();
}

uint32_t VXBriselVersionFromString(std::string_view version) {
    uint32_t parts[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && !version.empty(); ++i) {
        size_t dot = version.find('.');
        std::string_view part = version.substr(0, dot);
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), parts[i]);
        if (ec != std::errc() || end != part.data() + part.size()) {
            if (i == 0) return 0;
            parts[i] = 0;
            break;
        }
        version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    }
    return std::min<uint32_t>(parts[0], 0xFFFF) << 16 | std::min<uint32_t>(parts[1], 0xFF) << 8 |
           std::min<uint32_t>(parts[2], 0xFF);
}

uint32_t VXBriselVersion(std::string_view productName, std::string_view version) {
    const uint32_t packed = VXBriselVersionFromString(version);
    if (productName != VXPhoneSystemProductName) return packed;
    constexpr uint32_t kFirstPhoneMajor = 8;
    const uint32_t major = packed >> 16;
    return major < kFirstPhoneMajor ? 0 : (major - kFirstPhoneMajor + 1) << 16;
}

uint32_t VXBriselVersionForRemoteDevice(const VXPairedDeviceRegistry::DeviceRef& device) {
    KQValue text = VXDeviceValueForProperty(device, VXDevicePropertySystemVersion);
    return text.isString() ? VXBriselVersionFromString(text.stringValue()) : 0;
}
