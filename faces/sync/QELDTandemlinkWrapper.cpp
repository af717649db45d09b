/*
 * Connects the sync service, which moves face changes, with the paired sync coordinator, which
 * says when syncing may run, and passes both on to a delegate that owns the data. Requests go
 * through syncSerialQueue_, where repeated failures delay them; the service then opens a session,
 * pulls or applies messages one by one and ends it, which settles the request state and releases
 * deferred work. Request flags and the failure count belong to syncSerialQueue_, restriction flags
 * and the paired device to gWrapperMutex, and per-session counters to the session callbacks.
 * initAsMaster must be used to create it, since setUp registers the object with both services.
 */
#include "faces/sync/QELDTandemlinkWrapper.h"

#include <mutex>

#include "faces/store/QELDActivityTracker.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELOutOfBandMessage.h"
#include "platform/kits/faces/QELSyncSinks.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/prefs/KQPreferences.h"

// Used for the errors made here: no active paired device at session start, and a refused library
// validation.
const char* const QELDSyncErrorDomain = "com.orvane.twinsync.faces";
// A watch without this capability has its paired sync session completed at once, with no face sync
// requested.
const char* const QELDFaceSyncCapability = "46526F47-0B4B-41FF-A959-AC358550958C";

namespace {

const char* const kSyncServiceName = "com.orvane.private.meltra.clockface.sync";
const char* const kCoordinatorServiceName = "com.orvane.twinsync.clockface";

KQLogHandle logSync() { return QELLoggingObjectForDomain(5); }

// One lock for all wrappers in the process. It is not recursive, so it is released before calling
// resume or requestResetSync, which take it themselves.
std::mutex gWrapperMutex;  // restriction flags and the paired device, read from several queues

std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

}  // namespace

// The two queues must stay separate. Service and session callbacks are directed to the first and
// call sync on the second; with a single serial queue such a call would wait for itself.
QELDTandemlinkWrapper::QELDTandemlinkWrapper(bool isMaster)
    : syncServiceQueue_(KQQueue::serial("com.orvane.twinsync.faces.QELSyncServiceQueue")),
      syncSerialQueue_(KQQueue::serial("com.orvane.twinsync.faces.QELSyncBackoffQueue")),
      isMaster_(isMaster) {}

// Setup is a second step because self() needs a shared pointer that already owns the object, which
// is not the case inside the constructor.
std::shared_ptr<QELDTandemlinkWrapper> QELDTandemlinkWrapper::initAsMaster(bool isMaster) {
    auto wrapper = std::shared_ptr<QELDTandemlinkWrapper>(new QELDTandemlinkWrapper(isMaster));
    wrapper->setUp();
    return wrapper;
}

std::shared_ptr<QELDTandemlinkWrapper> QELDTandemlinkWrapper::self() {
    return std::static_pointer_cast<QELDTandemlinkWrapper>(shared_from_this());
}

void QELDTandemlinkWrapper::setUp() {
    syncService_ = ZWService::initWithServicePriorityAsMasterStoreOptions(kSyncServiceName, 0, isMaster_);
    syncService_->setDelegateQueue(std::static_pointer_cast<ZWServiceDelegate>(self()), syncServiceQueue_);
    syncService_->setCustomDeviceLinkSendOptions(KQDictionary{{QLXSendMessageOptionBypassCoupraKey, true}});
    syncCoordinator_ = XTYSyncCoordinator::syncCoordinatorWithServiceName(kCoordinatorServiceName);
    syncCoordinator_->setDelegate(std::static_pointer_cast<XTYSyncCoordinatorDelegate>(self()));
    KQLogDefault(logSync(), "%s - isMaster:%d _syncServiceQueue:%@ _syncService:%@", "initAsMaster", isMaster_ ? 1 : 0,
                 syncServiceQueue_->label(), syncService_->description());
}

std::shared_ptr<const VXDevice> QELDTandemlinkWrapper::pairedDevice() const {
    std::lock_guard<std::mutex> lock(gWrapperMutex);
    return pairedDevice_;
}

// Asked afresh on each call, so two calls in one operation can differ if the restriction changes
// in between.
bool QELDTandemlinkWrapper::restricted() const {
    return syncCoordinator_->syncRestriction() == XTYSyncRestriction::LimitPush;
}

// Read once per process and then kept, so a changed preference has no effect until a restart. A
// missing or non-integer value gives 60 seconds.
double QELDTandemlinkWrapper::_getSyncBackoffPeriod() {
    static const double period = [] {
        bool exists = false;
        KQValue set = KQPreferences::sharedInstance()->valueForKey(QELFacePreferencesDomain,
                                                                   "QELSyncBackoffPeriodInSeconds", &exists);
        return exists && set.isInteger() ? static_cast<double>(set.integerValue()) : 60.0;
    }();
    return period;
}

// Combines two snapshots, one from the queue and one under the lock, so they may be moments apart.
// The values are filled by position and must follow the field order of RequestState; the last
// false is a filler replaced below.
QELDTandemlinkWrapper::RequestState QELDTandemlinkWrapper::requestStateForTesting() {
    RequestState state{};
    syncSerialQueue_->sync([&] {
        state = {resetSyncRequested_,          syncFailureCount_, syncBackoffOngoing_, deltaSyncRequiredAfterBackoff_,
                 resetSyncRequiredAfterBackoff_, false};
    });
    std::lock_guard<std::mutex> lock(gWrapperMutex);
    state.resetSyncRequestedDuringSyncRestriction = resetSyncRequestedDuringSyncRestriction_;
    return state;
}

// ---- requests ---------------------------------------------------------------------------

void QELDTandemlinkWrapper::resume() {
    KQLogDefault(logSync(), "%s", "resume");
    if (restricted()) {
        KQLogDefault(logSync(), "currently under paired sync restriction; will resume later");
        std::lock_guard<std::mutex> lock(gWrapperMutex);
        resumeWhenSyncRestrictionLifted_ = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gWrapperMutex);
        resumeWhenSyncRestrictionLifted_ = false;
    }
    KQErrorRef error;
    if (!syncService_->resume(&error)) KQLogError(logSync(), "error resuming _syncService: %@", errorText(error));
}

// Under restriction the request is only noted. The note is read when the next paired sync session
// begins, where it turns a delta sync into a reset, and it is cleared as soon as a reset request
// gets past this check.
void QELDTandemlinkWrapper::requestResetSync() {
    if (restricted()) {
        KQLogDefault(logSync(),
                     "currently under paired sync restriction; reset sync requests are deferred during sync restriction");
        std::lock_guard<std::mutex> lock(gWrapperMutex);
        resetSyncRequestedDuringSyncRestriction_ = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(gWrapperMutex);
        resetSyncRequestedDuringSyncRestriction_ = false;
    }
    syncSerialQueue_->sync([&] { _queue_resetSync(); });
}

// Blocks until the request is handled, so it must not be called from syncSerialQueue_; code
// already there uses the _queue_ methods.
void QELDTandemlinkWrapper::requestDeltaSync() {
    syncSerialQueue_->sync([&] { _queue_deltaSync(); });
}

void QELDTandemlinkWrapper::_queue_resetSync() {
    // The flag stays set from the request until a reset session ends, the service reports an error
    // or the pairing switches. Requests in between are covered by the one under way.
    if (resetSyncRequested_) {
        KQLogDefault(logSync(), "reset sync ongoing, incoming request ignored");
        return;
    }
    // The block takes the service itself because it may run much later, after a backoff.
    auto service = syncService_;
    _queue_requestSyncWithBlock(RequestKind::Reset, [service] {
        KQLogDefault(logSync(), "reset sync successfully requested");
        service->setNeedsResetSync();
    });
}

void QELDTandemlinkWrapper::_queue_deltaSync() {
    auto service = syncService_;
    _queue_requestSyncWithBlock(RequestKind::Delta, [service] {
        KQLogDefault(logSync(), "delta sync successfully requested");
        service->setHasChangesAvailable();
    });
}

// Runs the block at once while fewer than two failures stand in a row, otherwise once after the
// backoff period. Must run on syncSerialQueue_. Example: after two failures a delta request starts
// a 60 second wait; a reset request 10 seconds in is only flagged. At 60 seconds the delta goes
// out, and when its session succeeds, syncSessionDidEndWithError clears the count and requests the
// reset without delay.
void QELDTandemlinkWrapper::_queue_requestSyncWithBlock(RequestKind kind, std::function<void()> block) {
    if (syncFailureCount_ < 2) {
        if (kind == RequestKind::Reset) resetSyncRequested_ = true;
        block();
        return;
    }
    // One timer at a time. A request of the other kind than the waiting one is flagged for later;
    // one of the same kind is dropped because the waiting one will serve it. A set
    // resetSyncRequested_ tells that the waiting one is a reset.
    if (syncBackoffOngoing_) {
        if (kind == RequestKind::Reset) {
            if (!resetSyncRequested_) {
                resetSyncRequiredAfterBackoff_ = true;
                KQLogDefault(logSync(), "delta sync under backoff, reset sync delayed");
            }
        } else if (resetSyncRequested_) {
            deltaSyncRequiredAfterBackoff_ = true;
            KQLogDefault(logSync(), "reset sync under backoff, delta sync delayed");
        } else {
            KQLogDefault(logSync(), "delta sync already under backoff, no delta sync requested");
        }
        return;
    }
    // Set before the wait rather than when the block runs, so that further requests can see which
    // kind is waiting.
    if (kind == RequestKind::Reset) resetSyncRequested_ = true;
    syncBackoffOngoing_ = true;
    double period = _getSyncBackoffPeriod();
    KQLogDefault(logSync(), "backing off for %tu seconds before attempting sync", static_cast<size_t>(period));
    auto me = self();
    // Holding me keeps the wrapper alive until the timer fires. The work runs on the same serial
    // queue, so no request can slip in between the block and the clearing of the flag.
    syncSerialQueue_->after(period, [me, block = std::move(block)] {
        block();
        me->syncBackoffOngoing_ = false;
    });
}

// ---- paired sync ----------------------------------------------------------------------------

void QELDTandemlinkWrapper::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                            const std::shared_ptr<XTYServiceSyncSession>& session) {
    bool reset = session->syncSessionType() == XTYSyncSessionType::Initial;
    KQLogDefault(logSync(), "starting paired sync %s session", reset ? "RESET" : "QWS");
    auto pairingID = session->options() ? session->options()->pairingIdentifier() : std::nullopt;
    auto device = pairingID ? VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(*pairingID)
                            : QELDActivePairedDevice();
    if (!device || !device->supportsCapability(QELDFaceSyncCapability)) {
        // With no request made, no sync session would end and complete the paired session, so it
        // has to be completed here.
        session->syncDidComplete();  // no face sync with this watch
        return;
    }
    if (reset) {
        requestResetSync();
        return;
    }
    bool forced;
    {
        std::lock_guard<std::mutex> lock(gWrapperMutex);
        forced = resetSyncRequestedDuringSyncRestriction_;
    }
    if (forced) {
        KQLogDefault(logSync(), "_resetSyncRequestedDuringSyncRestriction is YES, force to request reset sync.");
        requestResetSync();
    } else {
        requestDeltaSync();
    }
}

void QELDTandemlinkWrapper::syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>&) {
    bool nowRestricted = restricted();
    KQLogDefault(logSync(), "paired sync restriction %s", nowRestricted ? "in place" : "lifted");
    bool resumeNow;
    {
        std::lock_guard<std::mutex> lock(gWrapperMutex);
        // Copied out under the lock and acted on after it, since resume locks the same mutex. The
        // flag itself is cleared by resume.
        resumeNow = resumeWhenSyncRestrictionLifted_ && !nowRestricted;
    }
    if (resumeNow) resume();
}

void QELDTandemlinkWrapper::_reportProgressForMessageInSession(const std::shared_ptr<QELDSyncMessage>& message,
                                                               const ZWSessionRef& session) {
    auto active = syncCoordinator_->activeSyncSession();
    // Progress goes to the coordinator for a reset sync or during a Reunion session. A delta sync
    // during an Initial session stays silent, as does any sync with no active paired session.
    bool report = session->isResetSync() || (active && active->syncSessionType() == XTYSyncSessionType::Reunion);
    if (!report || !active) return;
    double progress = message ? message->progress() : 0.0;
    KQLogDefault(logSync(), "sync progress: %f", progress);
    active->reportProgress(progress);
}

// ---- sessions ------------------------------------------------------------------------------------

bool QELDTandemlinkWrapper::serviceStartSessionError(const ZWServiceRef&, const ZWSessionRef& session,
                                                     KQErrorRef* error) {
    KQLogDefault(logSync(), "%s", "service:startSession:error:");
    auto device = QELDActivePairedDevice();
    {
        std::lock_guard<std::mutex> lock(gWrapperMutex);
        // Stored even when null, so an earlier device cannot linger after a refused start.
        pairedDevice_ = device;
    }
    if (!device) {
        if (error) *error = KQError::errorWithDomain(QELDSyncErrorDomain, QELDSyncErrorNoActivePairedDevice);
        return false;
    }
    auto me = self();
    session->setDelegate(std::static_pointer_cast<ZWSessionDelegate>(me));
    session->setSerializer(std::static_pointer_cast<ZWChangeSerializer>(me));
    session->setTargetQueue(syncServiceQueue_);
    KQDictionary metadata = session->sessionMetadata();
    // Adds one entry to the metadata the session already has, under a key that depends on this
    // side's direction.
    metadata.set(session->isSending() ? "senderSyncVersion" : "receiverSyncVersion", 1);
    session->setSessionMetadata(metadata);
    // Cleared before the delegate is told of the start, so a message left from an earlier session
    // is not sent in this one and the totals begin at zero.
    refusedMessage_.reset();
    sentChangeCount_ = 0;
    sentChangeByteCount_ = 0;
    if (auto d = delegate()) {
        if (session->isSending()) {
            d->outgoingSyncSessionDidStart(session->isResetSync());
        } else {
            d->incomingSyncSessionDidStart(session->isResetSync());
        }
    }
    return true;
}

// Offers one message per call and answers More as long as there was one, even if it was refused;
// Done comes only when the delegate has nothing left.
int32_t QELDTandemlinkWrapper::syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock& enqueue,
                                                              KQErrorRef*) {
    // A message the session's window refused last time goes first; it must not be lost.
    auto message = std::move(refusedMessage_);
    refusedMessage_.reset();
    if (!message) {
        if (auto d = delegate()) message = d->outgoingSyncSessionGetNextMessage();
    }
    int32_t result;
    if (message) {
        if (enqueue(message)) {
            // Only accepted messages count. The size is found by archiving the message again, so a
            // refused and later accepted message is counted once.
            ++sentChangeCount_;
            sentChangeByteCount_ += dataFromChange(message).size();
        } else {
            KQLogError(logSync(), "UNEXPECTED SYNC OUTCOME: the session did not take %@; offering it again",
                         message->description());
            refusedMessage_ = message;
        }
        result = ZWEnqueueChangesResultMore;
    } else {
        if (session->isSending()) {
            // Tells the coordinator that sending is finished; the paired session itself is
            // completed later, in syncSessionDidEndWithError.
            if (auto active = syncCoordinator_->activeSyncSession()) active->syncDidCompleteSending();
        }
        result = ZWEnqueueChangesResultDone;
    }
    _reportProgressForMessageInSession(message, session);
    KQLogDefault(logSync(), "sessionStateResult: %ld, messageToSend: %@", static_cast<long>(result),
                 message ? message->description() : std::string("(null)"));
    return result;
}

// Applies changes in order and stops at the first that cannot be read or is refused; those before
// it stay applied. The completion is called once after the loop, with true for an empty batch and
// without an error object on failure.
void QELDTandemlinkWrapper::syncSessionApplyChangesCompletion(const ZWSessionRef& session,
                                                              const std::vector<ZWChangeRef>& changes,
                                                              ZWCompletion completion) {
    KQLogDefault(logSync(), "%s", "syncSession:applyChanges:completion:");
    bool success = true;
    auto serializer = session->serializer();
    for (const auto& change : changes) {
        // Each change is archived and read back, so the delegate gets a message restored from its
        // keyed archive. The serializer is the one set at session start, normally this wrapper.
        KQData bytes = serializer ? serializer->dataFromChange(change) : KQData{};
        KQErrorRef error;
        auto message = KQKeyedUnarchiver::unarchivedObjectOfClass(QELDSyncMessage::kqClass(), bytes, &error)
                           .objectAs<QELDSyncMessage>();
        if (!message) {
            KQLogError(logSync(), "failed to unarchive sync message: %@", errorText(error));
            success = false;
            break;
        }
        auto d = delegate();
        bool applied = d && d->incomingSyncSessionApplyMessage(message);
        KQLogDefault(logSync(), "apply sync mesage: %@, success=%@", message->description(), applied ? "YES" : "NO");
        // Submitted before the result is checked, so refused messages are reported as well.
        QELSubmitSyncMessage(message->description());
        if (!applied) {
            success = false;
            break;
        }
        _reportProgressForMessageInSession(message, session);
    }
    completion(success, nullptr);
}

// Without a delegate the answer is false, as nothing was reset.
bool QELDTandemlinkWrapper::syncSessionResetDataStoreWithError(const ZWSessionRef&, KQErrorRef* error) {
    auto d = delegate();
    return d && d->incomingSyncSessionResetDataStoreWithError(error);
}

// Closes a session in a fixed order: the paired session, the delegate, the paired device, the
// request state, the metrics. The delegate comes before the device is cleared, so pairedDevice
// still answers during its callback.
void QELDTandemlinkWrapper::syncSessionDidEndWithError(const ZWSessionRef& session, const KQErrorRef& error) {
    auto active = syncCoordinator_->activeSyncSession();
    // The kinds must agree, so a delta sync that ends while an Initial session is active does not
    // complete that session early.
    bool matches = active && ((active->syncSessionType() == XTYSyncSessionType::Initial && session->isResetSync()) ||
                              (active->syncSessionType() == XTYSyncSessionType::Reunion && !session->isResetSync()));
    if (matches) {
        KQLogDefault(logSync(), "paired sync session ended");
        if (error) {
            active->syncDidFailWithError(error);
        } else {
            active->syncDidComplete();
        }
    }
    if (error) KQLogError(logSync(), "sync session ended with error: %@", errorText(error));
    if (auto d = delegate()) {
        if (session->isSending()) {
            d->outgoingSyncSessionDidEndWithError(!error, error);
        } else {
            d->incomingSyncSessionDidEndWithError(!error, error);
        }
    }
    {
        std::lock_guard<std::mutex> lock(gWrapperMutex);
        pairedDevice_.reset();
    }
    syncSerialQueue_->sync([&] {
        if (error) {
            ++syncFailureCount_;
        } else {
            syncFailureCount_ = 0;
        }
        // Cleared on failure too; otherwise later reset requests would be ignored as already under
        // way.
        if (session->isResetSync()) resetSyncRequested_ = false;
        // After a failure the deferred flags stay set and wait for a session that succeeds.
        if (error) return;
        // The failure count is already zero here, so the released request goes out without
        // backoff. At most one is released per session, the delta first. The _queue_ methods are
        // called directly because this block is already on their queue.
        if (deltaSyncRequiredAfterBackoff_) {
            deltaSyncRequiredAfterBackoff_ = false;
            _queue_deltaSync();
        } else if (resetSyncRequiredAfterBackoff_) {
            resetSyncRequiredAfterBackoff_ = false;
            _queue_resetSync();
        }
    });
    if (session->isSending()) {
        QELSyncSessionMetrics metrics;
        metrics.isResetSync = session->isResetSync();
        metrics.sentChangeCount = sentChangeCount_;
        metrics.sentChangeByteCount = sentChangeByteCount_;
        metrics.succeeded = !error;
        QELSubmitSyncSession(metrics);
    }
    refusedMessage_.reset();
}

// ---- service events ----------------------------------------------------------------------------------

void QELDTandemlinkWrapper::serviceEncounteredErrorContext(const ZWServiceRef&, const KQErrorRef& error) {
    KQLogError(logSync(), "sync service encountered an error: %@", errorText(error));
    syncSerialQueue_->sync([&] {
        if (!resetSyncRequested_) return;
        KQLogDefault(logSync(), "requesting new reset sync after previous failure");
        ++syncFailureCount_;
        resetSyncRequested_ = false;
        _queue_resetSync();
    });
}

void QELDTandemlinkWrapper::serviceDidSwitchFromPairingIDToPairingID(const ZWServiceRef&,
                                                                     const std::optional<KQUUID>& from,
                                                                     const std::optional<KQUUID>& to) {
    KQLogDefault(logSync(), "didSwitchFromPairingID:%@ toPairingID:%@", from ? from->UUIDString() : std::string("(null)"),
                 to ? to->UUIDString() : std::string("(null)"));
    // A reset outstanding for the previous pairing must not block one for the new pairing. The
    // failure count is left as it is.
    syncSerialQueue_->sync([&] {
        if (!resetSyncRequested_) return;
        KQLogDefault(logSync(), "Pairing ID did switched. Reset _resetSyncRequested to NO.");
        resetSyncRequested_ = false;
    });
    resume();
}

// Decodes a message sent outside the sync sessions and hands it on by type. A message type not
// handled here is still answered with true; false means undecodable data or a refused validation.
void QELDTandemlinkWrapper::serviceIncomingDataCompletion(const ZWServiceRef&, const KQData& data,
                                                          const std::function<void(bool, KQErrorRef)>& completion) {
    std::string reason;
    auto message = QELOutOfBandMessage::fromArchivedData(data, &reason);
    if (!message) {
        KQLogError(logSync(), "error decoding message (%@): %@", std::to_string(data.size()) + " bytes", reason);
        if (completion) completion(false, nullptr);
        return;
    }
    KQLogDefault(logSync(), "incoming out of band data -- messageType: %lu, message: %@",
                 static_cast<unsigned long>(message->type), message->message);
    switch (message->type) {
    case QELOutOfBandMessageTypeUpNextLogData: QELUpNextFileSnagbookWithData(message->message); break;
    case QELOutOfBandMessageTypePhotosMemoryViewed: QELPhotosConfirmMemoryWasViewed(message->message); break;
    case QELOutOfBandMessageTypeLibraryValidation: {
        bool requested = false;
        // The flag belongs to syncSerialQueue_, so it is fetched there. While a reset is
        // outstanding or the restriction holds, the library is still about to change, and
        // comparing it now would say little.
        syncSerialQueue_->sync([&] { requested = resetSyncRequested_; });
        if (restricted() || requested) {
            KQLogDefault(logSync(), "library validation rejected -- paired sync ongoing");
            if (completion) {
                completion(false, KQError::errorWithDomain(QELDSyncErrorDomain, QELDSyncErrorValidationRefused));
            }
            return;
        }
        if (auto d = delegate()) d->incomingLibraryValidationMessage(message->message);
        break;
    }
    default: break;
    }
    if (completion) completion(true, nullptr);
}

void QELDTandemlinkWrapper::sendOutOfBandMessageOfType(const std::string& message, int64_t type) {
    auto archived = QELOutOfBandMessage{type, message}.archivedData();
    // Captures copies, since the send completion may run after this method has returned. It also
    // serves the case where archiving fails and nothing is sent.
    auto failed = [message, type](const KQErrorRef& error) {
        KQLogError(logSync(), "error sending out of band message [%ld, %@], error: %@", static_cast<long>(type), message,
                   error);
    };
    if (!archived) return failed(nullptr);
    syncService_->sendDataOptionsCompletion(*archived, {}, [message, type, failed](bool sent, KQErrorRef error) {
        if (!sent) return failed(error);
        switch (type) {
        case QELOutOfBandMessageTypeLibraryValidation:
            KQLogDefault(logSync(), "sent library validation hash to companion: %@", message);
            break;
        case QELOutOfBandMessageTypePhotosMemoryViewed:
            KQLogDefault(logSync(), "sent memory viewed with collection identifier to companion: %@", message);
            break;
        case QELOutOfBandMessageTypeUpNextLogData:
            KQLogDefault(logSync(), "sent up next log collection message to companion: %@", message);
            break;
        default: break;
        }
    });
}

// ---- serializer ------------------------------------------------------------------------------------------

KQData QELDTandemlinkWrapper::dataFromChange(const ZWChangeRef& change) {
    auto message = std::dynamic_pointer_cast<QELDSyncMessage>(change);
    if (!message) return {};
    return KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(message), true).value_or(KQData{});
}

// The type argument is ignored because the archive carries the message type itself. Unreadable
// data gives null after logging its size and the error.
ZWChangeRef QELDTandemlinkWrapper::changeFromDataOfType(const KQData& data, int32_t) {
    KQErrorRef error;
    auto message = KQKeyedUnarchiver::unarchivedObjectOfClass(QELDSyncMessage::kqClass(), data, &error)
                       .objectAs<QELDSyncMessage>();
    if (!message) {
        KQLogError(logSync(), "error decoding sync message (%@): %@", std::to_string(data.size()) + " bytes",
                   errorText(error));
    }
    return message;
}
