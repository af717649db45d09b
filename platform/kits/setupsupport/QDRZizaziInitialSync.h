#pragma once

// What the setup layer knows of a newly paired watch's first sync, learnt
// from the paired-sync coordinator: the running initial or migration session
// over its progress service, and each watch's recorded state over its
// initial-sync-state service (with its completion and reset signals). Made
// and started on first use. Nothing is kept across launches: a watch the
// coordinator has not answered for is unknown until it does.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"
#include "platform/kits/twinsync/XTYSyncSessionObserver.h"

// A fraction in whole percent: clamped to 0 to 1, rounded down (0 for a value that is no number).
int64_t QDRZizaziWholePercent(double fraction);

class QDRZizaziInitialSyncMonitor : public KQObject,
                                    public XTYSyncSessionObserverDelegate,
                                    public XTYInitialSyncStateObserverDelegate {
    KQ_CLASS(QDRZizaziInitialSyncMonitor, KQObject)

public:
    // Listening to both services from the first call on.
    static std::shared_ptr<QDRZizaziInitialSyncMonitor> sharedMonitor();
    ~QDRZizaziInitialSyncMonitor() override;

    // The last initial or migration session heard of, in whole percent (0 to
    // 100, rounded down); 100 once its watch is known complete, 0 after a reset.
    int64_t progressPercent() const;
    // The coordinator's last word on the watch; none when it has not answered.
    std::optional<bool> knownCompletion(const KQUUID& pairingID) const;
    // Asks the coordinator again; its answer is kept when it comes (an error keeps nothing).
    void refresh(const KQUUID& pairingID);
    // Asks the coordinator and waits at most `seconds` for the answer, which
    // is kept; none on an error or a time-out. Not on the monitor's queues.
    std::optional<bool> queryCompletion(const KQUUID& pairingID, double seconds);

    // XTYSyncSessionObserverDelegate
    void syncSessionObserverReceivedSyncSession(const std::shared_ptr<XTYSyncSessionObserver>& observer,
                                                const XTYSyncSessionRef& session) override;
    void syncSessionObserverDidReceiveUpdate(const std::shared_ptr<XTYSyncSessionObserver>& observer,
                                             const std::shared_ptr<XTYSyncSessionUpdate>& update) override;
    void syncSessionObserverDidInvalidateSyncSession(const std::shared_ptr<XTYSyncSessionObserver>& observer,
                                                     const XTYSyncSessionRef& session) override;
    // XTYInitialSyncStateObserverDelegate
    void initialSyncStateObserverClientCanRetryFailedRequests(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer) override;
    void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID& pairingIdentifier) override;
    void initialSyncStateObserverSyncDidResetForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID& pairingIdentifier) override;

protected:
    QDRZizaziInitialSyncMonitor() = default;

private:
    void start();
    void takeSession(const XTYSyncSessionRef& session);
    void record(const KQUUID& pairingID, bool complete);

    mutable std::mutex mutex_;
    std::map<KQUUID, bool> known_;
    // Every watch asked about, answered or not: asked again when the coordinator comes back.
    std::set<KQUUID> asked_;
    std::optional<KQUUID> sessionWatch_;
    int64_t percent_ = 0;
    std::shared_ptr<XTYSyncSessionObserver> progressObserver_;
    std::shared_ptr<XTYInitialSyncStateObserver> stateObserver_;
};
