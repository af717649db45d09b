/*
 * Merges two streams of sync news into one cached picture guarded by mutex_: a completion flag per
 * pairing identifier, plus the percentage and the watch of the last session taken. Session
 * callbacks pass the countsForSetup filter into takeSession, while state callbacks and query
 * answers end in record, which also moves the percentage when the news concerns the session's
 * watch. refresh asks without waiting, whereas queryCompletion blocks its caller. Log lines aside,
 * readers see changes only by polling the two const getters.
 */
#include "platform/kits/setupsupport/QDRZizaziInitialSync.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(QDRZizaziInitialSyncMonitor)

namespace {

KQLogHandle sync_log() { return KQLogCreate("com.orvane.zizazisupport", "initialsync"); }

// Null is turned away here too, so callbacks may pass their session unchecked and takeSession can
// dereference what it gets.
bool countsForSetup(const XTYSyncSessionRef& session) {
    return session && session->syncSessionType() != XTYSyncSessionType::Reunion;
}

}  // namespace

int64_t QDRZizaziWholePercent(double fraction) {
    // Values that are not finite are caught before the clamp, since converting a NaN to an integer
    // is undefined. Positive infinity therefore gives 0, not 100.
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // The small addend makes up for binary rounding: 0.29 * 100 comes out just under 29 and would
    // floor to 28, but gives 29 here. 0.999 still gives 99.
    return int64_t(std::floor(clamped * 100 + 1e-9));
}

std::shared_ptr<QDRZizaziInitialSyncMonitor> QDRZizaziInitialSyncMonitor::sharedMonitor() {
    return KQShared<QDRZizaziInitialSyncMonitor>::get([] {
        // start() has to wait until a shared_ptr owns the object, because it calls
        // shared_from_this() to hand weak references to both observers.
        auto monitor = std::shared_ptr<QDRZizaziInitialSyncMonitor>(new QDRZizaziInitialSyncMonitor());
        monitor->start();
        return monitor;
    });
}

QDRZizaziInitialSyncMonitor::~QDRZizaziInitialSyncMonitor() {
    if (progressObserver_) progressObserver_->invalidate();
    if (stateObserver_) stateObserver_->invalidate();
}

void QDRZizaziInitialSyncMonitor::start() {
    auto self = std::static_pointer_cast<QDRZizaziInitialSyncMonitor>(shared_from_this());
    stateObserver_ = XTYInitialSyncStateObserver::initWithDelegate(std::weak_ptr<XTYInitialSyncStateObserverDelegate>(self));
    progressObserver_ = XTYSyncSessionObserver::init();
    progressObserver_->setDelegate(std::weak_ptr<XTYSyncSessionObserverDelegate>(self));
    // Weak, because the monitor owns the observer that receives this block; a strong capture could
    // keep both alive through each other.
    std::weak_ptr<QDRZizaziInitialSyncMonitor> weak = self;
    progressObserver_->startObservingSyncSessionsWithCompletion([weak](XTYSyncSessionRef running) {
        if (auto monitor = weak.lock(); monitor && countsForSetup(running)) monitor->takeSession(running);
    });
}

int64_t QDRZizaziInitialSyncMonitor::progressPercent() const {
    std::lock_guard lock(mutex_);
    return percent_;
}

std::optional<bool> QDRZizaziInitialSyncMonitor::knownCompletion(const KQUUID& pairingID) const {
    std::lock_guard lock(mutex_);
    auto it = known_.find(pairingID);
    return it == known_.end() ? std::nullopt : std::optional<bool>(it->second);
}

void QDRZizaziInitialSyncMonitor::record(const KQUUID& pairingID, bool complete) {
    std::lock_guard lock(mutex_);
    known_[pairingID] = complete;
    // News of any other watch changes its map entry alone. Until a session has been taken
    // sessionWatch_ is empty, which equals no identifier, so the percentage stays at 0.
    if (sessionWatch_ == pairingID) percent_ = complete ? 100 : 0;
}

void QDRZizaziInitialSyncMonitor::takeSession(const XTYSyncSessionRef& session) {
    const bool complete = session->syncSessionState() == XTYSyncSessionState::Complete;
    // The state outranks the reported fraction: a session marked complete reads 100 even if its
    // progress still stands at 0.97.
    const int64_t percent = complete ? 100 : QDRZizaziWholePercent(session->sessionProgress());
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        // Compared before the fields are overwritten, so updates within one whole percent are
        // logged once: 0.421 and 0.428 both give 42.
        changed = percent != percent_ || sessionWatch_ != session->pairingIdentifier();
        sessionWatch_ = session->pairingIdentifier();
        percent_ = percent;
    }
    if (changed)
        KQLogDefault(sync_log(), "Initial sync of %{public}@ at %lld%%", session->pairingIdentifier().UUIDString(), percent);
    // Must stay outside the block above, as record locks mutex_ again and a std::mutex is not
    // recursive.
    if (complete) record(session->pairingIdentifier(), true);
}

void QDRZizaziInitialSyncMonitor::refresh(const KQUUID& pairingID) {
    {
        std::lock_guard lock(mutex_);
        // Noted before the request goes out, so a watch whose request fails or stays unanswered is
        // still among those asked again on a retry.
        asked_.insert(pairingID);
    }
    std::weak_ptr<QDRZizaziInitialSyncMonitor> weak =
        std::static_pointer_cast<QDRZizaziInitialSyncMonitor>(shared_from_this());
    stateObserver_->requestInitialSyncStateForPairingIdentifierCompletion(pairingID, [weak, pairingID](bool complete, KQErrorRef error) {
        auto monitor = weak.lock();
        if (!monitor) return;
        if (error) {
            KQLogDefault(sync_log(), "No initial sync state for %@: %@", pairingID.UUIDString(), error->description());
            return;
        }
        monitor->record(pairingID, complete);
    });
}

std::optional<bool> QDRZizaziInitialSyncMonitor::queryCompletion(const KQUUID& pairingID, double seconds) {
    auto connection = KQQIPCConnection::initWithServiceName(XTYInitialSyncStateConnServiceName);
    connection->setRemoteObjectInterface(XTYSyncStateProviderQIPCInterface());
    connection->resume();
    std::optional<bool> answer;
    KQErrorRef failure;
    // Both blocks write to locals by reference, which relies on the proxy being synchronous; an
    // asynchronous one could call them after this frame is gone.
    auto proxy = connection->synchronousRemoteObjectProxyWithTimeoutErrorHandler<XTYSyncStateProviderInterface>(
        seconds, [&failure](KQErrorRef error) { failure = std::move(error); });
    proxy->requestDeviceSyncStateEntriesForPairingIDsCompletion(KQArray{pairingID}, [&answer, &pairingID](KQDictionary entries) {
        auto entry = entries.get(pairingID).objectAs<XTYDeviceSyncStateEntry>();
        // A reply without a usable entry for the watch counts as not complete and is recorded as
        // false. Only when this block does not run at all does answer stay empty and the result
        // become none.
        answer = entry && entry->hasCompletedInitialSync();
    });
    connection->invalidate();
    if (!answer) {
        KQLogDefault(sync_log(), "No initial sync state for %@: %@", pairingID.UUIDString(),
                     failure ? failure->description() : std::string("no answer"));
        return std::nullopt;
    }
    record(pairingID, *answer);
    return answer;
}

void QDRZizaziInitialSyncMonitor::syncSessionObserverReceivedSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                                        const XTYSyncSessionRef& session) {
    if (countsForSetup(session)) takeSession(session);
}

void QDRZizaziInitialSyncMonitor::syncSessionObserverDidReceiveUpdate(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                                     const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    if (update && countsForSetup(update->updatedSession())) takeSession(update->updatedSession());
}

void QDRZizaziInitialSyncMonitor::syncSessionObserverDidInvalidateSyncSession(const std::shared_ptr<XTYSyncSessionObserver>&,
                                                                             const XTYSyncSessionRef& session) {
    // A session that ended complete says so; an aborted one leaves its watch's last known state.
    if (countsForSetup(session) && session->syncSessionState() == XTYSyncSessionState::Complete) takeSession(session);
}

void QDRZizaziInitialSyncMonitor::initialSyncStateObserverClientCanRetryFailedRequests(
    const std::shared_ptr<XTYInitialSyncStateObserver>&) {
    // A (re)launched coordinator may have news for every watch asked about.
    std::vector<KQUUID> asked;
    {
        std::lock_guard lock(mutex_);
        // Gathers the watches asked about, those with a recorded state and the session's own, with
        // duplicates dropped by the set. The list is copied out because refresh locks mutex_ and
        // inserts into asked_ while the loop below runs.
        std::set<KQUUID> ids = asked_;
        for (const auto& [id, complete] : known_) ids.insert(id);
        if (sessionWatch_) ids.insert(*sessionWatch_);
        asked.assign(ids.begin(), ids.end());
    }
    for (const auto& id : asked) refresh(id);
}

void QDRZizaziInitialSyncMonitor::initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    record(pairingIdentifier, true);
}

void QDRZizaziInitialSyncMonitor::initialSyncStateObserverSyncDidResetForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    record(pairingIdentifier, false);
}
