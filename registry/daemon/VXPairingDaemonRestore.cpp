// The launch-time check for a registry restored from a backup, the clean-up
// of stale archived and unpaired watches, and the clean-up of device records
// and local pairing stores.

#include <set>

#include "platform/core/KQDate.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/bluetooth/KWDUIDTracker.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/VXDataFileHistoryHelpersMigration.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
constexpr const char kMigrationCapability[] = "119C9267-C24D-4FC3-8FE9-2D394943F2E6";
constexpr const char kSamePhoneAlert[] = "SamePhone";

std::shared_ptr<VXDevicePropertyDiffType> set(KQValue value) {
    return VXDevicePropertyDiffType::initWithDiff(VXDevicePropertyDiff::initWithValue(std::move(value)),
                                                  VXDiffChangeType::Update);
}

std::optional<KQUUID> bluetoothIDOf(const VXDevice& device) {
    const KQValue id = device.valueForProperty(VXDevicePropertyBluetoothIdentifier);
    if (id.isUUID()) return id.uuidValue();
    return std::nullopt;
}
}  // namespace

// ---- restore from backup

void VXPairingDaemon::archiveWatchesIfRestoredFromBackup(Completion completion) {
    KQLogDefault(log(), "archiveWatchesIfRestoredFromBackup");
    auto tracker = std::make_shared<KWDUIDTracker>();
    bool anyPaired = false, anyPairedOrArchived = false;
    grabHistoryWithReadBlock([&](const auto& history, const auto&) {
        history->deviceCollection()->enumerateDevices([&](const KQUUID&, const std::shared_ptr<const VXDevice>& d) {
            anyPaired = anyPaired || d->isPaired();
            anyPairedOrArchived = anyPairedOrArchived || d->isPaired() || d->isArchived();
        });
    });
    auto weak = kq::weakSelf(this);
    auto finish = [weak, tracker, anyPairedOrArchived, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        if (tracker->DUIDChanged()) tracker->writeDUID();
        self->_offDaemonQueue([weak, anyPairedOrArchived] {
            auto self = weak.lock();
            if (!self) return;
            const bool triggerValid = !self->unpairTriggerFileDoesNotExist();
            if (triggerValid != anyPairedOrArchived) self->createUnpairTriggerFile(anyPairedOrArchived);
        }, completion);
    };
    if (!anyPaired) {
        daemonQueue()->dispatchAsync(finish);
        return;
    }
    auto triggerMissing = std::make_shared<bool>(false);
    _offDaemonQueue([weak, triggerMissing] {
        if (auto self = weak.lock()) *triggerMissing = self->unpairTriggerFileDoesNotExist();
    }, [weak, tracker, triggerMissing, finish] {
        auto self = weak.lock();
        if (!self) return;
        if (*triggerMissing) {
            KQLogDefault(log(), "Restored from backup with paired devices");
            if (tracker->DUIDChanged()) {
                KQLogDefault(log(), "Restored from backup...New DUID");
                self->_archiveRestoredWatchesForAnotherPhone(KQDate::now());
            } else {
                KQLogDefault(log(), "archiveWatchesIfRestoredFromBackup: Restored from backup with paired devices- to "
                                    "same device! Not archiving devices!");
                self->hasClassAFile_ = VXDataFileHistoryHelpersMigration::hasClassAFile();
                self->_keepRestoredWatchesForTheSamePhone();
            }
        }
        finish();
    });
}

// The trigger file's stamp asks the privileged daemon synchronously, which
// the daemon queue may not wait for: `work` runs on a global queue, then
// `then` on the daemon queue.
void VXPairingDaemon::_offDaemonQueue(std::function<void()> work, std::function<void()> then) {
    KQQueue::global(KQQoS::UserInitiated)->async([work = std::move(work), then = std::move(then)] {
        work();
        daemonQueue()->dispatchAsync([then] {
            if (then) then();
        });
    });
}

void VXPairingDaemon::_archiveRestoredWatchesForAnotherPhone(const KQDate& now) {
    std::vector<KQUUID> archived, notMigratable;
    grabHistoryWithWriteBlock([&](const auto& history, const auto&) {
        VXDeviceDiffs diffs;
        history->deviceCollection()->enumerateDevices([&](const KQUUID& pairingID,
                                                          const std::shared_ptr<const VXDevice>& device) {
            if (device->isArchived()) {
                archived.push_back(pairingID);
                return;
            }
            const KQValue revision = device->valueForProperty(VXDevicePropertyMigrationKeyRevision);
            const bool migratable = device->valueForProperty(VXDevicePropertyKeychainTurnedOff).isNil() &&
                                    device->supportsCapability(kMigrationCapability) &&
                                    revision.isNumber() && revision.integerValue() != 0;
            if (!migratable) {
                notMigratable.push_back(pairingID);
                return;
            }
            VXDevicePropertyDiffs properties = {
                {VXDevicePropertyIsActive, set(false)},
                {VXDevicePropertyLastInactiveDate, set(now)},
                {VXDevicePropertyIsPaired, set(false)},
                {VXDevicePropertyIsArchived, set(true)},
                {VXDevicePropertyMigrationConsent, VXDevicePropertyDiffType::remove()},
                {VXDevicePropertyMigrationConsentDate, VXDevicePropertyDiffType::remove()},
            };
            diffs[pairingID] =
                VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(properties)), VXDiffChangeType::Update);
            if (const auto bluetoothID = bluetoothIDOf(*device)) {
                KQLogDefault(log(), "Unpairing archived watch device vx=%@ bt=%@ in QLX...", pairingID.UUIDString(),
                             bluetoothID->UUIDString());
                QLXLocalPairingDeletePairedDevice(*bluetoothID, [](KQErrorRef) {}, daemonQueue()->queue());
                KQLogDefault(log(), "Done calling QLX to unpair %@", bluetoothID->UUIDString());
            } else {
                KQLogError(log(), "Want to unpair QLX device for archived watch but BTUUID is unexpectedly nil");
            }
        });
        if (diffs.empty()) return false;
        auto diff = VXDeviceCollectionDiff::initWithDiffs(std::move(diffs));
        KQLogDefault(log(), "archiveWatchesIfRestoredFromBackup: Built diff: %@ for different phone migration",
                     diff->description());
        return history->applyDiff(*diff) != nullptr;
    });
    _handOutRestoreUnpairs(std::move(notMigratable), std::move(archived));
}

void VXPairingDaemon::_keepRestoredWatchesForTheSamePhone() {
    std::vector<KQUUID> archived, notMigratable, kept;
    grabHistoryWithWriteBlock([&](const auto& history, const auto&) {
        VXDeviceDiffs diffs;
        history->deviceCollection()->enumerateDevices([&](const KQUUID& pairingID,
                                                          const std::shared_ptr<const VXDevice>& device) {
            if (device->isArchived()) {
                archived.push_back(pairingID);
                return;
            }
            if (!(hasClassAFile_ && device->supportsCapability(kMigrationCapability))) {
                notMigratable.push_back(pairingID);
                return;
            }
            kept.push_back(pairingID);
            const KQValue count = device->valueForProperty(VXDevicePropertyMigrationCount);
            VXDevicePropertyDiffs properties = {
                {VXDevicePropertyMigrationCount, set(int64_t((count.isNumber() ? count.integerValue() : 0) + 1))}};
            diffs[pairingID] =
                VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(properties)), VXDiffChangeType::Update);
        });
        if (diffs.empty()) return false;
        auto diff = VXDeviceCollectionDiff::initWithDiffs(std::move(diffs));
        KQLogDefault(log(), "archiveWatchesIfRestoredFromBackup: Built diff: %@ for same phone migration",
                     diff->description());
        KQLogError(log(), "archiveWatchesIfRestoredFromBackup: Same phone migration. Displaying alert.");
        daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
            auto self = weak.lock();
            if (!self) return;
            self->neighbours_->repeatingAlertEngineResetState(kSamePhoneAlert);
            self->neighbours_->repeatingAlertEngineSetEnabled(true, kSamePhoneAlert);
            self->neighbours_->repeatingAlertEnginePresentAlertsIfNeeded();
        });
        return history->applyDiff(*diff) != nullptr;
    });
    // Outside the write: the sharing folder is found through the registry as it is now.
    for (const auto& pairingID : kept) _deleteSharingPathWithPairingID(pairingID);
    _handOutRestoreUnpairs(std::move(notMigratable), std::move(archived));
}

void VXPairingDaemon::_handOutRestoreUnpairs(std::vector<KQUUID> notMigratable, std::vector<KQUUID> archived) {
    auto weak = kq::weakSelf(this);
    daemonQueue()->dispatchAsync([weak, notMigratable = std::move(notMigratable), archived = std::move(archived)] {
        auto self = weak.lock();
        if (!self) return;
        if (!notMigratable.empty()) {
            auto all = notMigratable;
            all.insert(all.end(), archived.begin(), archived.end());
            self->unpairDeviceIDsBecauseLaterWithCompletion(all, 3, false, nullptr);
        } else if (!archived.empty()) {
            self->unpairDeviceIDsBecauseLaterWithCompletion(archived, 0, false, nullptr);
        }
        VXQueue::firstUnlockQueue()->dispatchAsync([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->completedCheckForMigratableDevices_ = true;
            if (!self->hasClassAFile_) self->hasClassAFile_ = VXDataFileHistoryHelpersMigration::createClassAFile();
        });
    });
}

// ---- stale devices

void VXPairingDaemon::flagForUnpairStaleArchivedDevicesAndUnpairedDevices() {
    KQLogDefault(log(), "unpairStaleArchivedDevicesWithCompletion: Checking for stale devices");
    if (statusCode() == VXPairedDeviceRegistryStatusCodeUnpairing) return;
    const KQDate now = KQDate::now();
    cleanUpDevicesWithCompletion(true, [weak = kq::weakSelf(this), now] {
        auto self = weak.lock();
        if (!self) return;
        std::vector<KQUUID> stale;
        const std::set<KQUUID> onRadio = self->_watchesOnRadio();
        self->grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
            if (!collection) return;
            collection->enumerateDevices([&](const KQUUID& pairingID, const std::shared_ptr<const VXDevice>& device) {
                const std::string id = pairingID.UUIDString();
                if (device->isArchived()) {
                    KQLogDefault(log(), "unpairStaleArchivedDevicesWithCompletion: Archived device %@ found", id);
                    const KQValue inactive = device->valueForProperty(VXDevicePropertyLastInactiveDate);
                    const double age = inactive.isDate() ? now.timeIntervalSinceDate(inactive.dateValue()) : 0;
                    if (!inactive.isDate() || age > kStaleArchivedSeconds || age < -kStaleArchivedSeconds) {
                        KQLogDefault(log(), "unpairStaleArchivedDevicesWithCompletion: Archived device %@ is stale, removing", id);
                        stale.push_back(pairingID);
                    } else {
                        KQLogDefault(log(), "unpairStaleArchivedDevicesWithCompletion: Archived device %@ is NOT stale, NOT removing", id);
                    }
                } else if (!device->isPaired() && onRadio.contains(pairingID)) {
                    KQLogDefault(log(), "unpairStaleArchivedDevicesWithCompletion: Unpaired device %{public}@ just discovered, NOT unpairing", id);
                } else if (!device->isPaired()) {
                    KQLogDefault(log(), "unpairStaleArchivedDevicesWithCompletion: Unpaired/unarchived device %@ found- unpairing", id);
                    stale.push_back(pairingID);
                }
            });
        });
        daemonQueue()->dispatchAsync([weak, stale] {
            if (auto self = weak.lock()) self->unpairDeviceIDsBecauseLaterWithCompletion(stale, 0, true, nullptr);
        });
    });
}

// ---- device records and local pairing stores

std::set<KQUUID> VXPairingDaemon::_watchesOnRadio() const {
    std::set<KQUUID> onRadio;
    for (const auto& [pairingID, peer] : pairingIDToBluetoothPeer_)
        if (peer) onRadio.insert(pairingID);
    return onRadio;
}

void VXPairingDaemon::cleanUpDevicesWithCompletion(bool activeDevicesMayGo, Completion completion) {
    cleanUpDevicesWithDeviceToDeleteWithCompletion(activeDevicesMayGo, std::nullopt, std::move(completion));
}

void VXPairingDaemon::cleanUpDevicesWithDeviceToDeleteWithCompletion(bool activeDevicesMayGo,
                                                                     const std::optional<KQUUID>& deviceToDelete,
                                                                     Completion completion) {
    KQLogDefault(log(), "Cleaning up extra devices- state machine %@",
                 activeMachine_ ? activeMachine_->description() : std::string("(null)"));
    const bool live = activeMachine_ && !activeMachine_->invalidated();
    const auto machineDeviceID = live && activeMachine_->state() ? activeMachine_->state()->deviceID() : std::nullopt;
    const std::set<KQUUID> onRadio = _watchesOnRadio();
    grabRegistryWithWriteBlockAsync([weak = kq::weakSelf(this), activeDevicesMayGo, deviceToDelete, live,
                                     machineDeviceID, onRadio, completion = std::move(completion)](
                                        const Collection& collection, const SecureStore&) {
        std::vector<KQUUID> keep;
        VXDeviceDiffs deletions;
        if (collection)
            collection->enumerateDevices([&](const KQUUID& pairingID, const std::shared_ptr<const VXDevice>& device) {
                const std::string id = pairingID.UUIDString();
                if (pairingID == deviceToDelete) {
                    deletions[pairingID] = VXDeviceDiffType::initWithDiff(nullptr, VXDiffChangeType::Remove);
                    return;
                }
                const auto bluetoothID = bluetoothIDOf(*device);
                if (live && pairingID == machineDeviceID) {
                    KQLogDefault(log(), "Not deleting %{public}@ because it is the active state machine device", id);
                    if (bluetoothID) keep.push_back(*bluetoothID);
                } else if (device->isPaired() || device->isArchived() || (device->isActive() && !activeDevicesMayGo)) {
                    KQLogDefault(log(), "Not deleting %{public}@ because it is paired or active or archived", id);
                    if (bluetoothID) keep.push_back(*bluetoothID);
                } else if (onRadio.contains(pairingID)) {
                    KQLogDefault(log(), "Not deleting %{public}@ because it was just discovered", id);
                } else {
                    KQLogDefault(log(), "Deleting %{public}@ because it is neither paired nor active nor archived", id);
                    deletions[pairingID] = VXDeviceDiffType::initWithDiff(nullptr, VXDiffChangeType::Remove);
                }
            });
        // Behind this write, so the purge and the completion see the deletions stored.
        if (auto self = weak.lock())
            self->_afterRegistryWrites([weak, keep, completion] {
                auto self = weak.lock();
                if (!self) return;
                self->purgeQLXPairedDevicesExceptForWithQueueAndCompletion(keep, daemonQueue()->queue(),
                                                                           [completion](bool) {
                                                                               if (completion) completion();
                                                                           });
            });
        return VXDeviceCollectionDiff::initWithDiffs(std::move(deletions));
    });
}

void VXPairingDaemon::deleteLocalPairingStoreWithCompletion(const std::optional<KQUUID>& pairingID,
                                                            Completion completion) {
    KQLogDefault(log(), "deviceID=%{public}@", pairingID ? pairingID->UUIDString() : std::string("(null)"));
    if (pairingID) neighbours_->rootCommanderDeletePairedStore(*pairingID, daemonQueue()->queue());
    grabRegistryWithWriteBlockAsync([pairingID](const Collection& collection,
                                                const SecureStore&) -> std::shared_ptr<VXDeviceCollectionDiff> {
        if (!pairingID || !collection || !collection->objectForKeyedSubscript(*pairingID)) return nullptr;
        VXDevicePropertyDiffs properties = {
            {VXDevicePropertyLocalPairingDataStorePath, VXDevicePropertyDiffType::remove()}};
        return VXDeviceCollectionDiff::initWithDevice(*pairingID, std::move(properties), VXDiffChangeType::Update);
    });
    _afterRegistryWrites([completion = std::move(completion)] {
        if (completion) completion();
    });
}
