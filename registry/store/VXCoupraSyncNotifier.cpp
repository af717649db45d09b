#include "registry/store/VXCoupraSyncNotifier.h"

#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "registry/store/VXOSTransaction.h"

std::shared_ptr<VXCoupraSyncNotifier> VXCoupraSyncNotifier::sharedInstance() {
    return KQShared<VXCoupraSyncNotifier>::get([] {
        auto notifier = std::shared_ptr<VXCoupraSyncNotifier>(new VXCoupraSyncNotifier());
        VXTwinSyncAdvisor::sharedInstance()->addObserverWithQueue(notifier, KQQueue::main());
        notifier->refreshCoupraState();
        KQLogDefault(vx_daemon_log(), "CoupraSyncNotifier: Coupra notifier keep alive initialized");
        return notifier;
    });
}

void VXCoupraSyncNotifier::refreshCoupraState() {
    std::weak_ptr<VXCoupraSyncNotifier> weak = std::static_pointer_cast<VXCoupraSyncNotifier>(shared_from_this());
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(vx_daemon_log(), "CoupraSyncNotifier: _syncIsActive=%@ _reunionSync=%@", KQString::yesNo(self->syncIsActive_),
                     KQString::yesNo(self->reunionSync_));
        self->configure(self->syncIsActive_, self->reunionSync_);
    });
}

void VXCoupraSyncNotifier::twinSyncAdvisorSyncStatusMayHaveChangedTo(const std::shared_ptr<VXTwinSyncAdvisor>&,
                                                                      std::optional<uint64_t> syncStatus) {
    const bool initialNeeded = syncStatus && (*syncStatus & VXTwinSyncStatusInitialSyncNeeded);
    const bool completed = !syncStatus || *syncStatus == 0;
    const bool active = !completed;
    const bool reunion = !initialNeeded;
    KQLogDefault(vx_daemon_log(), "CoupraSyncNotifier: syncIsActive=%@ reunionSync=%@", KQString::yesNo(active), KQString::yesNo(reunion));
    if (active != syncIsActive_ || reunion != reunionSync_ || !initialized_) configure(active, reunion);
}

void VXCoupraSyncNotifier::configure(bool active, bool reunion) {
    syncIsActive_ = active;
    reunionSync_ = reunion;
    initialized_ = true;
    if (active) {
        if (!keepAlive_) {
            keepAlive_ = VXOSTransaction::transactionWithName("CoupraNotifier.KeepAlive");
            KQLogDefault(vx_daemon_log(), "CoupraSyncNotifier: Keep alive transaction allocated");
        }
        if (reunion) {
            QLXLocalPairingReunionSyncStartedForServices(std::nullopt, [](KQErrorRef) {}, KQQueue::main());
        } else {
            QLXInitialLocalSyncStartedForServices(std::nullopt);
        }
        return;
    }
    QLXLocalPairingReunionSyncCompletedForServices(std::nullopt, [](KQErrorRef) {}, KQQueue::main());
    QLXInitialLocalSyncCompletedForServices(std::nullopt);
    if (keepAlive_) {
        keepAlive_.reset();
        KQLogDefault(vx_daemon_log(), "CoupraSyncNotifier: Keep alive transaction deallocated");
    }
}
