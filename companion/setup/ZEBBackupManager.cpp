/*
 * Finds what a new watch can be restored from and starts the restore that is chosen. Two lists are
 * built when first asked for, one of the phone's backups and one of paired and archived watches,
 * both filtered by the version set for the new watch. A flag for each list says whether it still
 * holds; a reset or a new version clears both flags. Both public restore calls end in _restore,
 * which records the source and target once the backup client reports success.
 */
#include "companion/setup/ZEBBackupManager.h"

#include <algorithm>
#include <mutex>

#include "companion/shell/ZEBLog.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/registry/VXBriselVersion.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(ZEBBackupManager)

std::shared_ptr<ZEBBackupManager> ZEBBackupManager::sharedBackupManager() {
    return KQShared<ZEBBackupManager>::get([] {
        auto manager = std::shared_ptr<ZEBBackupManager>(new ZEBBackupManager());
        // reloadBackups blocks its caller while the listing runs on the client's queue, so that
        // queue must not be the one the caller is on.
        manager->client_ = JXManager::initWithQueue(KQQueue::global(KQQoS::UserInitiated));
        return manager;
    });
}

void ZEBBackupManager::reset() {
    minVersion_.reset();
    localBackups_.clear();
    compatibleBackups_.clear();
    restoredBackup_.reset();
    restoredDevice_.reset();
    target_.reset();
    // compatibleDevices_ is not emptied above, so the cleared flag is what keeps the old watches
    // from being handed out again.
    backupsCurrent_ = devicesCurrent_ = false;
}

void ZEBBackupManager::setMinBriselVersion(std::string version) {
    minVersion_ = std::move(version);
    // Both lists are filtered against this version, so neither outlives a change of it. The next
    // use also fetches the backups afresh.
    backupsCurrent_ = devicesCurrent_ = false;
}

std::optional<std::string> ZEBBackupManager::deviceNameToRestore() const {
    if (!restoredBackup_) return std::nullopt;
    return restoredBackup_->name;
}

void ZEBBackupManager::reloadBackups() {
    // Cleared on entry because the list filtered from the old localBackups_ no longer matches;
    // updateCompatibleBackupListIfNeeded sets it again after filtering.
    backupsCurrent_ = false;
    if (!client_) {
        localBackups_.clear();
        return;
    }
    // Shared with the listing, which may answer after the wait gave up.
    struct Answer {
        std::mutex mutex;
        std::vector<JXBackupRef> backups;
        KQErrorRef error;
    };
    // Each call has its own Answer, so a listing that ends after the timeout fills one that is no
    // longer read and cannot change localBackups_.
    auto answer = std::make_shared<Answer>();
    auto arrived = KQSemaphore::create(0);
    auto client = client_;
    client->queue()->async([client, answer, arrived] {
        client->listBackupsWithSynchronousCompletionHandler([&](const std::vector<JXBackupRef>& backups, KQErrorRef error) {
            std::lock_guard lock(answer->mutex);
            answer->backups = backups;
            answer->error = std::move(error);
        });
        // Signalled once the listing call has returned, which relies on the handler having run by
        // then; the handler also captures by reference for the same reason.
        arrived->signal();
    });
    if (!arrived->wait(kBackupListTimeoutSeconds)) {
        KQLogError(zeb_setup_log(), "No backup list after %g s: no backups", kBackupListTimeoutSeconds);
        localBackups_.clear();
        return;
    }
    std::lock_guard lock(answer->mutex);
    // Backups that arrive together with an error are kept; the error is only logged.
    localBackups_ = answer->backups;
    // Newest first; backups with equal dates stay in the order the client gave them.
    std::stable_sort(localBackups_.begin(), localBackups_.end(), [](const JXBackupRef& a, const JXBackupRef& b) {
        return a && b && a->lastModificationDate.timeIntervalSinceDate(b->lastModificationDate) > 0;
    });
    if (answer->error)
        KQLogError(zeb_setup_log(), "Error loading backups (%@)", answer->error->description());
    else
        KQLogDefault(zeb_setup_log(), "Loaded Backups");
}

void ZEBBackupManager::updateCompatibleBackupListIfNeeded() {
    if (backupsCurrent_) return;
    reloadBackups();
    const uint32_t limit = VXBriselVersion(VXBriselProductName, minVersion_.value_or(""));
    KQLogDefault(zeb_setup_log(), "Filtering out Watch backups that are compatible with %#08x", limit);
    compatibleBackups_.clear();
    for (const auto& backup : localBackups_) {
        if (!backup) continue;
        // Backups of the first watch system carry the phone's version and no product name.
        std::string product = backup->productName;
        // A backup with no product name and system version 8.2.1 is rated as the phone's product,
        // one with 9.0 as the watch's. The product matters because the same version string is
        // turned into a comparable number per product.
        if (product.empty())
            product = backup->systemVersion.starts_with("8.2") ? VXPhoneSystemProductName : VXBriselProductName;
        // An equal version passes: with a minimum of 3.1, backups of 3.0 and 3.1 stay and one of
        // 3.2 is dropped.
        if (VXVersionIsGreaterThanOrEqual(limit, VXBriselVersion(product, backup->systemVersion)))
            compatibleBackups_.push_back(backup);
    }
    backupsCurrent_ = true;
}

void ZEBBackupManager::updateCompatiblePairedOrArchivedDeviceListIfNeeded() {
    if (devicesCurrent_) return;
    devicesCurrent_ = true;
    const uint32_t limit = VXBriselVersion(VXBriselProductName, minVersion_.value_or(""));
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    compatibleDevices_.clear();
    // Applies the same limit to both groups and logs each decision. Paired watches go through it
    // first, so they stand before the archived ones in the list.
    auto consider = [&](const VXPairedDeviceRegistry::DeviceRef& watch, const char* kind) {
        const bool allowed = limit >= VXBriselVersionForRemoteDevice(watch);
        const std::string id = watch->pairingID() ? watch->pairingID()->UUIDString() : std::string("(null)");
        KQLogDefault(zeb_setup_log(), allowed ? "Found %s watch: %@ version allowed" : "Found %s watch: %@ version not allowed (skipping)",
                     kind, id);
        if (allowed) compatibleDevices_.push_back(watch);
    };
    for (const auto& watch : registry->getPairedDevices()) consider(watch, "paired");
    for (const auto& watch : registry->getDevicesMatching([](const VXPairedDeviceRegistry::DeviceRef& device) {
             return device && device->valueForProperty(VXDevicePropertyIsArchived).boolValue();
         }))
        consider(watch, "archived");
}

std::vector<JXBackupRef> ZEBBackupManager::backups() {
    updateCompatibleBackupListIfNeeded();
    return compatibleBackups_;
}

std::vector<VXPairedDeviceRegistry::DeviceRef> ZEBBackupManager::pairedDevices() {
    updateCompatiblePairedOrArchivedDeviceListIfNeeded();
    return compatibleDevices_;
}

bool ZEBBackupManager::shouldOfferToRestore() {
    updateCompatibleBackupListIfNeeded();
    updateCompatiblePairedOrArchivedDeviceListIfNeeded();
    return !compatibleBackups_.empty() || !compatibleDevices_.empty();
}

void ZEBBackupManager::restoreFromBackupToDeviceCompletionHandler(const JXBackupRef& backup,
                                                                  const VXPairedDeviceRegistry::DeviceRef& target,
                                                                  std::function<void(KQErrorRef)> completion) {
    _restore(backup, nullptr, target, std::move(completion));
}

void ZEBBackupManager::restoreFromDeviceToDeviceCompletionHandler(const VXPairedDeviceRegistry::DeviceRef& source,
                                                                  const VXPairedDeviceRegistry::DeviceRef& target,
                                                                  std::function<void(KQErrorRef)> completion) {
    _restore(nullptr, source, target, std::move(completion));
}

// Replaces all three values together, so a null backup or device clears an earlier one.
void ZEBBackupManager::_setRestoreSource(JXBackupRef backup, VXPairedDeviceRegistry::DeviceRef device,
                                         VXPairedDeviceRegistry::DeviceRef target) {
    restoredBackup_ = std::move(backup);
    restoredDevice_ = std::move(device);
    target_ = std::move(target);
}

// Takes either a backup or a source watch and passes a null for the other; if both were given, the
// backup would win. Bad input is answered at once on the caller's thread, before the client is
// touched.
void ZEBBackupManager::_restore(const JXBackupRef& backup, const VXPairedDeviceRegistry::DeviceRef& source,
                                const VXPairedDeviceRegistry::DeviceRef& target, std::function<void(KQErrorRef)> completion) {
    const auto pairingID = target ? target->pairingID() : std::nullopt;
    const auto sourceID = source ? source->pairingID() : std::nullopt;
    if (!client_ || !pairingID || (!backup && !sourceID)) {
        KQLogError(zeb_setup_log(), "No restore: %s", client_ ? "no source or target watch" : "no backup client");
        // A missing client is reported as service unavailable even when the watches are invalid
        // too; invalid parameters means that a client exists but an ID or source does not.
        if (completion) completion(client_ ? JXError(JXErrorCode::InvalidParameters) : JXError(JXErrorCode::ServiceUnavailable));
        return;
    }
    // Held weakly so that a pending restore does not keep the manager alive. The caller's
    // completion runs even if the manager is gone.
    std::weak_ptr<ZEBBackupManager> weak = std::static_pointer_cast<ZEBBackupManager>(shared_from_this());
    auto done = [weak, backup, source, target, completion = std::move(completion)](KQErrorRef error) {
        // The choice is recorded before the completion runs, so didRestore and deviceNameToRestore
        // already answer for this restore inside it. Since one of backup and source is null,
        // storing both also drops the source of an earlier restore. On an error the earlier choice
        // stays.
        if (auto self = weak.lock(); self && !error) {
            self->restoredBackup_ = backup;
            self->restoredDevice_ = source;
            self->target_ = target;
        }
        if (completion) completion(std::move(error));
    };
    if (backup)
        client_->restoreFromBackupForPairingIDCompletionHandler(backup, *pairingID, std::move(done));
    else
        client_->restoreFromPairingIDForPairingIDCompletionHandler(*sourceID, *pairingID, std::move(done));
}
