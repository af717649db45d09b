/*
 * Decides when the phone syncs its calendar, sets up each session and settles its result. Requests
 * merely mark the service as needing a reset or having changes; when it opens a session, the start
 * callback picks the change supplier, timeout and progress reporter. The end callback either runs
 * the supplier's completion and clears the retry state, or discards the completion and arranges a
 * retry. The fault count and the must-be-reset mark, kept in the tiny store, decide whether a
 * delta may still run. start() creates the service; full and reunion requests made earlier are
 * remembered until then.
 */
#include "calendar-sync/ZAVSyncBundle/ZAVSyncController.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarID.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatTracker.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/ZAVCalendarNotifications.h"
#include "calendar-sync/ZAVSyncBundle/ZAVProgressLiar.h"
#include "calendar-sync/ZAVSyncBundle/ZAVProtobufSerializer.h"
#include "calendar-sync/ZAVSyncBundle/ZAVRPCEndpoint.h"
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "platform/core/KQDate.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/companionsync/ZWDefines.h"
#include "platform/launch/KQActivityScheduler.h"
#include "platform/prefs/KQPreferences.h"
#include "sync-support/JYWCrashSynthesizer.h"
#include "sync-support/JYWLog.h"
#include "sync-support/JYWPerf.h"

KQ_REGISTER_CLASS(ZAVSyncController)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }
// The handle is made on first use and kept; the language runs a local static's initialisation
// once, even if two threads arrive together.
const KQLogHandle& timeoutLog()
{
    static const KQLogHandle handle = KQLogCreate("com.orvane.datebooksync", "sessionTimeout");
    return handle;
}
const KQLogHandle& perfLog()
{
    static const KQLogHandle handle = KQLogCreate("com.orvane.datebooksync", "sessionPerf");
    return handle;
}

KQValue errorText(const KQErrorRef& error) { return error ? KQValue(error) : KQValue(); }

// A value that is absent or is not a number gives the fallback.
double numberPreference(const char* key, double fallback)
{
    KQValue value = KQPreferences::sharedInstance()->valueForKey(ZAVDatebookSyncPreferencesDomain, key);
    return value.isNumber() ? value.doubleValue() : fallback;
}

bool boolPreference(const char* key)
{
    return KQPreferences::sharedInstance()->boolForKey(ZAVDatebookSyncPreferencesDomain, key);
}

// A 32-bit random number divided by 2^32.
double unitRandom()
{
    // The generator is shared and std::mt19937 has no locking of its own, so the mutex covers each
    // draw. The result lies in [0, 1): a draw of 0 gives 0.0 and the largest draw, 4294967295,
    // stays just below 1.0.
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    return static_cast<double>(static_cast<uint32_t>(generator())) / 4294967296.0;
}

const char* direction(const ZWSessionRef& session) { return session->isSending() ? "sending" : "receiving"; }
const char* kind(const ZWSessionRef& session) { return session->isResetSync() ? "reset" : "delta"; }

}  // namespace

std::shared_ptr<ZAVSyncController> ZAVSyncController::initWithEnvironment(const std::shared_ptr<ZAVEnvironment>& environment)
{
    std::shared_ptr<ZAVSyncController> self(new ZAVSyncController());
    self->environment_ = environment;
    self->queue_ = KQQueue::serial("ZAVSyncController");
    self->eventStore_ = ZAVEventStore::initWithEnvironment(environment);
    // Makes a timeout tracker for one kind of sync, under a name of its own, so that slow resets
    // do not stretch the timeout of deltas. The limits are applied after load().
    auto tracker = [&](const char* name, double mean, double stddev) {
        auto made = ZAVStatTracker::initWithEnvironmentNameDefaultMeanDefaultStddev(environment, name, mean, stddev);
        made->load();
        self->_setClipping(*made);
        return made;
    };
    self->resetTimeoutTracker_ = tracker("resetSync", 600, 20);
    self->deltaTimeoutTracker_ = tracker("deltaSync", 300, 20);
    self->nightlyTimeoutTracker_ = tracker("nightlySync", 300, 20);
    self->observer_ = self->eventStore_->changeObserver();
    // Set before the observer gets its delegate, since a nightly request coming in through that
    // delegate turns the flag on and must not be overwritten.
    self->isNightlySync_ = false;
    self->observer_->setDelegate(self);
    self->_registerForNotifications();
    // The endpoint accepts messages as soon as it is made, so the watch's direct requests are
    // served even before start() is called.
    self->rpcEndpoint_ = ZAVRPCEndpoint::initWithStore(self->eventStore_);
    self->statusReporter_ = ZAVStatusReporter::initWithEnvironment(environment);
    return self;
}

ZAVSyncController::~ZAVSyncController() { _unregisterForNotifications(); }

// Returns null until start() has created the service. The caller gets a reference of its own, so
// the service stays alive after the lock is released.
ZWServiceRef ZAVSyncController::syncService() const
{
    std::lock_guard lock(serviceMutex_);
    return syncService_;
}

// Bounds the timeouts a tracker may propose: at least 120 and at most 14400 seconds unless the
// preferences say otherwise.
void ZAVSyncController::_setClipping(ZAVStatTracker& tracker)
{
    tracker.setMinTimeout(numberPreference("minSessionTimeout", 120));
    tracker.setMaxTimeout(numberPreference("maxSessionTimeout", 14400));
}

// The scheduled retry activity and the change observer's reset request both post this
// notification, so both end in _retrySync(). The observer is held weakly and does not keep the
// controller alive.
void ZAVSyncController::_registerForNotifications()
{
    std::weak_ptr<ZAVSyncController> weak = selfRef();
    retryObservation_ = KQNotificationCenter::defaultCenter().addObserver<ZAVSyncController>(
        weak, ZAVRetrySyncNotification, nullptr, nullptr,
        [](ZAVSyncController& controller, const KQNotification&) { controller._retrySync(); });
}

void ZAVSyncController::_unregisterForNotifications()
{
    KQNotificationCenter::defaultCenter().removeObserver(retryObservation_);
    retryObservation_.reset();
}

// MARK: - Starting

void ZAVSyncController::start()
{
    // Later calls do nothing. Delegate and queue are set before resume(), so that callbacks have
    // somewhere to go from the first one on.
    std::call_once(startOnce_, [this] {
        KQLogDefault(phoneLog(), "Starting ZAVSyncController");
        auto made = ZWService::initWithServicePriorityAsMasterStoreOptions(
            ZAVSyncServiceName, 0, true, KQDictionary{{ZWServiceOptionDiskBufferProtectionClass, int64_t{3}}});
        made->setCustomDeviceLinkSendOptions(KQDictionary{{QLXSendMessageOptionAllowCloudDeliveryKey, true}});
        made->setEngineType(2);
        // Weak, because the controller owns the service and a strong reference back would keep
        // both alive for good.
        made->setDelegateQueue(std::weak_ptr<ZWServiceDelegate>(selfRef()), queue_);
        {
            // Published before resume(), so that a callback arriving right after it already finds
            // the service through syncService().
            std::lock_guard lock(serviceMutex_);
            syncService_ = made;
        }
        KQErrorRef error;
        // A failure here is not final: the service is kept, and serviceDidPairDevice() resumes it
        // again.
        if (!made->resume(&error))
            KQLogDefault(phoneLog(), "Failed to resume ZWService: %{public}@", errorText(error));
        // Paired sync's requests that came before the service existed.
        if (pendingFullSync_.exchange(false))
            setNeedsFullSync();
        // exchange() clears the mark while reading it, so the request is passed on once. It goes
        // through the normal path again and may therefore become a full sync if too many faults
        // have built up.
        if (pendingReunionSync_.exchange(false))
            setNeedsReunionSync();
    });
}

void ZAVSyncController::serviceDidPairDevice(const ZWServiceRef&)
{
    auto self = selfRef();
    // Runs as a task of its own on the delegate queue instead of inside the service's callback;
    // the captured reference keeps the controller alive until then.
    queue_->async([self] {
        KQErrorRef error;
        auto service = self->syncService();
        if (service && !service->resume(&error))
            KQLogDefault(phoneLog(), "Resuming ZWService on device-paired returned (possibly benign) error: %{public}@",
                         errorText(error));
    });
}

// Starts nothing by itself: it marks the service, or remembers the wish if start() has not yet
// created one.
void ZAVSyncController::setNeedsFullSync()
{
    KQLogDefault(phoneLog(), "Enqueueing a full sync");
    if (auto service = syncService())
        service->setNeedsResetSync();
    else
        pendingFullSync_ = true;
}

void ZAVSyncController::setNeedsReunionSync()
{
    if (!syncService()) {
        pendingReunionSync_ = true;
        return;
    }
    // With a limit of 3, two recorded faults still give a delta and the third turns the request
    // into a full sync.
    if (faultCount() < maxDeltaRetries()) {
        KQLogDefault(phoneLog(), "Enqueueing a delta reunion sync");
        KQNotificationCenter::defaultCenter().postNotificationName(ZAVDatabaseChangedExternallyNotification, this);
    } else {
        KQLogDefault(phoneLog(), "Reunion sync with faults- Forcing full sync");
        setNeedsFullSync();
    }
}

void ZAVSyncController::removeAllItems()
{
    KQLogDefault(phoneLog(), "Remove all items");
    eventStore_->removeAllItems();
}

// MARK: - Change observer requests

void ZAVSyncController::changeObserverDidObserveChanges(ZAVChangeObserver&)
{
    if (auto service = syncService())
        service->setHasChangesAvailable();
}

void ZAVSyncController::changeObserverDidObserveNightlySync(ZAVChangeObserver&)
{
    // While faults are recorded the retry machinery is in charge, and a nightly run is left out
    // instead of competing with it.
    if (faultCount() != 0) {
        KQLogDefault(phoneLog(), "Nightly sync requested but we have faults. Ignoring request.");
        return;
    }
    // Set before the service is told of changes, because the session start reads this flag to
    // choose the nightly fetch.
    isNightlySync_ = true;
    if (auto service = syncService())
        service->setHasChangesAvailable();
}

void ZAVSyncController::changeObserverDidObserveResetSync(ZAVChangeObserver&)
{
    // The mark is stored before the notification is posted. _retrySync() reads it, and without it
    // would find no reason for a reset when the fault count is 0.
    setRetryMustBeReset(1);
    KQLogDefault(phoneLog(), "Change log truncation is making us request a reset");
    KQNotificationCenter::defaultCenter().postNotificationName(ZAVRetrySyncNotification, this);
}

void ZAVSyncController::changeObserverDidObserveMigration(ZAVChangeObserver&) {}

// MARK: - Sessions

std::shared_ptr<XTYServiceSyncSession> ZAVSyncController::twinSyncSession()
{
    auto environment = environment_.lock();
    auto coordinator = environment ? environment->syncCoordinator() : nullptr;
    return coordinator ? coordinator->session() : nullptr;
}

// Ends a start attempt that will not become a session: the session object is dropped, and the
// coordinator's session, if there is one, is told that the sync is complete since no end callback
// will do so.
void ZAVSyncController::declineSession()
{
    syncSession_.reset();
    KQLogDefault(phoneLog(), "No session created so declaring completion to XTYSync");
    if (auto session = twinSyncSession())
        session->syncDidComplete();
}

// Prepares a session and returns true, or returns false if a delta is not allowed, is empty or has
// to become a reset, or if no supplier could be had. Each refusal clears syncSession_ first, so
// the next start does not find a session seemingly in progress.
bool ZAVSyncController::serviceStartSessionError(const ZWServiceRef&, const ZWSessionRef& session, KQErrorRef*)
{
    KQLogDefault(phoneLog(), "%{public}s %{public}@ #%{public}@ #%{public}@", "-[ZAVSyncController service:startSession:error:]",
                 session->identifier(), direction(session), kind(session));
    if (syncSession_)
        JYWCrashSynthesizer::writeCrashReport("Session already in progress.");
    // The controller holds the session object, so the way back is weak to avoid a cycle.
    auto delegate = ZAVSyncSession::initWithController(std::weak_ptr<ZAVSyncControlling>(selfRef()));
    delegate->environment = environment_.lock();
    delegate->perfomanceTracker = JYWPerf::init();
    syncSession_ = delegate;

    // A receiving session needs no supplier, timeout statistics or progress reporter, just
    // metadata and the common settings at the end.
    if (!session->isSending()) {
        session->setSessionMetadata(KQDictionary{{"encoding", "ICS"}});
    } else {
        std::shared_ptr<ZAVResultsPipe> supplier;
        std::shared_ptr<ZAVStatTracker> tracker;
        // The order sets the priority: a reset sends everything even if a nightly run was asked
        // for, and a nightly run goes ahead of a delta. Only the delta has to pass
        // _clearToDeltaSync().
        if (session->isResetSync()) {
            supplier = observer_->fetchEverything();
            tracker = resetTimeoutTracker_;
        } else if (isNightlySync_) {
            supplier = observer_->fetchNightly();
            tracker = nightlyTimeoutTracker_;
        } else if (!_clearToDeltaSync()) {
            // The literal zeros are the two values already known on this branch: the session is no
            // reset and a delta is not allowed.
            KQLogDefault(phoneLog(), "Sync request ignored: isReset: %d isNightly: %d clearToDelta: %d", 0,
                         isNightlySync_ ? 1 : 0, 0);
            declineSession();
            return false;
        } else {
            auto changes = observer_->fetchChanges();
            // A truncated history no longer holds every change, so a delta built from it would
            // leave gaps. A full sync is requested instead.
            if (changes && changes->isTruncated()) {
                KQLogError(phoneLog(), "Delta sync fired but it really wants to be a reset sync.");
                setNeedsFullSync();
                // The coordinator is not told of completion here, unlike in declineSession(),
                // because the full sync just requested is still to come.
                syncSession_.reset();
                return false;
            }
            tracker = deltaTimeoutTracker_;
            if (!changes || changes->isEffectivelyEmpty()) {
                KQLogDefault(phoneLog(), "Change set was empty, not starting a sync session.");
                // An empty change set is still finished properly. No session will end on its
                // behalf, so its completion has to be run here.
                if (changes && changes->completion())
                    changes->completion()();
                declineSession();
                return false;
            }
            supplier = changes;
        }
        if (!supplier) {  // the store went away under us
            declineSession();
            return false;
        }
        // The controller keeps the completion and the supplier's copy is cleared, leaving one
        // place that can run it: the successful end of the session. A failed session discards it.
        completion_ = std::move(supplier->completion());
        supplier->setCompletion({});
        delegate->changeSupplier = supplier;
        delegate->statsTracker = tracker;
        // The starting point for the elapsed time that a successful end feeds to the tracker.
        delegate->start = KQDate::now().timeIntervalSinceReferenceDate();

        double next = tracker->nextTimeout();
        KQLogDefault(timeoutLog(), "Before timeout stats: x=%.02f sigma=%f", tracker->mean(), tracker->stddev());
        double timeout;
        if (boolPreference("internal_enableLongTimeouts")) {
            KQLogDefault(phoneLog(), "Comically long session timeouts enabled!");
            timeout = ZAVLongSessionTimeout;
        } else {
            // The tracker's proposal is limited once more, so a large maxSessionTimeout preference
            // cannot exceed this constant. The long-timeout preference above goes past both
            // limits.
            timeout = std::min(next, ZAVMaximumSessionTimeout);
        }
        session->setFullSessionTimeout(timeout);
        KQLogDefault(phoneLog(), "Session timeout: %.02f", timeout);

        // The coordinator session a pre-empted reporter was made for may have
        // ended meanwhile (an unpair, a reset, a new begin): the current one
        // then gets a reporter of its own.
        auto current = twinSyncSession();
        if (preemptedSessionProgressLiar_ && preemptedSessionProgressLiar_->session() != current) {
            // Closed without notifying, because the coordinator session it reported to is no
            // longer the current one.
            preemptedSessionProgressLiar_->doneForRealNotifyingTwinSync(false);
            preemptedSessionProgressLiar_.reset();
        }
        if (preemptedSessionProgressLiar_) {
            // The reporter paused at the collision carries on from where it was and keeps its
            // earlier span; the new timeout is given only to a newly made one.
            delegate->progressLiar = std::move(preemptedSessionProgressLiar_);
            delegate->progressLiar->resume();
        } else {
            delegate->progressLiar = ZAVProgressLiar::initWithSpanSession(timeout, std::move(current));
            delegate->progressLiar->start();
        }
        // Giving one message as long as the whole session means that a single slow message cannot
        // end the session early.
        session->setPerMessageTimeout(session->fullSessionTimeout());
        session->setSessionMetadata(KQDictionary{{"encoding", KQArray{"ICS"}}});
        // Cleared for each sending session, so that it does not work with cached calendars from an
        // earlier one.
        ZAVCalendarID::resetLocalCalendarCache();
    }
    session->setDelegate(delegate);
    session->setSerializer(std::make_shared<ZAVProtobufSerializer>());
    // A session is neither resumed nor undone midway; after a failure, the retry code asks for a
    // new one.
    session->setCanRestart(false);
    session->setCanRollback(false);
    KQTracePoint(ZAVSessionStartTrace);
    return true;
}

// Accepts the service's preference as it stands. If the session set aside was sending, its kind of
// sync is requested again and its progress reporter is kept for the next sending session.
ZWSessionRef ZAVSyncController::serviceWillPreferSessionOverSession(const ZWServiceRef&, const ZWSessionRef& preferred,
                                                                    const ZWSessionRef& other)
{
    if (other && other->isSending()) {
        _retrySession(other);
        // Taken, not shared: the set-aside session's end must not finish it.
        if (auto delegate = std::dynamic_pointer_cast<ZAVSyncSession>(other->delegate()))
            if (delegate->progressLiar) {
                // Paused until the next sending session either takes it over or finds that it
                // belongs to an older coordinator session.
                preemptedSessionProgressLiar_ = std::move(delegate->progressLiar);
                preemptedSessionProgressLiar_->pause();
            }
    }
    return preferred;
}

// Settles a finished session. A receiving one is just logged and cleaned up; a sending one also
// updates the timeout statistics, the retry state and the stored completion.
void ZAVSyncController::serviceSessionEndedError(const ZWServiceRef& service, const ZWSessionRef& session,
                                                 const KQErrorRef& error)
{
    KQTracePoint(ZAVSessionEndTrace);
    if (!session) {
        KQLogError(phoneLog(), "Session is nil");
        return;
    }
    auto delegate = std::dynamic_pointer_cast<ZAVSyncSession>(session->delegate());
    auto current = service ? service->currentSession() : nullptr;
    // Only the service's current session is settled. If another one is running, its session object
    // must stay untouched; if none is, the leftover object is cleared. Neither case touches the
    // completion or the fault count.
    if (current != session) {
        if (current) {
            KQLogError(phoneLog(),
                       "Current session [%{public}@] != ending session [%{public}@]. Error: %{public}@ Dropping notificaiton on floor.",
                       current->identifier(), session->identifier(), errorText(error));
        } else {
            KQLogDefault(phoneLog(), "service.currentSession is nil, clearing user session.");
            syncSession_.reset();
        }
        return;
    }
    KQLogDefault(phoneLog(), "%{public}s %{public}@ #%{public}@ #%{public}@", "-[ZAVSyncController service:sessionEnded:error:]",
                 session->identifier(), direction(session), kind(session));
    auto environment = environment_.lock();
    // The difference between a reading taken now and the one taken at the start; stays 0 if either
    // is missing.
    double cpuMs = 0;
    if (delegate && delegate->perfomanceTracker)
        if (auto now = JYWPerf::init())
            cpuMs = now->nowMinusPrevious(*delegate->perfomanceTracker)->cpuTimeMs();

    if (!session->isSending()) {
        KQLogDefault(perfLog(), "ReceivingSession: %{public}@ error: %{public}@ cpuTime: %.02fms", session->identifier(),
                     errorText(error), cpuMs);
        KQLogDefault(phoneLog(), "Recv complete with error: %{public}@", error ? errorText(error) : KQValue("None"));
    } else {
        // A session that lost a collision has had its reporter moved away by this time, so the
        // set-aside progress is not finished here.
        if (delegate && delegate->progressLiar)
            delegate->progressLiar->doneForRealNotifyingTwinSync(true);
        KQLogDefault(phoneLog(), "Send complete with error: %{public}@", errorText(error));
        KQLogDefault(perfLog(), "SendingSession: %{public}@ error: %{public}@ cpuTime: %.02fms", session->identifier(),
                     errorText(error), cpuMs);
        // Drawn only when the session really succeeded. A faked failure has no error object, so
        // its code is 0 below.
        const bool fake = !error && _shouldFakeFailure();
        auto tracker = delegate ? delegate->statsTracker : nullptr;
        if (!error && !fake) {
            // Emptied before it is called, so the completion cannot run a second time, even if it
            // leads back here.
            if (auto done = std::exchange(completion_, {}))
                done();
            // Has to be tested before the flag is cleared below. A reset that ran while the flag
            // was set has already sent everything and needs no delta after it.
            if (isNightlySync_ && !session->isResetSync()) {
                KQLogDefault(phoneLog(), "Following nightly sync with request for delta");
                if (auto running = syncService())
                    running->setHasChangesAvailable();
            }
            isNightlySync_ = false;
            clearRetryState();
            if (tracker) {
                const double elapsed = KQDate::now().timeIntervalSinceReferenceDate() - delegate->start;
                tracker->updateSuccess(elapsed);
                tracker->save();
                KQLogDefault(timeoutLog(), "Post success update sync timings: elapsed=%.02f x=%.02f sigma=%f", elapsed,
                             tracker->mean(), tracker->stddev());
            }
        } else {
            completion_ = {};  // not consumed: the same changes are offered again
            // Holds the one retry action chosen below. It is filled at most once, and the reset or
            // nightly case comes first, so a later case does not replace it.
            std::function<void()> retry;
            KQLogError(phoneLog(), "There was a sync error%{public}@.", fake ? " (FAKE)" : "");
            const int64_t code = error ? error->code() : 0;
            if (session->isResetSync() || isNightlySync_) {
                KQLogDefault(phoneLog(), "Failed session was a %{public}s so setting up retry to be a reset.",
                             session->isResetSync() ? "reset" : "nightly");
                // A failed nightly run is not repeated as such: the flag goes and the stored mark
                // turns the next attempt into a reset.
                isNightlySync_ = false;
                setRetryMustBeReset(1);
                if (code != ZWErrorCodeCancelled)
                    retry = [this] { bumpFaultsAndScheduleRetry(); };
            }
            if (error && delegate && delegate->changeSupplier) {
                KQLogDefault(phoneLog(), "Terminating results pipe.");
                // The error is put in place before the pipe is terminated, so the reason is there
                // when the pipe stops. The supplier is then released, as a retry fetches its
                // changes afresh.
                delegate->changeSupplier->setError(error);
                delegate->changeSupplier->terminate();
                delegate->changeSupplier.reset();
            }
            if (code == ZWErrorCodeCancelled) {
                KQLogDefault(phoneLog(), "UserCancelled error, retry should already be scheduled.");
            } else if (code == ZWErrorCodeLostCollision) {
                // A delta that lost a collision is requested again at once, without a fault or a
                // delay. For a reset or nightly session the action chosen above stands, which does
                // count a fault.
                if (!retry)
                    retry = [this, session] { _retrySession(session); };
                KQLogDefault(phoneLog(), "LostCollisionTest error, retry should already be scheduled.");
            } else {
                // These two errors count against the timeout statistics; other errors leave the
                // tracker as it was.
                if ((code == ZWErrorCodeTimedOut || code == ZWErrorCodeDeviceUnavailable) && tracker) {
                    tracker->updateFailure();
                    tracker->save();
                    KQLogDefault(timeoutLog(), "Post failure update sync timings: x=%.02f sigma=%f", tracker->mean(),
                                 tracker->stddev());
                }
                if (!retry)
                    retry = [this] { bumpFaultsAndScheduleRetry(); };
            }
            // Run after the pipe and the statistics are settled. The actions may capture a plain
            // this because they are called before this function returns.
            if (retry)
                retry();
            else
                KQLogError(phoneLog(), "Looks like I didn't schedule  retry. That's bad.");
        }
    }
    session->setDelegate(nullptr);
    if (delegate)
        delegate->changeSupplier.reset();
    // Lets the next session start pass its check for a session in progress.
    syncSession_.reset();
}

// Asks the service for the same kind of sync again, leaving the fault count alone and adding no
// delay.
void ZAVSyncController::_retrySession(const ZWSessionRef& session)
{
    auto service = syncService();
    if (!service || !session)
        return;
    if (session->isResetSync())
        service->setNeedsResetSync();
    else
        service->setHasChangesAvailable();
}

// MARK: - Incoming objects

void ZAVSyncController::createOrUpdateZWObjectStoreSession(const std::vector<ZWChangeRef>& objects,
                                                           const std::shared_ptr<KQCalendarStore>& store,
                                                           const ZWSessionRef& session)
{
    // Also protects front() below, which must not be called on an empty vector.
    if (objects.empty())
        return;
    auto first = std::dynamic_pointer_cast<KQObject>(objects.front());
    // The first object decides how the whole batch is treated. For a source or a calendar just
    // that object is applied, so such a batch must hold a single one; calendar items are collected
    // from the whole batch, and objects of another class among them are skipped.
    if (auto source = kq::as<ZAVSourceWrapper>(first)) {
        eventStore_->updateSourceStore(source, store);
    } else if (auto calendar = kq::as<ZAVCalendarWrapper>(first)) {
        eventStore_->updateCalendarStore(calendar, store);
    } else if (kq::as<ZAVICSWrapper>(first)) {
        std::vector<std::shared_ptr<ZAVICSWrapper>> items;
        for (const auto& object : objects)
            if (auto item = kq::as<ZAVICSWrapper>(std::dynamic_pointer_cast<KQObject>(object)))
                items.push_back(item);
        eventStore_->updateICSStoreSession(items, store, session);
    } else {
        KQLogError(phoneLog(), "object is not of recognized class: %{public}@", first ? KQValue(first->description()) : KQValue());
    }
}

void ZAVSyncController::deleteZWObjectStore(const ZWChangeRef& object, const std::shared_ptr<KQCalendarStore>& store)
{
    // Deletions from the watch are applied only while this preference is on; otherwise they are
    // logged and dropped.
    if (boolPreference("internal_enableWatchDeletes"))
        _deleteZWObjectStore(object, store);
    else
        KQLogDefault(phoneLog(), "Watch originated deletes are disabled, ignoring deleteZWObject.");
}

void ZAVSyncController::_deleteZWObjectStore(const ZWChangeRef& object, const std::shared_ptr<KQCalendarStore>& store)
{
    auto value = std::dynamic_pointer_cast<KQObject>(object);
    if (auto deletion = kq::as<ZAVDeletionWrapper>(value)) {
        KQLogDefault(phoneLog(), "Got a deletion wrapper from ZWStore: %{public}@", JYWObfuscate(KQValue(deletion->description())));
        eventStore_->deleteItemStore(deletion, store);
    } else {
        KQLogError(phoneLog(), "passed weird class: %{public}@", value ? KQValue(value->description()) : KQValue());
    }
}

// MARK: - Retry machinery

int64_t ZAVSyncController::maxDeltaRetries()
{
    KQValue value = KQPreferences::sharedInstance()->valueForKey(ZAVDatebookSyncPreferencesDomain, "maxDeltaRetries");
    // A preference that is not an integer gives the default. With 0 the fault count is never below
    // the limit, so deltas are refused and retries become resets.
    return value.isInteger() ? value.integerValue() : ZAVDefaultMaxDeltaRetries;
}

int64_t ZAVSyncController::faultCount()
{
    auto environment = environment_.lock();
    auto store = environment ? environment->tinyStore() : nullptr;
    // Without a store the count reads as 0, the same as no faults.
    return store ? store->getIntegerValueForKeyDefault(ZAVFaultCountKey, 0) : 0;
}

int64_t ZAVSyncController::retryMustBeReset()
{
    auto environment = environment_.lock();
    auto store = environment ? environment->tinyStore() : nullptr;
    return store ? store->getIntegerValueForKeyDefault(ZAVRetryMustBeResetKey, 0) : 0;
}

void ZAVSyncController::setRetryMustBeReset(int64_t value)
{
    auto environment = environment_.lock();
    if (auto store = environment ? environment->tinyStore() : nullptr)
        store->setIntegerValueForKey(value, ZAVRetryMustBeResetKey);
}

// Clears both values together, since either one alone is enough to hold back the next delta.
void ZAVSyncController::clearRetryState()
{
    auto environment = environment_.lock();
    if (auto store = environment ? environment->tinyStore() : nullptr) {
        store->setIntegerValueForKey(0, ZAVFaultCountKey);
        store->setIntegerValueForKey(0, ZAVRetryMustBeResetKey);
    }
}

// The raised count is stored first because scheduleRetry() reads it back to work out the delay. If
// there is no store the count stays 0 and nothing is scheduled.
void ZAVSyncController::bumpFaultsAndScheduleRetry()
{
    auto environment = environment_.lock();
    if (auto store = environment ? environment->tinyStore() : nullptr)
        store->setIntegerValueForKey(store->getIntegerValueForKeyDefault(ZAVFaultCountKey, 0) + 1, ZAVFaultCountKey);
    scheduleRetry();
}

// Both conditions have to hold. With a limit of 3, two faults and no mark allow a delta; a third
// fault or a set mark does not.
bool ZAVSyncController::_clearToDeltaSync()
{
    return retryMustBeReset() == 0 && faultCount() < maxDeltaRetries();
}

double ZAVSyncController::_nextDelay(int64_t faults)
{
    const double base = std::min(10.0 * std::pow(2.0, static_cast<double>(std::max<int64_t>(faults, 1) - 1)), 5400.0);
    return base * (0.8 + 0.4 * unitRandom());
}

void ZAVSyncController::scheduleRetry()
{
    const int64_t faults = faultCount();
    // Without a recorded fault there is nothing to retry, and the delay formula has no meaningful
    // input.
    if (faults <= 0)
        return;
    const double delay = _nextDelay(faults);
    KQLogDefault(phoneLog(), "Scheduling retry sync in %f seconds", delay);
    std::weak_ptr<ZAVSyncController> weak = selfRef();
    // The delay is cut to whole seconds, so 8.7 becomes 8. The block holds the controller weakly,
    // as it may run long after this call.
    KQActivityScheduler::registerActivity(
        ZAVRetryActivityIdentifier,
        KQDictionary{{KQActivityPriorityKey, KQActivityPriorityUtility},
                     {KQActivityAllowBatteryKey, true},
                     {KQActivityGracePeriodKey, int64_t{10}},
                     {KQActivityDelayKey, static_cast<int64_t>(delay)}},
        [weak](const KQActivityRef& activity) {
            // The block may be called for other states of the activity too; just the run state
            // triggers the retry.
            if (activity->state() != KQActivityState::Run)
                return;
            if (auto controller = weak.lock())
                KQNotificationCenter::defaultCenter().postNotificationName(ZAVRetrySyncNotification, controller.get());
        });
}

// Picks the retry from the stored state: a set mark or a fault count at the limit gives a reset,
// fewer faults give a delta, and no faults without a mark give nothing.
void ZAVSyncController::_retrySync()
{
    const int64_t faults = faultCount();
    if (retryMustBeReset() != 0 || faults >= maxDeltaRetries()) {
        auto service = syncService();
        auto current = service ? service->currentSession() : nullptr;
        // A reset already under way will send everything, so a second one is not requested.
        if (current && current->isResetSync()) {
            KQLogDefault(phoneLog(),
                         "Looks like I could use a reset but it turns out we're already standing right in the middle of one, so let's just move on.");
            return;
        }
        KQLogDefault(phoneLog(), "Retrying a failed sync (%d) (reset)", static_cast<int>(faults));
        if (service)
            service->setNeedsResetSync();
    } else if (faults > 0) {
        KQLogDefault(phoneLog(), "Retrying a failed sync (%d) (delta)", static_cast<int>(faults));
        // A delta retry is not requested from the service directly; it is announced as an external
        // database change, the same way setNeedsReunionSync() does it.
        KQNotificationCenter::defaultCenter().postNotificationName(ZAVDatabaseChangedExternallyNotification);
    }
}

// Makes successful sessions count as failed with the probability set in the preferences, on
// internal devices only.
bool ZAVSyncController::_shouldFakeFailure()
{
    if (!JYWLog::isInternalDevice())
        return false;
    bool exists = false;
    KQValue probability = KQPreferences::sharedInstance()->valueForKey(ZAVDatebookSyncPreferencesDomain,
                                                                       "internal_probabilityOfSyncFailure", &exists);
    // Since the random number stays below 1, a probability of 1 fails every session, 0 fails none
    // and 0.25 about one in four.
    return exists && probability.isNumber() && unitRandom() < probability.doubleValue();
}
