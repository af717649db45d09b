#pragma once

// Mirrors the running session into the active watch's synced domain
// XTYTwinSyncDomainName: what to show (XTYWatchSyncState) and the session's
// clients (XTYWatchSyncClientState). Only a record that changed is written,
// and only its key is copied to the watch. Runs inside the scheduler's
// did-update callback, on the scheduler's queue.

#include <memory>

#include "platform/kits/twinsync/XTYWatchSyncState.h"
#include "twinsync/core/XTDScheduler.h"

class QEJDomainAccessor;
class QEJManager;

class XTDWatchSyncStateObserver : public KQObject, public XTDSchedulerObserver {
    KQ_CLASS(XTDWatchSyncStateObserver, KQObject)

public:
    static std::shared_ptr<XTDWatchSyncStateObserver> init();

    void _updateWithSyncStateAndSyncClientState(const std::shared_ptr<XTYWatchSyncState>& state,
                                                const std::shared_ptr<XTYWatchSyncClientState>& clientState);
    static XTYWatchSyncProgressState _watchSyncProgressStateFromSyncSession(const XTYSyncSessionRef& session);
    static XTYWatchSyncSessionType _watchSyncSessionTypeFromSyncSession(const XTYSyncSessionRef& session);
    static std::shared_ptr<XTYWatchSyncState> _watchSyncStateFromSyncSession(const XTYSyncSessionRef& session);
    static std::shared_ptr<XTYWatchSyncClientState> _watchSyncClientStateFromSyncSession(const XTYSyncSessionRef& session);
    void _updateStateWithSyncSession(const XTYSyncSessionRef& session);
    void schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>& scheduler,
                                                 const std::shared_ptr<XTYSyncSessionUpdate>& update) override;

    const std::shared_ptr<XTYWatchSyncState>& syncState() const { return syncState_; }
    const std::shared_ptr<XTYWatchSyncClientState>& syncClientState() const { return syncClientState_; }

protected:
    XTDWatchSyncStateObserver() = default;

private:
    std::shared_ptr<XTYWatchSyncState> syncState_;
    std::shared_ptr<XTYWatchSyncClientState> syncClientState_;
    std::shared_ptr<QEJManager> preferencesManager_;
};
