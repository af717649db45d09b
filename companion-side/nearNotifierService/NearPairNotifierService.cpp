#include "companion-side/nearNotifierService/NearPairNotifierService.h"

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(NearPairNotifierService)

namespace {

KQ_LOG_HANDLE(notifierLog, "com.orvane.Zizazi.nearNotifierService", "service")

class ZMNotifierServiceRemote : public KQQIPCRemoteProxy<ZMNotifierService> {
public:
    void notifyOfNearbyDeviceWithReply(std::string device, std::function<void(bool)> reply) override {
        call("notifyOfNearbyDevice:withReply:", device, std::move(reply));
    }
};

// Holds the service weakly: a connection must not keep it.
class WeakNotifier : public ZMNotifierService {
public:
    explicit WeakNotifier(std::weak_ptr<NearPairNotifierService> target) : target_(std::move(target)) {}
    void notifyOfNearbyDeviceWithReply(std::string device, std::function<void(bool)> reply) override {
        if (auto t = target_.lock()) t->notifyOfNearbyDeviceWithReply(std::move(device), std::move(reply));
    }

private:
    std::weak_ptr<NearPairNotifierService> target_;
};

}  // namespace

std::shared_ptr<KQQIPCInterface> ZMNotifierServiceQIPCInterface() {
    static auto iface = KQQIPCInterface::interfaceWithProtocol<ZMNotifierService, ZMNotifierServiceRemote>(
        "ZMNotifierService",
        {KQQIPCOperation("notifyOfNearbyDevice:withReply:", &ZMNotifierService::notifyOfNearbyDeviceWithReply)});
    return iface;
}

std::shared_ptr<NearPairNotifierService> NearPairNotifierService::init() {
    auto service = std::shared_ptr<NearPairNotifierService>(new NearPairNotifierService());
    service->workQueue_ = KQQueue::serial("com.orvane.Zizazi.nearNotifierServiceQueue");
    return service;
}

bool NearPairNotifierService::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                                const std::shared_ptr<KQQIPCConnection>& connection) {
    if (!connection->peerIdentity().hasBooleanEntitlement(ZMNotifierEntitlement)) {
        KQCallerLogError(notifierLog(), "Rejecting connection: %@", connection->description());
        return false;
    }
    connection->setExportedInterface(ZMNotifierServiceQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<ZMNotifierService>(std::make_shared<WeakNotifier>(
        std::static_pointer_cast<NearPairNotifierService>(shared_from_this()))));
    connection->resume();
    KQLogDefault(notifierLog(), "Had entitlement: %@", connection->description());
    return true;
}

void NearPairNotifierService::notifyOfNearbyDeviceWithReply(std::string, std::function<void(bool)> reply) {
    KQLogDefault(notifierLog(), "asked to notify of a nearby device");
    auto self = std::static_pointer_cast<NearPairNotifierService>(shared_from_this());
    workQueue_->async([self, reply = std::move(reply)] {
        self->_postAppRemovedPinwallNotification();
        // Answered once the bulletin is in, so the caller's call completes.
        if (reply) reply(true);
    });
}

void NearPairNotifierService::prepareNotificationInfrastructureIfNeeded() {
    if (dataProviderConnection_) return;
    dataProviderConnection_ =
        ZMDataProviderConnection::initWithServiceNameOnQueue(ZMNearbyWatchBulletinProviderServiceName, KQQueue::main());
    bulletinProvider_ = ZMNearbyWatchBulletinProvider::initWithDelegate(
        std::static_pointer_cast<NearPairNotifierService>(shared_from_this()));
    bulletinProvider_->applyConnection(dataProviderConnection_);
}

void NearPairNotifierService::_postAppRemovedPinwallNotification() {
    prepareNotificationInfrastructureIfNeeded();
    auto bundle = KQBundle::bundleWithPath(KQRoot::resolve(ZMPairingProximityBundlePath));
    auto text = [&](const char* key) { return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key; };
    bulletinProvider_->insertZizaziBulletinWithTitleMessage(text("WATCH_NEARBY_TITLE"), text("WATCH_NEARBY_MESSAGE"));
    KQLogDefault(notifierLog(), "Posted Bulletin");
}

void NearPairNotifierService::bulletinProviderDidClearBulletins(const std::shared_ptr<ZMNearbyWatchBulletinProvider>& provider) {
    KQLogDefault(notifierLog(), "bulletins cleared by provider %@", provider ? provider->description() : std::string("(null)"));
}
