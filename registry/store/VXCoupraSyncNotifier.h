#pragma once

// Turns the paired-sync advisor's status into the device link's initial or
// reunion sync started / completed announcements, and holds a keep-alive
// while a sync is reported active. Its state lives on the main queue.

#include <memory>

#include "registry/store/VXTwinSyncAdvisor.h"

class VXCoupraSyncNotifier : public KQObject, public VXTwinSyncAdvisorObserverProtocol {
    KQ_CLASS(VXCoupraSyncNotifier, KQObject)

public:
    static std::shared_ptr<VXCoupraSyncNotifier> sharedInstance();

    // Sends the current state again.
    void refreshCoupraState();
    void twinSyncAdvisorSyncStatusMayHaveChangedTo(const std::shared_ptr<VXTwinSyncAdvisor>& advisor,
                                                   std::optional<uint64_t> syncStatus) override;

    // Main queue.
    bool isInitialized() const { return initialized_; }
    bool syncIsActive() const { return syncIsActive_; }
    bool reunionSync() const { return reunionSync_; }

protected:
    VXCoupraSyncNotifier() = default;

private:
    void configure(bool active, bool reunion);

    bool initialized_ = false;
    bool syncIsActive_ = false;
    bool reunionSync_ = false;
    std::shared_ptr<VXOSTransaction> keepAlive_;
};
