// The one observer of every registry change, the incompatibility alert scan
// and the removal of a watch's sharing folder.

#include <filesystem>

#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/store/VXDataFileHistoryHelpersMigration.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXTwinSyncAdvisor.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
constexpr const char kIncompatibleAlert[] = "PairedWatchIsIncompatible";
constexpr const char kSharingItem[] = "com.orvane.sharing";

// A missing collection, a missing device and an unset property all come back as a nil value, so
// callers need no checks of their own.
KQValue propertyOf(const VXRegistryServer::Collection& collection, const KQUUID& pairingID, const char* key) {
    auto device = collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
    return device ? device->valueForProperty(key) : KQValue();
}
// Nil and non-numbers count as no, which makes an unknown device neither active nor paired in the
// tests below.
bool isYes(const KQValue& value) { return value.isNumber() && value.boolValue(); }
}  // namespace

// Only works out the path; nothing is created or checked on disk.
std::string VXPairingDaemon::getLocalPairingStorePairingID(const KQUUID& pairingID) {
    return VXDataFilePaths::pathToPairingDataStore(pairingID);
}

std::optional<std::string> VXPairingDaemon::makeLocalPairingStorePairingID(const KQUUID& pairingID) {
    const std::string path = getLocalPairingStorePairingID(pairingID);
    std::error_code error;
    // An existing directory is not an error here, so repeated calls for one pairing ID return the
    // same path.
    std::filesystem::create_directories(path, error);
    if (error) {
        KQLogError(log(), "Failed to create directory %@ error %@", path, error.message());
        return std::nullopt;
    }
    return path;
}

void VXPairingDaemon::setUpHistoryCompletionBlocks() {
    // Made here, once, so the observer on the registry's queue never makes it
    // while the daemon queue asks for it too.
    VXTwinSyncAdvisor::sharedInstance();
    // The observer holds the daemon weakly, so the registration does not keep it alive.
    historyObserverToken_ = addDiffObserverWithWriteBlock(
        nullptr, [weak = kq::weakSelf(this)](const std::shared_ptr<const VXDeviceCollectionDiff>& diff,
                                             const Collection& collection, const SecureStore&, uint64_t) {
            auto self = weak.lock();
            if (!self) {
                // Opened and dropped: nothing is left to keep alive.
                VXOSTransaction::transactionWithName("diffProcessing");
                return;
            }
            self->_handleHistoryChange(diff, collection);
        });
}

// Turns one registry change into its side effects. Notifications and the chip ID broadcast go out
// directly from the observer, while work that touches the daemon's own state is queued on the
// daemon queue with a weak reference. The reactions run in the order written, one property at a
// time.
void VXPairingDaemon::_handleHistoryChange(const std::shared_ptr<const VXDeviceCollectionDiff>& diff,
                                           const Collection& collection) {
    // The mirror is updated first, so everything posted or queued below comes after it.
    updateMirrorWithCollection(collection);
    auto transaction = VXOSTransaction::transactionWithName("diffProcessing");
    KQLogDefault(log(), "State change: %@", diff ? diff->description() : std::string("(null)"));
    auto weak = kq::weakSelf(this);
    auto queue = [](std::function<void()> work) { daemonQueue()->dispatchAsync(std::move(work)); };

    auto active = collection ? collection->activeDevice() : nullptr;
    std::optional<KQUUID> advisorActive;
    // The advisor gets an ID only for a paired device that is not archived. An archived active
    // device gives no ID together with true for the archived flag; no active device gives no ID
    // and false.
    if (active && active->isPaired() && !active->isArchived()) {
        const KQValue id = active->valueForProperty(VXDevicePropertyPairingID);
        if (id.isUUID()) advisorActive = id.uuidValue();
    }
    VXTwinSyncAdvisor::sharedInstance()->setActiveDeviceIDIsArchived(advisorActive, active && active->isArchived());

    // Runs a reaction for each device whose given property is in the diff. The change type is
    // dropped, so reactions judge by the value alone. Without a diff none of them run, but the
    // advisor update above and the alert scan at the end still do.
    auto each = [&](const char* key, const std::function<void(const KQUUID&, const KQValue&)>& reaction) {
        if (!diff) return;
        VXMutableDeviceCollection::parseDiff(*diff, key, [&](const KQUUID& pairingID, VXDiffChangeType, const KQValue& value) {
            reaction(pairingID, value);
        });
    };

    each(VXDevicePropertyChipID, [&](const KQUUID& pairingID, const KQValue& value) {
        // A chip ID that changes on an inactive device causes neither a broadcast nor a migration;
        // it is broadcast when that device becomes active, further down.
        if (!isYes(propertyOf(collection, pairingID, VXDevicePropertyIsActive))) return;
        broadcastActiveDeviceChipIDFrom(value, "chipID property change in active device");
        queue([weak] {
            if (auto self = weak.lock()) self->startMigration();
        });
    });
    each(VXDevicePropertyBluetoothIdentifier, [&](const KQUUID& pairingID, const KQValue& value) {
        if (!value.isUUID()) return;
        // The map is written on the daemon queue, not on the observer's. If two records carry the
        // same Bluetooth identifier, the one queued last keeps the entry.
        queue([weak, pairingID, bluetoothID = value.uuidValue()] {
            if (auto self = weak.lock()) self->bluetoothIDToPairingID_[bluetoothID] = pairingID;
        });
    });
    // Three cases: nil does nothing, yes clears the recovery flag, announces the pairing and
    // queues a migration, and no may announce an unpairing.
    each(VXDevicePropertyIsPaired, [&](const KQUUID& pairingID, const KQValue& value) {
        if (value.isNil()) return;
        if (isYes(value)) {
            neighbours_->rootCommanderClearRecoveryFlag(nullptr, nullptr);
            KQKelpra::post(VXPairedDeviceRegistryDeviceDidPairKelpraNotification);
            queue([weak] {
                if (auto self = weak.lock()) self->startMigration();
            });
        } else if (propertyOf(collection, pairingID, VXDevicePropertyLastPairingError).isNil()) {
            // Posted only when no pairing error is recorded. A pairing attempt that ended with an
            // error is thus not announced as an unpairing.
            KQKelpra::post(VXPairedDeviceRegistryDeviceDidUnpairKelpraNotification);
        }
    });
    // First of two reactions to the active flag. It ignores the value, so it runs for the device
    // that stops being active as well as for the one that starts.
    each(VXDevicePropertyIsActive, [&](const KQUUID& pairingID, const KQValue&) {
        // Read from the collection of this change and carried into the block, so a later change
        // cannot alter what this one reports.
        const KQValue compatibility = propertyOf(collection, pairingID, VXDevicePropertyCompatibilityState);
        const bool normal = compatibility.isNumber() && compatibility.integerValue() == 4;
        queue([weak, pairingID, normal] {
            auto self = weak.lock();
            if (!self) return;
            if (normal) {
                // Queued once more instead of called in place, so the twin sync refresh below does
                // not wait for the tracker.
                daemonQueue()->dispatchAsync([weak, pairingID] {
                    if (auto self = weak.lock()) self->neighbours_->switchTrackerReceivedCompatibilityStateNormal(pairingID);
                });
            }
            VXTwinSyncAdvisor::sharedInstance()->forceRefreshTwinSyncStatus();
        });
    });
    // Second reaction to the same flag, limited to the device that became active.
    each(VXDevicePropertyIsActive, [&](const KQUUID& pairingID, const KQValue& value) {
        if (!isYes(value)) return;
        // With no active device in the collection, or none with a chip ID, a nil value is passed
        // to the broadcast.
        broadcastActiveDeviceChipIDFrom(active ? active->valueForProperty(VXDevicePropertyChipID) : KQValue(),
                                        "New device became active");
        queue([weak, pairingID] {
            auto self = weak.lock();
            if (!self) return;
            // A running recovery follows the newly active watch. The database is written only when
            // the ID differs, and after the new ID is set, so that what is written names the new
            // watch.
            if (auto recovery = self->activeRecoveryManager_; recovery && recovery->deviceID() != pairingID) {
                recovery->setDeviceID(pairingID);
                recovery->writeRecoveryDatabase();
            }
            // The same rule as at first unlock: the file is created only after the check for
            // migratable devices has completed, and only while it is not known to exist.
            if (self->completedCheckForMigratableDevices_ && !self->hasClassAFile_)
                self->hasClassAFile_ = VXDataFileHistoryHelpersMigration::createClassAFile();
        });
    });
    // This and the next reaction post on a change of the property whatever its new value;
    // listeners have to read the registry for it.
    each(VXDevicePropertySystemBuildVersion, [&](const KQUUID&, const KQValue&) {
        KQKelpra::post(VXPairedDeviceRegistryPairedDeviceDidChangeVersionKelpraNotification);
    });
    each(VXDevicePropertyCapabilities, [&](const KQUUID&, const KQValue&) {
        KQKelpra::post(VXPairedDeviceRegistryPairedDeviceDidChangeCapabilitiesKelpraNotification);
    });
    // Traffic mode is set again for each change of this property, and two values do more. State 3
    // on an unpaired device also announces the pairing link, and state 4 on the active device also
    // tells the switch tracker. State 3 on a paired device, for example, only sets the traffic
    // mode.
    each(VXDevicePropertyCompatibilityState, [&](const KQUUID& pairingID, const KQValue& value) {
        const bool number = value.isNumber();
        if (number && value.integerValue() == 3 && !isYes(propertyOf(collection, pairingID, VXDevicePropertyIsPaired)))
            KQKelpra::post(VXPairedDeviceRegistryDeviceIsPairingLinkIsUpKelpraNotification);
        // It reads the services, the machine and the recovery manager, which the daemon queue replaces.
        queue([weak] {
            if (auto self = weak.lock()) self->QLXSetTrafficMode();
        });
        // Unlike the reaction to the active flag, this one has to check that the device is the
        // active one, since any device's state may have changed.
        if (number && value.integerValue() == 4 && collection && collection->activeDeviceID() == pairingID) {
            queue([weak, pairingID] {
                if (auto self = weak.lock()) self->neighbours_->switchTrackerReceivedCompatibilityStateNormal(pairingID);
            });
        }
    });
    each(VXDevicePropertyRemoteUnpairingStarted, [&](const KQUUID&, const KQValue& value) {
        if (isYes(value)) KQKelpra::post(VXPairedDeviceRegistryRemoteUnpairingBeginningKelpraNotification);
    });
    // Finds other records with the address just set. Example: A and B both exist and B receives
    // the address A already has; B is kept and A is queued for unpairing.
    each(VXDevicePropertyBluetoothMACAddress, [&](const KQUUID& pairingID, const KQValue& value) {
        // A removed address is no match for records that never had one.
        if (value.isNil() || !collection) return;
        collection->enumerateDevices([&](const KQUUID& other, const std::shared_ptr<const VXDevice>& device) {
            // The changed record carries the address itself, so without the first test it would be
            // queued for removal too.
            if (other == pairingID || !(device->valueForProperty(VXDevicePropertyBluetoothMACAddress) == value)) return;
            // The older record of the same watch goes at the next idle settle.
            queue([weak, other] {
                if (auto self = weak.lock()) self->unpairDeviceIDsBecauseLaterWithCompletion({other}, 0, true, nullptr);
            });
        });
    });
    // The whole collection is scanned on each change instead of the diff, so the alert also goes
    // off when the incompatible watch is unpaired or removed.
    _scanCollectionForUpdateModeDevices(collection);
    // The empty block holds a copy of the transaction. It keeps the transaction open after this
    // method returns, until the daemon queue has reached this point behind the reactions queued
    // above.
    queue([transaction] {});
}

// For callers without a change at hand; it scans the collection the daemon currently holds.
void VXPairingDaemon::_scanHistoryForUpdateModeDevices() { _scanCollectionForUpdateModeDevices(collection()); }

void VXPairingDaemon::_scanCollectionForUpdateModeDevices(const Collection& current) {
    bool incompatible = false;
    if (current) {
        current->enumerateDevices([&](const KQUUID&, const std::shared_ptr<const VXDevice>& device) {
            // Once a match is found the remaining devices are passed over, because the assignment
            // below would otherwise overwrite it. Paired devices in states 4, 2 and 4 therefore
            // give true.
            if (incompatible || !device->isPaired()) return;
            const KQValue state = device->valueForProperty(VXDevicePropertyCompatibilityState);
            // Only state 2 raises the alert; a missing or non-numeric state does not.
            incompatible = state.isNumber() && state.integerValue() == 2;
        });
    }
    // Called with false too, so a null collection, or one without a match, turns the alert off.
    neighbours_->repeatingAlertEngineSetEnabled(incompatible, kIncompatibleAlert);
}

// The stored path may come from a watch or a client's diff: only the store
// this phone made for the pairing ID is ever touched.
void VXPairingDaemon::_deleteSharingPathWithPairingID(const KQUUID& pairingID) {
    namespace fs = std::filesystem;
    const KQValue stored = propertyOf(collection(), pairingID, VXDevicePropertyLocalPairingDataStorePath);
    // With no recorded path nothing is deleted, even if the expected folder exists.
    if (!stored.isString()) return;
    const std::string expected = getLocalPairingStorePairingID(pairingID);
    std::error_code ignored;
    // Resolves links and ".." in the parts that exist, and accepts a path whose end does not
    // exist, so two spellings of one folder compare equal.
    const fs::path canonicalStored = fs::weakly_canonical(stored.stringValue(), ignored);
    const fs::path canonicalExpected = fs::weakly_canonical(expected, ignored);
    const fs::path root = fs::weakly_canonical(VXDataFilePaths::pathToPairingDataStoreDirectory(), ignored);
    // Two conditions: the stored path must be the one computed from the pairing ID, and that one
    // must lie directly under the store directory. If the expected folder were a link to another
    // place, its resolved parent would differ from the root and nothing would be deleted.
    if (canonicalStored != canonicalExpected || canonicalExpected.parent_path() != root) {
        KQLogError(log(), "Not deleting the sharing folder of %{public}@: %@ is not its pairing store",
                   pairingID.UUIDString(), stored.stringValue());
        return;
    }
    // Built from the computed path, not the stored one, and limited to one item, so the rest of
    // the pairing store remains.
    const std::string sharing = (fs::path(expected) / kSharingItem).string();
    KQLogDefault(log(), "Deleting %@", sharing);
    std::error_code error;
    // A folder that is already gone is not an error, so a repeated call passes without an error
    // line.
    fs::remove_all(sharing, error);
    if (error) KQLogError(log(), "Error %@ deleting %@", error.message(), sharing);
}
