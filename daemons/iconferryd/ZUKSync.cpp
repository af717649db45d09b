/*
 * Starts icon syncs for coordinator sessions and for a changed watch build, and tracks the
 * prelaunch stage. ZUKSync::init queues the build check on syncQueue and waits briefly for it. The
 * check loads the stored build and compares it with the registry's; on a difference it removes the
 * pairing's icon folder and queues a sync without a session. Both kinds of sync go through
 * syncIcons, whose completion returns to syncQueue to store the build for the next comparison.
 * ZUKPrelaunchSync works apart from this: a session writes the start date, and notifications then
 * pass on progress and close the stage.
 */
#include "daemons/iconferryd/ZUKSync.h"

#include "daemons/iconferryd/ZUKFullSync.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQDate.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/kits/icons/ZUKResourceCache.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

KQ_REGISTER_CLASS(ZUKSync)
KQ_REGISTER_CLASS(ZUKPrelaunchSync)

namespace {

std::string describe(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

std::shared_ptr<VXPairedDeviceRegistry> registry() { return VXPairedDeviceRegistry::sharedInstance(); }

// Gives nothing when the property is not a string; checkBuildOfDevice counts that as a changed
// build.
std::optional<std::string> buildOf(const VXPairedDeviceRegistry::DeviceRef& device) {
    KQValue build = VXDeviceValueForProperty(device, VXDevicePropertySystemBuildVersion);
    if (!build.isString()) return std::nullopt;
    return build.stringValue();
}

}  // namespace

VXPairedDeviceRegistry::DeviceRef ZUKDeviceOfSession(const std::shared_ptr<XTYServiceSyncSession>& session) {
    // A pairing identifier the registry does not know falls through to the active device, as a
    // missing session does.
    if (session && session->options() && session->options()->pairingIdentifier())
        if (auto device = registry()->deviceForPairingID(*session->options()->pairingIdentifier())) return device;
    return registry()->getActivePairedDevice();
}

// MARK: - ZUKSync

std::shared_ptr<ZUKSync> ZUKSync::init() {
    auto sync = std::shared_ptr<ZUKSync>(new ZUKSync());
    // Must exist before the check is queued, since the check signals it, possibly before the wait
    // below begins. The count then stays at one and the wait returns at once.
    sync->startupSemaphore_ = KQSemaphore::create(0);
    const double started = KQClock::now(KQClockKind::Uptime);
    sync->syncQueue_ = KQQueue::serial("com.orvane.veskaiconferry.sync");
    sync->twinSyncCoordinator_ = XTYSyncCoordinator::syncCoordinatorWithServiceName(ZUKSyncServiceName);
    std::weak_ptr<ZUKSync> weak = sync;
    sync->syncQueue_->async([weak] {
        if (auto self = weak.lock()) self->registerNotifyTrovikBuildChange();
    });
    // A time-out only ends the waiting: the check goes on in syncQueue and its later signal goes
    // unused. When there is no pairing path nothing signals, so start-up spends the whole half
    // second here.
    if (!sync->startupSemaphore_->wait(ZUKStartupWaitSeconds))
        KQLogDefault(zuk_daemon_log(),
                     "iconferryd timed out blocking the daemon when checking for trovik OS version and deleting icons");
    else
        KQLogDefault(zuk_daemon_log(), "iconferryd startup blocked for %1.3f", KQClock::now(KQClockKind::Uptime) - started);
    return sync;
}

ZUKSync::~ZUKSync() {
    if (activeObserver_) KQNotificationCenter::defaultCenter().removeObserver(activeObserver_);
}

std::optional<std::string> ZUKSync::trovikBuild() const {
    KQUnfairLockGuard guard(lock_);
    return trovikBuild_;
}

void ZUKSync::registerNotifyTrovikBuildChange() {
    std::weak_ptr<ZUKSync> weak = std::static_pointer_cast<ZUKSync>(shared_from_this());
    // The callback captures this frame by reference, so it has to run before the call returns.
    // What outlives the frame, the observer and the load callback, takes the weak pointer by
    // value.
    registry()->waitForPairingStorePathPairingID([&](const std::optional<std::string>& path,
                                                     const std::optional<KQUUID>&) {
        if (!path) {
            // No watch yet: the check runs once one becomes active.
            if (!activeObserver_)
                activeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
                    VXPairedDeviceRegistryDeviceDidBecomeActive, nullptr, syncQueue_, [weak](const KQNotification&) {
                        auto self = weak.lock();
                        if (!self) return;
                        // The observer serves once. Clearing the field lets the repeated
                        // registration add a new one if there is still no path.
                        KQNotificationCenter::defaultCenter().removeObserver(self->activeObserver_);
                        self->activeObserver_ = nullptr;
                        self->registerNotifyTrovikBuildChange();
                    });
            return;
        }
        {
            KQUnfairLockGuard guard(lock_);
            pairedDevice_ = registry()->getActivePairedDevice();
        }
        loadTrovikBuild([weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            VXPairedDeviceRegistry::DeviceRef device;
            {
                KQUnfairLockGuard guard(self->lock_);
                device = self->pairedDevice_;
            }
            // From here on a build change while the daemon runs comes in through
            // devicePropertyDidChangeFromValue.
            if (device) device->addPropertyObserverForPropertyChanges(self, {VXDevicePropertySystemBuildVersion});
            // Under a restriction the check is skipped, but start-up must still be released.
            if (self->twinSyncCoordinator_->syncRestriction() != XTYSyncRestriction::None) {
                self->startupSemaphore_->signal();
                KQLogDefault(zuk_daemon_log(), "Not checking if we should do sync because inital sync is not done yet");
            } else {
                self->checkBuildOfDevice(device);
            }
            // The delegate is set only after the stored build is loaded and checked, so no session
            // reaches this object before that.
            self->twinSyncCoordinator_->setDelegate(self);
            // A session the coordinator began before it had a delegate would wait for ever.
            if (auto session = self->twinSyncCoordinator_->activeSyncSession()) self->beginSessionOnce(session);
        });
    });
}

void ZUKSync::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                               const std::string& property, const KQValue&) {
    if (property != VXDevicePropertySystemBuildVersion) return;
    std::weak_ptr<ZUKSync> weak = std::static_pointer_cast<ZUKSync>(shared_from_this());
    // The check moves to syncQueue, where it takes its turn with the other queued work instead of
    // running on the notifier's thread.
    syncQueue_->async([weak, device] {
        if (auto self = weak.lock()) self->checkBuildOfDevice(device);
    });
}

void ZUKSync::checkBuildOfDevice(const VXPairedDeviceRegistry::DeviceRef& device) {
    const auto build = buildOf(device);
    const auto old = trovikBuild();
    // Only two known, equal builds count as unchanged: stored "A1" against "A1" stops here, while
    // "A1" against "B2", or either one missing, goes on. Every way out of this method has to
    // signal the semaphore, or init waits out its full time.
    if (old && build && *old == *build) {
        startupSemaphore_->signal();
        return;
    }
    KQLogDefault(zuk_daemon_log(), "build has changed, old build is %@, new build is %@", old.value_or("(null)"),
                 build.value_or("(null)"));
    // Leaves the folder and the stored build untouched, so a later check still sees the
    // difference.
    if (twinSyncCoordinator_->syncRestriction() != XTYSyncRestriction::None) {
        startupSemaphore_->signal();
        KQLogDefault(zuk_daemon_log(), "sync not allowed");
        return;
    }
    KQLogDefault(zuk_daemon_log(), "sync allowed");
    std::weak_ptr<ZUKSync> weak = std::static_pointer_cast<ZUKSync>(shared_from_this());
    trovikBuildPath([&](const std::optional<std::string>& directory) {
        if (directory) {
            KQLogDefault(zuk_daemon_log(), "removing %@", *directory);
            // The stored build file lies in this folder and goes with the icons. If the process
            // ends before the sync has saved a new one, the next start loads nothing, counts the
            // build as changed and syncs again.
            KQFileManager::defaultManager()->removeItemAtPath(KQRoot::resolve(*directory));
        }
        // Signalled after the removal, so a start-up still waiting does not go on while old icons
        // are being deleted. The sync itself is queued and not waited for.
        startupSemaphore_->signal();
        syncQueue_->async([weak] {
            if (auto self = weak.lock()) self->syncIcons(nullptr);
        });
    });
}

void ZUKSync::trovikBuildPath(const std::function<void(const std::optional<std::string>&)>& callback) {
    registry()->waitForPairingStorePathPairingID(
        [&](const std::optional<std::string>& path, const std::optional<KQUUID>&) {
            // An empty or relative path is refused, so the callers never delete or write outside
            // an absolute pairing folder. A path of "/a/b" gives "/a/b/" followed by the folder
            // name.
            if (!path || path->empty() || path->front() != '/') return callback(std::nullopt);
            callback(*path + "/" + ZUKPairingFolderName);
        });
}

void ZUKSync::saveTrovikBuild() {
    trovikBuildPath([&](const std::optional<std::string>& directory) {
        if (!directory) return;
        auto fm = KQFileManager::defaultManager();
        const std::string folder = KQRoot::resolve(*directory);
        // The build check may have removed the folder, so it is created again before the write.
        fm->createDirectoryAtPath(folder, true, {});
        const auto build = trovikBuild();
        // Without a known build there is no data and the method returns early, leaving any
        // existing file as it is. Past that return build is set, which the log line below relies
        // on when it dereferences it.
        auto data = build ? KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(*build), true)
                          : std::nullopt;
        if (!data || data->empty()) {
            KQLogError(zuk_daemon_log(), "saveTrovikBuild: KQKeyedArchiver fail");
            return;
        }
        const std::string file = folder + "/" + ZUKTrovikBuildFileName;
        KQErrorRef error;
        // The atomic write replaces the file as a whole, so an interrupted save does not leave
        // half an archive for loadTrovikBuild.
        if (!fm->writeData(*data, file, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error))
            KQLogError(zuk_daemon_log(), "saveTrovikBuild: writeToFile fail %@", describe(error));
        else
            KQLogDefault(zuk_daemon_log(), "saveTrovikBuild: wrote %@ %@ to %@", *build, KQValue(*data), file);
    });
}

void ZUKSync::loadTrovikBuild(const std::function<void(bool)>& callback) {
    trovikBuildPath([&](const std::optional<std::string>& directory) {
        std::optional<std::string> loaded;
        const std::string file = directory ? KQRoot::resolve(*directory) + "/" + ZUKTrovikBuildFileName : "";
        auto data = directory ? KQFileManager::defaultManager()->contentsAtPath(file) : std::nullopt;
        // A missing folder, a missing file and an archive without a string all end the same way:
        // nothing is loaded, any build held in memory is cleared, and the callback still runs,
        // with false.
        if (data) {
            KQValue value = KQKeyedUnarchiver::unarchivedObjectOfClass(KQValueClasses::string(), *data);
            if (value.isString()) loaded = value.stringValue();
        }
        if (!loaded)
            KQLogError(zuk_daemon_log(), "loadTrovikBuild: failed to load trovik build from %@", file);
        else
            KQLogDefault(zuk_daemon_log(), "loadTrovikBuild: trovikBuild = %@ %@", *loaded, file);
        {
            // The lock is dropped before the callback, which takes it again to read the paired
            // device and the build.
            KQUnfairLockGuard guard(lock_);
            trovikBuild_ = loaded;
        }
        callback(loaded.has_value());
    });
}

void ZUKSync::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>&, const Session& session) {
    std::weak_ptr<ZUKSync> weak = std::static_pointer_cast<ZUKSync>(shared_from_this());
    syncQueue_->async([weak, session] {
        if (auto self = weak.lock()) self->beginSessionOnce(session);
    });
}

void ZUKSync::beginSessionOnce(const Session& session) {
    {
        KQUnfairLockGuard guard(lock_);
        // One session can arrive twice, from the coordinator's delegate call and from the look at
        // the active session after registration. The pointer serves only for comparison and does
        // not keep the session alive.
        if (begunSession_ == session.get()) return;
        begunSession_ = session.get();
    }
    KQLogDefault(zuk_daemon_log(), "received beginSyncSession: %@", session ? session->description() : "(null)");
    syncIcons(session);
}

void ZUKSync::syncIcons(const Session& session) {
    const double started = KQClock::now(KQClockKind::Uptime);
    // The outer pointer is a holder shared by every copy of the completion. Resetting the inner
    // one ends this method's hold on the transaction at once, even while copies of the completion
    // still exist.
    auto transaction = std::make_shared<std::shared_ptr<KQOSTransaction>>(
        KQOSTransaction::create("com.orvane.veskaiconferry.sync"));
    std::weak_ptr<ZUKSync> weak = std::static_pointer_cast<ZUKSync>(shared_from_this());
    auto record = [weak](KQErrorRef) {
        auto self = weak.lock();
        if (!self) return;
        VXPairedDeviceRegistry::DeviceRef device;
        {
            KQUnfairLockGuard guard(self->lock_);
            device = self->pairedDevice_;
        }
        // The build as the registry has it now, not as it was at start-up.
        auto current = device && device->pairingID() ? registry()->deviceForPairingID(*device->pairingID()) : nullptr;
        {
            KQUnfairLockGuard guard(self->lock_);
            // Falls back to the device remembered at registration when the registry finds none for
            // its pairing.
            self->trovikBuild_ = buildOf(current ? current : device);
        }
        self->saveTrovikBuild();
    };
    // The registry is asked on the sync queue, never on the queue that routes the watch's answers.
    auto completion = [weak, transaction, started, record, queue = syncQueue_](KQErrorRef error) {
        KQLogDefault(zuk_daemon_log(), "sync completed in %{public}@ seconds, error = %{public}@",
                     KQClock::now(KQClockKind::Uptime) - started, describe(error));
        // The build is saved before the transaction is released, so the process still holds it
        // during the write. Both steps share one block to keep that order.
        queue->async([transaction, record, error] {
            record(error);
            transaction->reset();
        });
    };
    // A sync without a session, as a changed build starts it, runs as an initial one.
    const auto type = session ? session->syncSessionType() : XTYSyncSessionType::Initial;
    switch (type) {
    case XTYSyncSessionType::Initial:
        KQLogDefault(zuk_daemon_log(), "performing full sync");
        // Only an initial sync drops the paired device's cached resources; a reunion keeps them
        // and otherwise makes the same request.
        if (auto path = registry()->pairingStorePath()) ZUKResourceCache::sharedInstance()->invalidatePairedDevice(*path);
        syncAllFirstPartyIconsCompletion(session, completion);
        break;
    case XTYSyncSessionType::Reunion:
        KQLogDefault(zuk_daemon_log(), "performing reunion sync");
        syncAllFirstPartyIconsCompletion(session, completion);
        break;
    default:
        // Nothing to sync for this kind; the coordinator must not wait for it.
        KQLogDefault(zuk_daemon_log(), "nothing to sync for session type %@", uint64_t(type));
        *transaction = nullptr;
        if (session) session->syncDidComplete();
        break;
    }
}

void ZUKSync::syncAllFirstPartyIconsCompletion(const Session& session, std::function<void(KQErrorRef)> completion) {
    auto operation = ZUKFullSyncRequestOperation::init();
    KQLogDefault(zuk_daemon_log(), "starting full sync, adding observer");
    operation->setIconVariants(VeskaIconFerry::zukIconVariants());
    auto queue = KQOperationQueue::init();
    queue->setMaxConcurrentOperationCount(1);
    // Reports only that sending is done. A send error is just logged here, since the session's
    // success or failure is told by the completion handler.
    operation->setRequestSentHandler([session](KQErrorRef error) {
        if (error) {
            KQLogError(zuk_daemon_log(), "full sync request failed to send, error = %{public}@", describe(error));
            return;
        }
        KQLogDefault(zuk_daemon_log(), "full sync request sent");
        if (session) session->syncDidCompleteSending();
    });
    // The handler keeps the queue, and so the operation, until the sync ends.
    operation->setCompletionHandler([session, completion = std::move(completion), queue](KQErrorRef error) {
        // The session gets its result first and the caller's completion runs after it, on both
        // outcomes, because that completion is what releases the transaction held in syncIcons.
        if (error) {
            KQLogError(zuk_daemon_log(), "full sync failed to complete -- error: %{public}@", describe(error));
            if (session) session->syncDidFailWithError(error);
        } else {
            KQLogDefault(zuk_daemon_log(), "full sync operation completed successfully");
            if (session) session->syncDidComplete();
        }
        if (completion) completion(error);
    });
    queue->addOperation(operation);
    KQLogDefault(zuk_daemon_log(), "returning from full sync request");
}

// MARK: - ZUKPrelaunchSync

std::shared_ptr<ZUKPrelaunchSync> ZUKPrelaunchSync::init() {
    auto sync = std::shared_ptr<ZUKPrelaunchSync>(new ZUKPrelaunchSync());
    sync->twinSyncCoordinator_ = XTYSyncCoordinator::syncCoordinatorWithServiceName(ZUKPrelaunchSyncServiceName);
    sync->twinSyncCoordinator_->setDelegate(sync);
    std::weak_ptr<ZUKPrelaunchSync> weak = sync;
    // Both notifications share one serial queue, so a progress report and the end of the stage are
    // handled one after the other.
    auto queue = KQQueue::serial("com.orvane.veskaiconferry.prelaunch");
    sync->progressToken_ = KQKelpra::registerDispatch(ZUKPrelaunchProgressChangedNotification, queue, [weak](int) {
        if (auto self = weak.lock()) self->_progressChanged();
    });
    sync->endDateToken_ = KQKelpra::registerDispatch(ZUKPrelaunchEndDateChangedNotification, queue, [weak](int) {
        if (auto self = weak.lock()) self->_prelaunchCompleted();
    });
    return sync;
}

ZUKPrelaunchSync::~ZUKPrelaunchSync() {
    if (progressToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(progressToken_);
    if (endDateToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(endDateToken_);
}

bool ZUKPrelaunchSync::holdsTransaction() const {
    KQUnfairLockGuard guard(lock_);
    return syncTransaction_ != nullptr;
}

void ZUKPrelaunchSync::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                       const Session& session) {
    // A watch below this version gets no prelaunch stage: its session completes at once, with no
    // transaction opened and no start date written.
    if (VXBriselVersionForRemoteDevice(ZUKDeviceOfSession(session)) < 0x30000u) {
        session->syncDidComplete();
        return;
    }
    {
        KQUnfairLockGuard guard(lock_);
        // A new stage replaces the open one; its transaction ends with it.
        syncTransaction_ = KQOSTransaction::create("com.orvane.veskaiconferry.twinsync");
    }
    auto domain = QEJDomainAccessor::initWithDomain(ZUKPrelaunchDomain);
    // Written and synchronized locally before the manager is asked to pass on this one key. The
    // session stays open on return; _prelaunchCompleted completes it.
    domain->setObjectForKey(KQDate::now().timeIntervalSinceReferenceDate(), "StartDate");
    domain->synchronize();
    QEJManager::init()->synchronizeVeskaDomainKeys(ZUKPrelaunchDomain, KQSet{"StartDate"});
}

void ZUKPrelaunchSync::_progressChanged() {
    auto domain = QEJDomainAccessor::initWithDomain(ZUKPrelaunchDomain);
    const double progress = domain->doubleForKey("Progress");
    // The value is passed on as read, and dropped when no session is active.
    if (auto session = twinSyncCoordinator_->activeSyncSession()) session->reportProgress(progress);
}

void ZUKPrelaunchSync::_prelaunchCompleted() {
    std::shared_ptr<KQOSTransaction> transaction;
    {
        KQUnfairLockGuard guard(lock_);
        // Taking the transaction out under the lock makes a repeated end notification find nothing
        // and return. The local reference lasts until the method returns, so the transaction is
        // still held while the session is completed.
        transaction = std::move(syncTransaction_);
        syncTransaction_ = nullptr;
    }
    // Only an open stage has a session to complete.
    if (!transaction) return;
    if (auto session = twinSyncCoordinator_->activeSyncSession()) session->syncDidComplete();
}
