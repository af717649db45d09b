/*
 * Sends the salt and the quick-reply archive when a background activity runs or a paired-sync
 * session begins, and puts the salt off until unlock if the session finds the phone locked. A
 * launch event takes a separate path and only asks for the removal of dictionaries. Start-up
 * clears old archives, sets the event handler, and then creates the shared daemon and registers
 * its activities. mutex_ guards the set of archives in use and the state of the wait for unlock;
 * it is not held during keychain reads, file work or sends.
 */
#include "daemons/replysyncd/QCReplySyncDaemon.h"

#include <sys/stat.h>

#include <filesystem>

#include "daemons/replysyncd/QCReplySyncLog.h"
#include "daemons/replysyncd/QCVeskaCryptographer.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/messages/support/QCFileCopier.h"
#include "platform/kits/messages/support/YVCannedRepliesStore.h"
#include "platform/launch/KQLaunchEvents.h"

namespace {

// False when the state change is not accepted; the callers only log that.
bool setDone(const KQActivityRef& activity) { return activity->setState(KQActivityState::Done); }

}  // namespace

std::string QCQuipwellArchiveFolder() {
    return KQFileManager::defaultManager()->temporaryDirectory() + "/com.orvane.replysyncd";
}

std::shared_ptr<QCReplySyncDaemon> QCReplySyncDaemon::sharedDaemon() {
    return KQShared<QCReplySyncDaemon>::get([] {
        auto daemon = std::shared_ptr<QCReplySyncDaemon>(new QCReplySyncDaemon());
        // init() calls shared_from_this(), which throws unless a shared_ptr already owns the
        // object, so it cannot be part of the constructor.
        daemon->init();
        return daemon;
    });
}

void QCReplySyncDaemon::_invalidateSharedDaemon() {
    if (auto daemon = KQShared<QCReplySyncDaemon>::peek()) daemon->syncCoordinator_->invalidate();
}

QCReplySyncDaemon::~QCReplySyncDaemon() = default;

void QCReplySyncDaemon::init() {
    // The service comes first because the delegate and listener callbacks registered below lead to
    // sends through it.
    service_ = QCCompanionQLXService::init();
    syncCoordinator_ = XTYSyncCoordinator::syncCoordinatorWithServiceName(QCReplySyncServiceName);
    syncCoordinator_->setDelegate(std::static_pointer_cast<XTYSyncCoordinatorDelegate>(shared_from_this()));
    auto monitor = QCSystemMonitor::sharedInstance();
    monitor->addListener(std::static_pointer_cast<QCSystemMonitorListener>(shared_from_this()));
    monitor->setWatchesDataProtectionLockState(true);
}

void QCReplySyncDaemon::registerForActivities() {
    registerForDeviceSaltSyncActivity();
    registerForQuipwellSyncActivity();
}

void QCReplySyncDaemon::registerForDeviceSaltSyncActivity() {
    // The scheduler's handler holds only a weak reference, so it does not keep the daemon alive;
    // once the daemon is gone the handler does nothing.
    std::weak_ptr<QCReplySyncDaemon> weak = shared_from_this();
    KQActivityScheduler::registerActivity(QCDeviceSaltSyncActivity, KQActivityCheckIn, [weak](const KQActivityRef& activity) {
        auto self = weak.lock();
        if (!self) return;
        switch (activity->state()) {
        case KQActivityState::CheckIn:
            KQLogDefault(qc_device_salt_log(), "Check-in, criteria: %@", activity->copyCriteria().description());
            break;
        case KQActivityState::Run:
            KQLogDefault(qc_device_salt_log(), "Syncing device salt");
            // After Continue this code has to report Done itself. If Continue is refused, nothing
            // is sent.
            if (!activity->setState(KQActivityState::Continue)) return;
            // A missing salt is logged and the activity still goes on to Done, so the run is not
            // left open.
            if (!self->syncDeviceSalt())
                KQLogDefault(qc_device_salt_log(), "Failed to read device salt, or one hasn't been created yet");
            if (setDone(activity))
                KQLogDefault(qc_device_salt_log(), "Finished syncing device salt");
            else
                KQLogDefault(qc_device_salt_log(), "Failed to finish qipc_activity after syncing device salt");
            break;
        default:
            break;
        }
    });
}

bool QCReplySyncDaemon::syncDeviceSalt() {
    auto cryptographer = QCVeskaCryptographer::sharedCryptographer();
    std::optional<KQData> salt;
    // deviceSalt() asserts that it runs on this queue. sync() waits for the block, so `salt` is
    // set when the next line reads it; for the same reason this method must not be called from
    // that queue.
    cryptographer->dispatchQueue()->sync([&] { salt = cryptographer->deviceSalt(); });
    if (!salt) return false;
    KQLogInfo(qc_device_salt_log(), "Sending a device salt of %@ bytes", uint64_t(salt->size()));
    service_->sendDeviceSalt(*salt);
    return true;
}

void QCReplySyncDaemon::registerForQuipwellSyncActivity() {
    std::weak_ptr<QCReplySyncDaemon> weak = shared_from_this();
    KQActivityScheduler::registerActivity(QCQuipwellSyncActivity, KQActivityCheckIn, [weak](const KQActivityRef& activity) {
        auto self = weak.lock();
        if (!self) return;
        switch (activity->state()) {
        case KQActivityState::CheckIn:
            KQLogDefault(qc_quipwell_log(), "Check-in, criteria: %@", activity->copyCriteria().description());
            break;
        case KQActivityState::Run:
            KQLogDefault(qc_quipwell_log(), "Syncing Quipwell data");
            if (!activity->setState(KQActivityState::Continue)) return;
            // The zip may finish after this handler has returned, so Done is reported from the
            // completion, which keeps the activity alive by capturing it. This relies on
            // syncQuipwellData() calling the completion on its early exits and after a failed zip
            // too.
            self->syncQuipwellData([activity] {
                if (setDone(activity))
                    KQLogDefault(qc_quipwell_log(), "Finished syncing Quipwell data");
                else
                    KQLogDefault(qc_quipwell_log(), "Failed to finish qipc_activity after syncing Quipwell data");
            });
            break;
        default:
            break;
        }
    });
}

void QCReplySyncDaemon::removeStaleArchives() {
    auto files = KQFileManager::defaultManager();
    const std::string folder = QCQuipwellArchiveFolder();
    std::set<std::string> keep;
    {
        // A copy is taken so that the lock is not held while files are deleted.
        std::lock_guard lock(mutex_);
        keep = archivesInFlight_;
    }
    // A folder that cannot be listed, such as one not made yet, counts as empty.
    for (const auto& name : files->contentsOfDirectoryAtPath(folder).value_or(std::vector<std::string>{})) {
        const std::string path = folder + "/" + name;
        // The set holds full paths, so the bare name gets its folder in front before the lookup.
        if (!keep.count(path)) files->removeItemAtPath(path);
    }
}

// Prepares a private folder here, then leaves the sending and the clean-up to the copier's
// callback. The completion takes no success flag. It runs at once on the caller's thread when
// there is no source directory or no folder could be made, and otherwise on the main queue after
// the copier has ended, well or not.
void QCReplySyncDaemon::syncQuipwellData(std::function<void()> completion) {
    const std::string directory = YVQuipwellDirectoryPath();
    bool isDirectory = false;
    auto files = KQFileManager::defaultManager();
    if (!files->fileExistsAtPath(directory, &isDirectory)) {
        KQLogDefault(qc_quipwell_log(), "No Quipwell data yet; nothing to sync");
        if (completion) completion();
        return;
    }
    // Done before this run's own folder exists; folders of runs still under way are spared through
    // archivesInFlight_.
    removeStaleArchives();
    const std::string privateFolder = QCQuipwellArchiveFolder();
    files->createDirectoryAtPath(privateFolder, true, {});
    ::chmod(privateFolder.c_str(), 0700);
    // Every archive has the same file name, so each run needs its own folder: an activity and a
    // sync session may be zipping at the same time.
    auto folder = files->createUniqueDirectory(privateFolder + "/XXXXXX");
    if (!folder) {
        KQLogDefault(qc_quipwell_log(), "Error while attempting to zip up Quipwell data");
        if (completion) completion();
        return;
    }
    {
        // Entered before the copier starts, so that a later run's removeStaleArchives() leaves
        // this folder alone until the callback erases the entry.
        std::lock_guard lock(mutex_);
        archivesInFlight_.insert(*folder);
    }
    const KQURL archive = KQURL::fileURLWithPath(*folder + "/" + QCQuipwellArchiveName);
    std::weak_ptr<QCReplySyncDaemon> weak = shared_from_this();
    const std::string archiveFolder = *folder;
    auto copier = QCFileCopier::initWithInputURL(
        KQURL::fileURLWithPath(directory), archive, archive.path(), QCFileCopierOperation::Zip,
        [weak, archive, archiveFolder, completion](const std::shared_ptr<QCFileCopier>& done) {
            auto self = weak.lock();
            if (done->didErrorOccur()) {
                KQLogDefault(qc_quipwell_log(), "Error while attempting to zip up Quipwell data");
            } else if (self) {
                ::chmod(archive.path().c_str(), 0600);
                // The service reads the file when the send is made.
                self->service_->sendQuipwellData(archive);
            }
            // Must stay after the send, which needs the file. The path was captured by value, so
            // the folder is removed even when the zip failed or the daemon is gone.
            KQFileManager::defaultManager()->removeItemAtPath(archiveFolder);
            if (self) {
                std::lock_guard lock(self->mutex_);
                self->archivesInFlight_.erase(archiveFolder);
            }
            if (completion) completion();
        },
        KQQueue::main());
    copier->start();
}

void QCReplySyncDaemon::requestDynamicDictionariesRemoval() { service_->requestDynamicDictionariesRemoval(); }

void QCReplySyncDaemon::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                        const std::shared_ptr<XTYServiceSyncSession>& session) {
    (void)session;
    auto monitor = QCSystemMonitor::sharedInstance();
    // The salt can be read only while the phone is unlocked, so here it may have to wait. The
    // archive below does not: it is sent in either case.
    if (monitor->isUnderDataProtectionLock()) {
        bool already;
        {
            // The flag and the transaction are set together under the lock, so each wait has one
            // transaction. A second session that begins during the wait finds the flag set and
            // only logs.
            std::lock_guard lock(mutex_);
            already = waitingForUnlockToSyncDeviceSalt_;
            if (!already) {
                waitingForUnlockToSyncDeviceSalt_ = true;
                unlockTransaction_ = KQOSTransaction::create("");
            }
        }
        if (already) {
            KQLogDefault(qc_twinsync_log(), "Already awaiting unlock");
        } else {
            KQLogDefault(qc_twinsync_log(), "Waiting for unlock");
            // Called with mutex_ released: systemDidLeaveDataProtectionLock() takes the same
            // non-recursive mutex.
            monitor->setActive(true);
        }
    } else {
        KQLogDefault(qc_twinsync_log(), "Unlocked, syncing device salt");
        syncDeviceSalt();
    }
    std::weak_ptr<XTYSyncCoordinator> weakCoordinator = coordinator;
    syncQuipwellData([weakCoordinator] {
        KQLogDefault(qc_twinsync_log(), "Finished syncing Quipwell data during TwinSync");
        // The session is looked up when the archive work ends, as it may be over by then. It is
        // reported complete even after a failed zip, or while the salt still waits for unlock.
        if (auto c = weakCoordinator.lock())
            if (auto active = c->activeSyncSession()) active->syncDidComplete();
    });
    triggerYVCannedRepliesStoreDowngradeIfNeeded();
}

void QCReplySyncDaemon::syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                                const std::shared_ptr<XTYServiceSyncSession>& session) {
    (void)coordinator, (void)session;
}

void QCReplySyncDaemon::systemDidLeaveDataProtectionLock() {
    {
        std::lock_guard lock(mutex_);
        // An unlock that no session waits for sends nothing.
        if (!waitingForUnlockToSyncDeviceSalt_) return;
    }
    // The salt is sent while the transaction is still held. The wait ends even when no salt is
    // found; a later session or activity run tries again.
    if (syncDeviceSalt())
        KQLogDefault(qc_twinsync_log(), "Unlocked. Finished syncing device salt for TwinSync");
    else
        KQLogDefault(qc_twinsync_log(), "Unlocked. Failed to read device salt, or one hasn't been created yet");
    std::shared_ptr<KQOSTransaction> ended;
    {
        std::lock_guard lock(mutex_);
        waitingForUnlockToSyncDeviceSalt_ = false;
        // The swap takes the transaction out of the member under the lock, but it is released only
        // when `ended` goes out of scope, after the mutex is free and the monitor has been set
        // inactive.
        ended.swap(unlockTransaction_);
    }
    QCSystemMonitor::sharedInstance()->setActive(false);
}

bool QCReplySyncDaemon::waitingForUnlockToSyncDeviceSalt() const {
    std::lock_guard lock(mutex_);
    return waitingForUnlockToSyncDeviceSalt_;
}

void QCReplySyncDaemon::triggerYVCannedRepliesStoreDowngradeIfNeeded() {
    // The replies are dropped: the calls are made only for what the store does while reading them.
    for (int64_t category : {1, 2}) (void)YVCannedRepliesStore::initWithCategory(category).repliesForLanguage(std::nullopt);
}

void QCHandleLaunchEvent(const KQValue& event) {
    if (!event.isDictionary()) return;
    const KQValue name = event.dictionaryValue().get(KQLaunchEventNameKey);
    if (!name.isString() || name.stringValue() != QCRemoveDynamicDictionariesNotification) return;
    KQLogDefault(qc_replysyncd_log(), "Requesting removal of dynamic dictionaries");
    // Creates the daemon if this event is the first to need it.
    QCReplySyncDaemon::sharedDaemon()->requestDynamicDictionariesRemoval();
}

void QCReplySyncStartUp() {
    KQLogDefault(qc_replysyncd_log(), "Starting up\u2026");
    // Archives of an earlier run hold the user's replies.
    KQFileManager::defaultManager()->removeItemAtPath(QCQuipwellArchiveFolder());
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, KQQueue::main(), [](KQValue event) { QCHandleLaunchEvent(event); });
    // Comes after the removal above, which deletes the whole folder without looking at
    // archivesInFlight_ and would take a running activity's archive with it.
    QCReplySyncDaemon::sharedDaemon()->registerForActivities();
}
