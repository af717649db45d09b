/*
 * Takes a one-time picture of the paired watches on a global queue and hands it to a completion as
 * an object that finds a watch by its health source identifier. The fetch fills a map,
 * snapshotWithDevices moves it into the snapshot, and readers then get it through a pointer to
 * const.
 */
#include "platform/stores/health/XJPairedDevices.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/stores/health/XJHealthStore.h"

KQ_REGISTER_CLASS(XJVeskaSyncPairedDevicesSnapshot)

std::string XJSourceBundleIdentifierForPairingID(const KQUUID& pairingID) { return "com.orvane.health.watch." + pairingID.UUIDString(); }

XJVeskaSyncPairedDevicesSnapshotRef XJVeskaSyncPairedDevicesSnapshot::snapshotWithDevices(std::map<std::string, XJPairedDeviceInfo> bySource) {
    std::shared_ptr<XJVeskaSyncPairedDevicesSnapshot> snapshot(new XJVeskaSyncPairedDevicesSnapshot());
    snapshot->bySource_ = std::move(bySource);
    return snapshot;
}

std::optional<XJPairedDeviceInfo> XJVeskaSyncPairedDevicesSnapshot::deviceInfoForSourceBundleIdentifier(const std::string& bundleIdentifier) const {
    const auto found = bySource_.find(bundleIdentifier);
    if (found == bySource_.end()) return std::nullopt;
    return found->second;
}

void XJHealthStore::fetchVeskaSyncPairedDevicesWithCompletion(std::function<void(XJVeskaSyncPairedDevicesSnapshotRef)> completion) const {
    // The registry answers over a connection: never on the caller's (main) thread.
    KQQueue::global()->async([completion = std::move(completion)] {
        std::map<std::string, XJPairedDeviceInfo> bySource;
        for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getPairedDevices()) {
            const auto pairingID = device ? device->pairingID() : std::nullopt;
            // A null device, or one without a pairing ID, has no source identifier to be filed
            // under and is left out.
            if (!pairingID) continue;
            const KQValue name = device->valueForProperty(VXDevicePropertyName);
            // Devices with the same pairing ID share one key, so the last one wins. A name that is
            // not a string becomes empty.
            bySource[XJSourceBundleIdentifierForPairingID(*pairingID)] = XJPairedDeviceInfo{*pairingID, name.isString() ? name.stringValue() : ""};
        }
        // With no paired watch the completion still gets a snapshot, an empty one, not null.
        if (completion) completion(XJVeskaSyncPairedDevicesSnapshot::snapshotWithDevices(std::move(bySource)));
    });
}
