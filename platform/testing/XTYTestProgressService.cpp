#include "platform/testing/XTYTestProgressService.h"

#include "platform/kits/twinsync/XTYDefines.h"

namespace {

// Exported on each connection: holds the service weakly, so no connection keeps it alive.
class WeakProvider : public XTYSyncSessionProviderInterface {
public:
    explicit WeakProvider(std::weak_ptr<XTYTestProgressService> service) : service_(std::move(service)) {}
    void checkin(std::function<void(bool)> reply) override {
        if (auto s = service_.lock()) s->checkin(std::move(reply));
        else reply(false);
    }
    void requestActiveSyncSessionWithCompletion(
        std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) override {
        if (auto s = service_.lock()) s->requestActiveSyncSessionWithCompletion(std::move(reply));
        else reply(nullptr, std::nullopt, nullptr);
    }

private:
    std::weak_ptr<XTYTestProgressService> service_;
};

}  // namespace

std::shared_ptr<XTYTestProgressService> XTYTestProgressService::init() {
    auto service = std::make_shared<XTYTestProgressService>();
    service->self_ = service;
    service->listener_ = KQQIPCListener::initWithServiceName(XTYProgressConnServiceName);
    return service;
}

void XTYTestProgressService::startListening() {
    listener_->setDelegate(self_.lock());
    listener_->resume();
}

void XTYTestProgressService::invalidate() {
    for (auto& c : clients_) c->invalidate();
    listener_->invalidate();
}

std::shared_ptr<XTYSyncSessionObserverInterface> XTYTestProgressService::client() {
    return clients_.back()->remoteObjectProxy<XTYSyncSessionObserverInterface>();
}

void XTYTestProgressService::updateSyncSessionForEveryClient(const XTYSyncSessionRef& session) {
    for (auto& c : clients_) c->remoteObjectProxy<XTYSyncSessionObserverInterface>()->updateSyncSession(session);
}

bool XTYTestProgressService::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                               const std::shared_ptr<KQQIPCConnection>& connection) {
    connection->setExportedInterface(XTYSyncSessionProviderQIPCInterface());
    connection->setExportedObject(std::shared_ptr<XTYSyncSessionProviderInterface>(std::make_shared<WeakProvider>(self_)));
    connection->setRemoteObjectInterface(XTYSyncSessionObserverQIPCInterface());
    connection->resume();
    clients_.push_back(connection);
    return true;
}
