#pragma once

// The calendar daemon as a paired-sync client: begin-session calls become
// the daemon's full-sync and reunion-sync requests (in-process
// notifications), and a shadow of the coordinator's restriction holds delta
// syncs back while pushes are limited.

#include <atomic>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"

class ZAVEnvironment;

// The activity service the daemon's registration names.
inline constexpr const char ZAVSyncCoordinatorServiceName[] = "com.orvane.twinsync.datebooksync";

class ZAVSyncCoordinator : public KQObject, public XTYSyncCoordinatorDelegate {
    KQ_CLASS(ZAVSyncCoordinator, KQObject)

public:
    // Spelling kept: observers match these names.
    static const char* receivedStartSyncNotificationString() { return "com.orvane.datebooksync.recievedtwinsyncstart"; }
    static const char* receivedReunionSyncNotificationString() {
        return "com.orvane.datebooksync.recievedreunionsyncstart";
    }

    static std::shared_ptr<ZAVSyncCoordinator> initWithEnvironment(std::weak_ptr<ZAVEnvironment> environment);

    // YES when no restriction is in force; NO records deferred changes.
    bool okToPerformDeltaSync();

    std::shared_ptr<XTYServiceSyncSession> session() const;
    void setSession(std::shared_ptr<XTYServiceSyncSession> session);
    const std::shared_ptr<XTYSyncCoordinator>& syncCoordinator() const { return syncCoordinator_; }
    void setSyncCoordinator(std::shared_ptr<XTYSyncCoordinator> coordinator) { syncCoordinator_ = std::move(coordinator); }
    bool hasDeferredChanges() const { return hasDeferredChanges_; }
    void setHasDeferredChanges(bool v) { hasDeferredChanges_ = v; }

    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                 const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidChangeSyncRestriction(const std::shared_ptr<XTYSyncCoordinator>& coordinator) override;

protected:
    ZAVSyncCoordinator() = default;

private:
    std::weak_ptr<ZAVEnvironment> environment_;
    KQUnfairLock shadowLock_;
    uint64_t syncRestrictionShadow_ = 0;  // under shadowLock_
    std::atomic<bool> hasDeferredChanges_{false};
    mutable std::mutex sessionMutex_;  // session_ only
    std::shared_ptr<XTYServiceSyncSession> session_;
    std::shared_ptr<XTYSyncCoordinator> syncCoordinator_;
};
