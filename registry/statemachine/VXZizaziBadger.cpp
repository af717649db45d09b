#include "registry/statemachine/VXZizaziBadger.h"

#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "registry/devicelink/VXQueue.h"

#include <mutex>

namespace {
// The watch needs its compatibility update through the companion app.
constexpr uint16_t kCompatibilityNeedsUpdate = 2;
constexpr uint16_t kCompatibilityNormal = 4;
}  // namespace

std::shared_ptr<VXZizaziBadger> VXZizaziBadger::sharedInstance() {
    static std::once_flag once;
    static std::shared_ptr<VXZizaziBadger> shared;
    std::call_once(once, [] { shared = initWithTracker(VXSwitchProgressTracker::sharedInstance()); });
    return shared;
}

std::shared_ptr<VXZizaziBadger> VXZizaziBadger::initWithTracker(const std::shared_ptr<VXSwitchProgressTracker>& tracker) {
    std::shared_ptr<VXZizaziBadger> badger(new VXZizaziBadger());
    // The tracker keeps observers weakly, so a badger that goes away drops out by itself.
    if (tracker) {
        tracker->addObserverWithQueue(kq::weakAs<VXSwitchProgressTrackerObserving>(badger.get()),
                                      VXQueue::registryDaemonQueue()->queue());
    }
    return badger;
}

VXZizaziBadger::~VXZizaziBadger() {
    if (auto registry = registry_.lock(); registry && diffObserverToken_) registry->removeDiffObserver(diffObserverToken_);
}

void VXZizaziBadger::setBadgeValue(int64_t value) {
    KQApplicationLauncher::setBadgeValue(VXZizaziBundleIdentifier, KQValue(value));
}

void VXZizaziBadger::queueRefresh() {
    std::weak_ptr<VXZizaziBadger> weak = std::static_pointer_cast<VXZizaziBadger>(shared_from_this());
    VXQueue::registryDaemonQueue()->dispatchAsync([weak] {
        if (auto badger = weak.lock()) badger->refreshUpdateBadge();
    });
}

void VXZizaziBadger::setRegistry(const std::shared_ptr<VXRegistryServer>& registry) {
    auto current = registry_.lock();
    if (current && current == registry) return;
    if (current || diffObserverToken_) {
        KQLogError(vx_daemon_log(), "Attempted to set the registry twice. Ignoring.");
        return;
    }
    if (!registry) return;
    registry_ = registry;
    std::weak_ptr<VXZizaziBadger> weak = std::static_pointer_cast<VXZizaziBadger>(shared_from_this());
    diffObserverToken_ = registry->addDiffObserverWithWriteBlock(
        VXQueue::registryDaemonQueue()->queue(), [weak](const auto& diff, const auto&, const auto&, uint64_t) {
            auto badger = weak.lock();
            if (!badger || !diff) return;
            bool refresh = false;
            // A watch becoming paired is refreshed by the active-watch change that follows.
            VXMutableDeviceCollection::parseDiff(*diff, VXDevicePropertyIsPaired,
                                                 [&](const KQUUID&, VXDiffChangeType, const KQValue& value) {
                                                     if (!value.boolValue()) refresh = true;
                                                 });
            for (const char* key : {VXDevicePropertyIsActive, VXDevicePropertyCompatibilityState}) {
                VXMutableDeviceCollection::parseDiff(*diff, key,
                                                     [&](const KQUUID&, VXDiffChangeType, const KQValue&) { refresh = true; });
            }
            if (refresh) badger->queueRefresh();
        });
    refreshUpdateBadge();
}

void VXZizaziBadger::refreshUpdateBadge() {
    auto registry = registry_.lock();
    if (!registry) return;
    std::optional<KQUUID> pairingID;
    bool paired = false;
    std::optional<std::string> dataStore;
    uint16_t compatibilityState = 0;
    registry->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection, const auto&) {
        auto device = collection ? collection->activeDevice() : nullptr;
        if (!device) return;
        pairingID = device->pairingID();
        paired = device->isPaired();
        const KQValue path = device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath);
        if (path.isString()) dataStore = path.stringValue();
        compatibilityState = static_cast<uint16_t>(device->valueForProperty(VXDevicePropertyCompatibilityState).integerValue());
    });
    std::weak_ptr<VXZizaziBadger> weak = std::static_pointer_cast<VXZizaziBadger>(shared_from_this());
    VXQueue::registryDaemonQueue()->dispatchAsync([weak, pairingID, paired, dataStore, compatibilityState] {
        if (auto badger = weak.lock()) badger->applyActiveWatch(pairingID, paired, dataStore, compatibilityState);
    });
}

void VXZizaziBadger::applyActiveWatch(const std::optional<KQUUID>& pairingID, bool paired,
                                      const std::optional<std::string>& dataStore, uint16_t compatibilityState) {
    if (!pairingID || !dataStore) {
        clearBadge();
        return;
    }
    if (compatibilityState == kCompatibilityNeedsUpdate) {
        setBadge();
        return;
    }
    if (compatibilityState != kCompatibilityNormal || !paired) {
        clearBadge();
        return;
    }
    if (!zizaziDomainAccessor_ || zizaziDomainAccessor_->pairingID() != *pairingID) {
        zizaziDomainAccessor_ =
            QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(VXZizaziBundleIdentifier, *pairingID, *dataStore);
    }
    if (!zizaziDomainAccessor_) {
        KQLogError(vx_daemon_log(), "Failed to instantiate QEJDomainAccessor instance for badging Zizazi");
        clearBadge();
        return;
    }
    zizaziDomainAccessor_->synchronize();
    setBadgeValue(zizaziDomainAccessor_->boolForKey(VXBadgedForSoftwareUpdateKey) ? 1 : 0);
}

void VXZizaziBadger::switchProgressTrackerDidChangeProgressToForSwitchID(const std::shared_ptr<VXSwitchProgressTracker>&,
                                                                         VXSwitchProgress progress, const KQUUID&) {
    if (progress == VXSwitchProgressConnecting) {
        refreshUpdateBadge();
    } else if (progress == VXSwitchProgressStartingSwitch) {
        clearBadge();
    }
}

void VXZizaziBadger::switchProgressTrackerDidAbortSwitch(const std::shared_ptr<VXSwitchProgressTracker>&,
                                                         const KQUUID&) {
    clearBadge();
}
