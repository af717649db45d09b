/*
 * Receives app changes over a sync service and applies them to the application store, one
 * transaction per session. The controller accepts or refuses each session the service offers; an
 * accepted one gets a QIJSyncSession, which queues changes as batches arrive and commits or rolls
 * back when the session ends. Paired syncs from the coordinator run alongside: beginning one arms
 * a watchdog and requests a reset sync, and the outcome of the service's session is reported back
 * to it. sessionMutex_ guards the current session, timerLock_ the watchdog timer.
 */
#include "daemons/veskaappregistryd/QIJSyncController.h"

#include "daemons/veskaappregistryd/QIJLog.h"
#include "daemons/veskaappregistryd/QIWPBMessages.h"
#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(QIJSyncSession)
KQ_REGISTER_CLASS(QIJSyncController)

namespace {

std::string text(const std::optional<uint32_t>& number) {
    return number ? std::to_string(*number) : std::string("(null)");
}

std::string text(const std::optional<KQUUID>& uuid) { return uuid ? uuid->UUIDString() : std::string("(null)"); }

std::string describe(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

}  // namespace

// The code matters as much as the text: serviceStartSessionError compares domain and code to tell
// a harmless refusal from a real one.
KQErrorRef QIJSyncError(int64_t code, const std::string& text) {
    return KQError::make(QIWSyncErrorDomain, code, KQDictionary{{KQLocalizedDescriptionKey, text}});
}

// ---- session

std::shared_ptr<QIJSyncSession> QIJSyncSession::initWithSessionTransaction(
    ZWSessionRef session, std::shared_ptr<QIJApplicationStoreTransaction> transaction) {
    auto syncSession = std::shared_ptr<QIJSyncSession>(new QIJSyncSession());
    syncSession->session_ = session;
    session->setSerializer(std::make_shared<QIWZWStoreSerializer>());
    session->setCanRollback(true);
    // From here the two objects hold each other, since session_ keeps the session.
    // serviceSessionEndedError breaks the cycle by clearing the delegate; without that neither
    // would be freed.
    session->setDelegate(std::static_pointer_cast<ZWSessionDelegate>(syncSession));
    syncSession->transaction_ = std::move(transaction);
    syncSession->progress_ = KQProgress::init();
    KQValue count = session->sessionMetadata().get("changeCount");
    // With a changeCount of 40 and a first batch of 10 changes, progress stands at 10 of 40 units.
    // Without a numeric count the total keeps its initial value.
    if (count.isNumber()) syncSession->progress_->setTotalUnitCount(count.integerValue());
    return syncSession;
}

bool QIJSyncSession::isComplete() const {
    std::lock_guard lock(mutex_);
    return complete_;
}

void QIJSyncSession::setDelegate(std::weak_ptr<QIJSyncSessionDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

int32_t QIJSyncSession::syncSessionEnqueueChangesError(const ZWSessionRef&, const ZWEnqueueBlock&, KQErrorRef*) {
    // Reports at once that there is nothing to send, in keeping with a service set to receive
    // only.
    return ZWEnqueueChangesResultDone;
}

// Turns each change into a command on the transaction, in the order received, so the store itself
// stays unchanged until the commit at session end. A wrapper that cannot be converted is logged
// and left out of the added count, and the rest of the batch goes on.
void QIJSyncSession::syncSessionApplyChangesCompletion(const ZWSessionRef&, const std::vector<ZWChangeRef>& changes,
                                                       ZWCompletion completion) {
    uint64_t added = 0, removed = 0;
    for (const auto& change : changes) {
        if (auto wrapper = std::dynamic_pointer_cast<QIWPBApplicationWrapper>(change)) {
            KQLogInfo(QIJSyncLog(), "Object with bundle id added: %@", wrapper->objectIdentifier());
            if (auto application = QIJApplicationFromWrapper(*wrapper)) {
                ++added;
                transaction_->insertApplication(application);
            } else {
                KQLogError(QIJSyncLog(), "Failed to convert application wrapper %@", wrapper->description());
            }
        } else if (auto metadata = std::dynamic_pointer_cast<QIWPBWorkspaceMetadata>(change)) {
            // Stays empty when the message carries no UUID, and the transaction is then given
            // none.
            std::optional<KQUUID> uuid;
            if (metadata->uUID()) uuid = KQUUID::initWithUUIDString(*metadata->uUID());
            KQLogDefault(QIJSyncLog(), "Updated sequence number: %@ UUID: %@", std::to_string(metadata->sequenceNumber()),
                         text(uuid));
            transaction_->setSequenceNumberUUID(metadata->sequenceNumber(), uuid);
        } else if (auto deleted = std::dynamic_pointer_cast<ZWDeletedObject>(change)) {
            KQLogInfo(QIJSyncLog(), "Object deleted: %@", deleted->objectIdentifier());
            ++removed;
            transaction_->removeApplicationWithBundleIdentifier(deleted->objectIdentifier());
        }
    }
    // Counts the whole batch, whatever became of each change, because the expected total is a
    // number of changes and not of stored apps.
    progress_->incrementCompletedUnitCount(int64_t(changes.size()));
    std::shared_ptr<QIJSyncSessionDelegate> delegate;
    {
        // The delegate is pinned under the lock but called after it is released, so the callback
        // is free to use methods that take mutex_, such as isComplete or description.
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (delegate) delegate->syncSessionDidUpdateProgress(*this);
    KQLogDefault(QIJSyncLog(), "Added %@ apps; Removed %@ apps", std::to_string(added), std::to_string(removed));
    completion(true, nullptr);
}

bool QIJSyncSession::syncSessionResetDataStoreWithError(const ZWSessionRef&, KQErrorRef*) {
    KQLogDefault(QIJSyncLog(), "syncSession: %@ resetDataStoreWithError:", description());
    // Only queued, like the other changes: the old apps stay in the store until the commit, and a
    // session that fails later does not cost the registry its contents.
    transaction_->removeAllEntities();
    return true;
}

bool QIJSyncSession::syncSessionRollbackChangesWithError(const ZWSessionRef&, KQErrorRef*) {
    transaction_->rollback();
    KQLogError(QIJSyncLog(), "syncSession: %@ rollbackChangesWithError:", description());
    return true;
}

// Settles the transaction: an error drops the queued changes, a normal end commits them. The
// commit must not run on the store's queue, so this callback must not arrive there.
void QIJSyncSession::syncSessionDidEndWithError(const ZWSessionRef&, const KQErrorRef& error) {
    if (error) {
        KQLogError(QIJSyncLog(), "session: %@ didEndWithError: %@", description(), error->description());
        transaction_->rollback();
    } else {
        KQLogDefault(QIJSyncLog(), "session %@ didEndWithError:", description());
        transaction_->commit();
    }
    {
        std::lock_guard lock(mutex_);
        // Set only after the commit or rollback has returned. serviceSessionEndedError reads a
        // false value as a session that was never settled and rolls it back.
        complete_ = true;
    }
    KQLogInfo(QIJSyncLog(), "Completed session end %@", description());
}

std::string QIJSyncSession::description() const {
    // Takes mutex_ through isComplete, so it must not be called with that lock held.
    return KQFormat("<%@ %p; identifier=%@; complete=%@>", std::string("QIJSyncSession"), this,
                    session_ ? session_->identifier() : std::string(), isComplete() ? "YES" : "NO");
}

// ---- controller

std::shared_ptr<QIJSyncController> QIJSyncController::initWithApplicationStore(std::shared_ptr<QIJApplicationStore> store) {
    auto controller = std::shared_ptr<QIJSyncController>(new QIJSyncController());
    // Setup is a separate step because it calls shared_from_this, which works only once a
    // shared_ptr owns the object and so not in the constructor.
    controller->setUp(std::move(store));
    return controller;
}

QIJSyncController::~QIJSyncController() {
    cancelWatchdogTimer();
    if (twinSyncCoordinator_) twinSyncCoordinator_->invalidate();
}

void QIJSyncController::setUp(std::shared_ptr<QIJApplicationStore> store) {
    twinSyncWatchdogQueue_ = KQQueue::serial("veskaappregistry.twinsyncwatchdog");
    serviceQueue_ = KQQueue::serial("com.orvane.veskaappregistry.sync");
    service_ = ZWService::initWithServicePriorityAsMasterStoreOptions(QIJSyncServiceName, -20, false);
    service_->setReceivesOnly(true);
    service_->setCustomDeviceLinkSendOptions(KQDictionary{{QLXSendMessageOptionBypassCoupraKey, true}});
    auto self = std::static_pointer_cast<QIJSyncController>(shared_from_this());
    service_->setDelegateQueue(std::static_pointer_cast<ZWServiceDelegate>(self), serviceQueue_);
    KQLogInfo(QIJSyncLog(), "Initialized sync service: %@", service_->description());

    applicationStore_ = std::move(store);
    std::vector<QIWApplicationRef> applications;
    std::optional<KQUUID> uuid;
    std::optional<uint32_t> sequenceNumber;
    // Waits on the store's queue, so a controller must not be created from that queue.
    applicationStore_->getAllApplicationsUUIDSequenceNumberIncludeHidden(&applications, &uuid, &sequenceNumber, true);
    KQLogDefault(QIJSyncLog(),
                 "QIJSyncController initialized with application store: %@; UUID=%@; sequenceNumber=%@; "
                 "applicationCount=%@",
                 applicationStore_->description(), text(uuid), text(sequenceNumber), std::to_string(applications.size()));

    twinSyncCoordinator_ = XTYSyncCoordinator::syncCoordinatorWithServiceName(QIJTwinSyncServiceName);
    twinSyncCoordinator_->setDelegate(std::static_pointer_cast<XTYSyncCoordinatorDelegate>(self));

    KQErrorRef error;
    // Resumed only after the store and the coordinator are in place, because the session callbacks
    // use both. A failure is logged and setup continues.
    if (!service_->resume(&error)) KQLogError(QIJSyncLog(), "Service failed to resume: %@", describe(error));

    // Apps, UUID and sequence number belong together. Twelve apps with a UUID but no sequence
    // number lead here, and the kept apps wait for a full sync to replace them. A store with none
    // of the three is simply new and requests nothing.
    if (!applications.empty() && (!uuid || !sequenceNumber)) {
        KQLogError(QIJSyncLog(),
                   "QIWApplicationWorkspace has application but has UUID %@ and sequenceNumber %@.  Requesting full "
                   "sync since both must be non-nil.",
                   text(uuid), text(sequenceNumber));
        service_->setNeedsResetSync();
    } else if (applications.empty() && (uuid || sequenceNumber)) {
        KQLogError(QIJSyncLog(),
                   "QIWApplicationWorkspace has no applications; UUID %@ and sequenceNumber %@. Resetting store and "
                   "requesting full sync.",
                   text(uuid), text(sequenceNumber));
        // Clears the leftover UUID or sequence number first, so the store does not go on claiming
        // a state for which it has no apps.
        applicationStore_->performTransactionWithBlock(
            [](QIJApplicationStoreTransaction& transaction) { transaction.removeAllEntities(); });
        service_->setNeedsResetSync();
    }
}

std::shared_ptr<QIJSyncSession> QIJSyncController::syncSession() const {
    std::lock_guard lock(sessionMutex_);
    return syncSession_;
}

bool QIJSyncController::serviceStartSessionError(const ZWServiceRef&, const ZWSessionRef& session, KQErrorRef* error) {
    KQLogDefault(QIJSyncLog(), "service:startSession:error");
    // The watchdog waits only for a session to be offered, so it is stopped here even if the
    // session is then refused.
    cancelWatchdogTimer();
    KQErrorRef refusal;
    if (!shouldStartSyncSessionError(session, &refusal)) {
        KQLogError(QIJSyncLog(), "Not starting sync session with error: %@", describe(refusal));
        // A refusal because the metadata matches means the store is already up to date, so the
        // paired sync is completed as a success and the notification is posted. Any other refusal
        // fails the paired sync with its error.
        bool success = refusal && refusal->domain() == QIWSyncErrorDomain && refusal->code() == QIWSyncErrorMetadataMatches;
        completeSessionWorkWithTwinSyncSuccessErrorNotifyAssistant(success, refusal, success);
        if (error) *error = refusal;
        return false;
    }
    // Held from the check to the assignment below, so two starts cannot both find the slot empty.
    // A second session is refused and the running one keeps its transaction.
    std::lock_guard lock(sessionMutex_);
    if (syncSession_) {
        KQLogError(QIJSyncLog(), "QIJSyncController received startSession with id %@ while already in a session for %@.",
                   session->identifier(), syncSession_->session()->identifier());
        if (error) *error = QIJSyncError(QIWSyncErrorAlreadyInSession, "already in a session");
        return false;
    }
    auto syncSession = QIJSyncSession::initWithSessionTransaction(session, applicationStore_->beginTransaction());
    // The session keeps only a weak pointer to the controller, which owns it through syncSession_,
    // so no cycle forms.
    syncSession->setDelegate(std::static_pointer_cast<QIJSyncSessionDelegate>(
        std::static_pointer_cast<QIJSyncController>(shared_from_this())));
    syncSession_ = syncSession;
    return true;
}

bool QIJSyncController::shouldStartSyncSessionError(const ZWSessionRef& session, KQErrorRef* error) {
    auto active = twinSyncCoordinator_->activeSyncSession();
    // The coordinator limits pushes while any paired sync runs, our own
    // included: then the watch's session is the one that sync waits for.
    if (twinSyncCoordinator_->syncRestriction() == XTYSyncRestriction::LimitPush && !active) {
        if (error) *error = QIJSyncError(QIWSyncErrorRestricted, "TwinSync restriction is set to limit push");
        return false;
    }
    // Only a reunion sync may be skipped for matching metadata. With another type of paired sync,
    // or none, the session starts whatever the store holds.
    if (active && active->syncSessionType() == XTYSyncSessionType::Reunion &&
        !shouldStartSyncSessionForReunionSyncError(session, error))
        return false;
    return true;
}

// Returns false only when a reset sync would deliver what the store already has; anything missing
// or different lets the session start. If the store holds 12 apps at sequence number 41, a session
// with the same UUID and 41 is refused, while one with 42 starts.
bool QIJSyncController::shouldStartSyncSessionForReunionSyncError(const ZWSessionRef& session, KQErrorRef* error) {
    const KQDictionary metadata = session->sessionMetadata();
    KQValue uuidText = metadata.get("UUIDString");
    KQValue sequence = metadata.get("sequenceNumber");
    if (metadata.empty() || !uuidText.isString() || !sequence.isNumber() || !session->isResetSync()) return true;
    std::vector<QIWApplicationRef> applications;
    std::optional<KQUUID> uuid;
    std::optional<uint32_t> sequenceNumber;
    applicationStore_->getAllApplicationsUUIDSequenceNumberIncludeHidden(&applications, &uuid, &sequenceNumber, true);
    // Compared as text, so the same UUID in another letter case counts as different and the sync
    // goes ahead.
    if (!uuid || uuidText.stringValue() != uuid->UUIDString()) return true;
    if (!sequenceNumber || sequence.unsignedValue() != *sequenceNumber) return true;
    // An empty store takes the sync even when UUID and number agree, since the match would then
    // vouch for apps that are not there.
    if (applications.empty()) return true;
    KQLogDefault(QIJSyncLog(), "Metadata matches existing store");
    if (error)
        *error = QIJSyncError(QIWSyncErrorMetadataMatches,
                              KQFormat("Sync metadata matches receiver. UUID: %@; sequenceNumber: %@",
                                       uuidText.stringValue(), std::to_string(sequence.unsignedValue())));
    return false;
}

void QIJSyncController::serviceSessionEndedError(const ZWServiceRef&, const ZWSessionRef& session,
                                                 const KQErrorRef& error) {
    KQLogDefault(QIJSyncLog(), "service:sessionEnded:error:");
    if (!session) {
        KQLogError(QIJSyncLog(), "service ended nil session");
        return;
    }
    std::shared_ptr<QIJSyncSession> current;
    {
        std::lock_guard lock(sessionMutex_);
        current = syncSession_;
        if (!current) {
            KQLogError(QIJSyncLog(), "service ended session %@ but we don't have a sync session", session->description());
            return;
        }
        // An end notice for some other session, such as one refused while this one was running,
        // must not close the current session.
        if (current->session() != session) {
            KQLogError(QIJSyncLog(), "service endded session %@ but doesn't match our current sync session %@",
                       session->description(), current->description());
            return;
        }
        // The slot is freed under the lock, and the rest works on the local copy, so a new session
        // can start while this one is being wound up.
        syncSession_.reset();
    }
    // The session's own end callback has not settled the transaction, so its queued changes are
    // dropped here instead of being left pending.
    if (!current->isComplete()) {
        KQLogError(QIJSyncLog(), "QIJSyncController session ended, but syncSession %@ is incomplete",
                   current->description());
        current->transaction()->rollback();
    }
    current->session()->setDelegate(nullptr);  // the session holds its delegate
    completeSessionWorkWithTwinSyncSuccessErrorNotifyAssistant(!error, error, !error);
}

// Reports the outcome to the paired sync, if one is active, and separately posts the change
// notification. Called both for a refused start and for an ended session; in both, the
// notification goes out only on success.
void QIJSyncController::completeSessionWorkWithTwinSyncSuccessErrorNotifyAssistant(bool success, const KQErrorRef& error,
                                                                                   bool notifyAssistant) {
    if (auto active = twinSyncCoordinator_->activeSyncSession()) {
        if (success) active->syncDidComplete();
        else active->syncDidFailWithError(error);
    }
    if (notifyAssistant) {
        auto status = KQKelpra::post(QIJAssistantSyncDataChangedNotification);
        KQLogInfo(QIJSyncLog(), "Sync store did update.  Posted changed notification for Vokra with status %@",
                  std::to_string(int64_t(status)));
    }
}

void QIJSyncController::syncSessionDidUpdateProgress(QIJSyncSession& session) {
    const auto& progress = session.progress();
    KQLogDebug(QIJSyncLog(), "Sync session progress updated: %@/%@; %@", std::to_string(progress->completedUnitCount()),
               std::to_string(progress->totalUnitCount()), std::to_string(progress->fractionCompleted()));
    // Passes the fraction on to the paired sync, so its progress follows the app changes as they
    // arrive.
    if (auto active = twinSyncCoordinator_->activeSyncSession()) active->reportProgress(progress->fractionCompleted());
}

bool QIJSyncController::canCoordinateTwinSyncSessionForDevice(const VXPairedDeviceRegistry::DeviceRef& device) {
    // A null device counts as unsupported and is never asked for its version.
    return device && VXVersionIsGreaterThanOrEqual(VXBriselVersionForRemoteDevice(device), 0x20200);
}

void QIJSyncController::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                        const std::shared_ptr<XTYServiceSyncSession>& session) {
    KQLogDefault(QIJSyncLog(), "TwinSync - beginSyncSession: %@", session ? session->description() : std::string());
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    VXPairedDeviceRegistry::DeviceRef device;
    if (session && session->options() && session->options()->pairingIdentifier())
        device = registry->deviceForPairingID(*session->options()->pairingIdentifier());
    // A session without a pairing identifier, or with one the registry does not know, falls back
    // to the active device.
    if (!device) device = registry->getActivePairedDevice();
    if (!canCoordinateTwinSyncSessionForDevice(device)) {
        KQLogDefault(QIJSyncLog(),
                     "Completing XTYServiceSyncSession immediately because the remote device doesn't support TwinSync");
        if (session) session->syncDidComplete();
    }
    // Armed before the sync is requested. In the other order a session could start first, find no
    // timer to cancel, and leave the watchdog to fail a sync that is already running.
    scheduleWatchdogTimer();
    service_->setNeedsResetSync();
}

void QIJSyncController::performBlockWithWatchdogTimerLock(const std::function<void()>& block) {
    std::lock_guard lock(timerLock_);
    block();
}

// Expects the caller to hold timerLock_ and takes no lock itself, so the schedule and fire paths
// can use it inside their own locked blocks. Does nothing when no timer is set.
void QIJSyncController::lock_cancelWatchdogTimer() {
    if (twinSyncWatchdogTimer_) twinSyncWatchdogTimer_->cancel();
    twinSyncWatchdogTimer_.reset();
}

void QIJSyncController::scheduleWatchdogTimer() {
    std::weak_ptr<QIJSyncController> weak = std::static_pointer_cast<QIJSyncController>(shared_from_this());
    performBlockWithWatchdogTimerLock([&] {
        // Replaces an earlier timer, so a second begin restarts the wait and at most one timer is
        // armed.
        lock_cancelWatchdogTimer();
        auto timer = KQTimerSource::create(twinSyncWatchdogQueue_, KQClockKind::Uptime, QIJTwinSyncWatchdogSeconds, 0, 1);
        // The handler holds the controller weakly: the controller owns the timer, and a strong
        // capture would keep both alive. If the controller is gone, the handler does nothing.
        timer->setEventHandler([weak] {
            if (auto self = weak.lock()) self->twinSyncWatchdogTimerFired();
        });
        twinSyncWatchdogTimer_ = timer;
        timer->resume();
    });
}

void QIJSyncController::cancelWatchdogTimer() {
    KQLogInfo(QIJSyncLog(), "Cancelling watchdog timer");
    performBlockWithWatchdogTimerLock([&] { lock_cancelWatchdogTimer(); });
}

bool QIJSyncController::isWatchdogArmed() const {
    std::lock_guard lock(timerLock_);
    return twinSyncWatchdogTimer_ != nullptr;
}

// Runs on the watchdog queue when no session was offered in time. It fails the active paired sync
// and then drops the timer, so isWatchdogArmed is false again. The requested reset sync is not
// withdrawn, and a session that comes later is still considered.
void QIJSyncController::twinSyncWatchdogTimerFired() {
    KQLogError(QIJSyncLog(), "TwinSync watchdog timer fired");
    performBlockWithWatchdogTimerLock([&] {
        // Our coordinator takes failures only on its sessions: the active one hears it.
        if (auto active = twinSyncCoordinator_->activeSyncSession())
            active->syncDidFailWithError(QIJSyncError(QIWSyncErrorWatchdog, "Did not start an ZWSession in time"));
        lock_cancelWatchdogTimer();
    });
}
