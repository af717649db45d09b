#pragma once
// nearNotifierService: posts the nearby-watch bulletin (for the case that
// the companion app has been removed) when an entitled client asks.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/stores/bulletins/ZMNearbyWatchBulletinProvider.h"

inline constexpr const char* ZMNotifierServiceName = "com.orvane.Zizazi.nearNotifierService";
inline constexpr const char* ZMNotifierEntitlement = "com.orvane.Zizazi.nearNotifierService-notify";

class ZMNotifierService {
public:
    virtual ~ZMNotifierService() = default;
    // The reply says the bulletin was posted (YES once it has been inserted).
    virtual void notifyOfNearbyDeviceWithReply(std::string device, std::function<void(bool)> reply) = 0;
};

std::shared_ptr<KQQIPCInterface> ZMNotifierServiceQIPCInterface();

class NearPairNotifierService : public KQObject,
                                public KQQIPCListenerDelegate,
                                public ZMNotifierService,
                                public ZMNearbyWatchBulletinProviderDelegate {
    KQ_CLASS(NearPairNotifierService, KQObject)

public:
    static std::shared_ptr<NearPairNotifierService> init();

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void notifyOfNearbyDeviceWithReply(std::string device, std::function<void(bool)> reply) override;
    void bulletinProviderDidClearBulletins(const std::shared_ptr<ZMNearbyWatchBulletinProvider>& provider) override;

    // On the work queue.
    void prepareNotificationInfrastructureIfNeeded();
    void _postAppRemovedPinwallNotification();

    const KQQueueRef& workQueue() const { return workQueue_; }
    std::shared_ptr<ZMNearbyWatchBulletinProvider> bulletinProvider() const { return bulletinProvider_; }

protected:
    NearPairNotifierService() = default;

private:
    KQQueueRef workQueue_;
    std::shared_ptr<ZMDataProviderConnection> dataProviderConnection_;
    std::shared_ptr<ZMNearbyWatchBulletinProvider> bulletinProvider_;
};
