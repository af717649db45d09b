#pragma once

// XTDSyncSessionObserver serves one connection of the progress service:
// check-in, the running session with the synced watches, and every session
// start, update and end, sent in the scheduler's order on its own queue. A
// client without the progress-observer entitlement is served refusals and
// hears of no session.
//
// XTDSwitchAssertionManager pins the session's watch while an initial or
// migration session runs, with the registry's active-device assertion. The
// assertion's store runs on the scheduler's queue; one that arrives after
// its session was cleared is released at once.

#include <memory>
#include <optional>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "twinsync/core/XTDScheduler.h"

class XTDSyncSessionObserver : public KQObject, public XTDSchedulerObserver, public XTYSyncSessionProviderInterface {
    KQ_CLASS(XTDSyncSessionObserver, KQObject)

public:
    // Configures and resumes the connection, which keeps the observer alive.
    static std::shared_ptr<XTDSyncSessionObserver> initWithQIPCConnection(const std::shared_ptr<KQQIPCConnection>& connection);

    void checkin(std::function<void(bool)> reply) override;
    void requestActiveSyncSessionWithCompletion(
        std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) override;

    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                       const XTYSyncSessionRef& session) override;
    void schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>& scheduler,
                                                 const std::shared_ptr<XTYSyncSessionUpdate>& update) override;
    void schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>& scheduler,
                                               const XTYSyncSessionRef& session, std::function<void()> block) override;
    std::shared_ptr<XTYSyncSessionObserverInterface> observer();

    bool isClientEntitled() const { return isClientEntitled_; }
    const KQQueueRef& queue() const { return queue_; }

protected:
    XTDSyncSessionObserver() = default;

private:
    std::shared_ptr<XTDSyncSessionObserver> self() {
        return std::static_pointer_cast<XTDSyncSessionObserver>(shared_from_this());
    }
    void send(const XTYSyncSessionRef& session);  // queue only

    std::weak_ptr<KQQIPCConnection> connection_;
    XTYSyncSessionRef lastSentSession_;  // queue only
    KQQueueRef queue_;
    std::shared_ptr<XTDScheduler> scheduler_;
    bool isClientEntitled_ = false;
};

class XTDSwitchAssertionManager : public KQObject, public XTDSchedulerObserver {
    KQ_CLASS(XTDSwitchAssertionManager, KQObject)

public:
    static std::shared_ptr<XTDSwitchAssertionManager> init();

    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                       const XTYSyncSessionRef& session) override;
    void schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>& scheduler,
                                               const XTYSyncSessionRef& session, std::function<void()> block) override;

    // Scheduler queue only.
    const std::shared_ptr<VXActiveDeviceAssertion>& assertion() const { return assertion_; }

protected:
    XTDSwitchAssertionManager() = default;

private:
    std::shared_ptr<VXActiveDeviceAssertion> assertion_;
    // The session whose assertion may still arrive.
    std::optional<KQUUID> pendingSession_;
};
