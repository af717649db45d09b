#include "platform/kits/registry/VXQIPCServer.h"

#include <algorithm>

#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/registry/VXRegistryFunctions.h"

std::shared_ptr<VXQIPCServer> VXQIPCServer::initWithProxyClass(const KQClass* proxyClass,
                                                               std::weak_ptr<VXQIPCServerDelegate> delegate,
                                                               std::weak_ptr<KQObject> target,
                                                               std::weak_ptr<KQObject> serviceObject) {
    if (!proxyClass) return nullptr;
    auto prototype = std::dynamic_pointer_cast<VXQIPCProxy>(proxyClass->create());
    if (!prototype) return nullptr;
    auto server = std::shared_ptr<VXQIPCServer>(new VXQIPCServer());
    server->proxyClass_ = proxyClass;
    server->prototype_ = prototype;
    server->serviceName_ = prototype->connServiceName();
    server->delegate_ = std::move(delegate);
    server->target_ = std::move(target);
    server->serviceObject_ = std::move(serviceObject);
    return server;
}

VXQIPCServer::~VXQIPCServer() = default;

void VXQIPCServer::resume() {
    std::shared_ptr<KQQIPCListener> listener;
    {
        std::lock_guard lock(mutex_);
        if (listener_) return;
        listener_ = KQQIPCListener::initWithServiceName(serviceName_);
        listener = listener_;
    }
    listener->setDelegate(kq::weakAs<KQQIPCListenerDelegate>(this));
    listener->resume();
}

void VXQIPCServer::invalidate() {
    std::shared_ptr<KQQIPCListener> listener;
    std::vector<std::shared_ptr<VXQIPCProxy>> proxies;
    {
        std::lock_guard lock(mutex_);
        listener = std::move(listener_);
        proxies = proxies_;
    }
    if (listener) listener->invalidate();
    for (const auto& proxy : proxies) {
        if (proxy->connection()) proxy->connection()->invalidate();
    }
}

std::vector<std::shared_ptr<VXQIPCProxy>> VXQIPCServer::proxies() const {
    std::lock_guard lock(mutex_);
    return proxies_;
}

bool VXQIPCServer::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                     const std::shared_ptr<KQQIPCConnection>& connection) {
    KQPeerIdentity identity = connection->peerIdentity();
    if (prototype_->requireAnEntitlement() &&
        !VXQIPCProxy::identityHasEntitlements(identity, prototype_->entitlements())) {
        KQCallerLogError(vx_framework_log(), "Refusing client %{public}@ of %{public}@: missing entitlement",
                         identity.description(), serviceName_);
        return false;
    }
    auto proxy = std::dynamic_pointer_cast<VXQIPCProxy>(proxyClass_->create());
    auto exported = proxy ? proxy->serverExportedInterface() : nullptr;
    if (!exported) {
        KQCallerLogError(vx_framework_log(), "Refusing client %{public}@ of %{public}@: no endpoint interface",
                         identity.description(), serviceName_);
        return false;
    }
    proxy->_attach(self(), connection, target_);
    connection->setExportedInterface(exported);
    connection->setExportedObject(std::static_pointer_cast<KQObject>(proxy));
    if (auto remote = proxy->clientRemoteObjectInterface()) connection->setRemoteObjectInterface(remote);

    std::weak_ptr<VXQIPCServer> weakServer = self();
    std::weak_ptr<VXQIPCProxy> weakProxy = proxy;
    auto ended = [weakServer, weakProxy] {
        auto server = weakServer.lock();
        auto endpoint = weakProxy.lock();
        if (server && endpoint) server->proxyDidEnd(endpoint);
    };
    connection->setInterruptionHandler(ended);
    connection->setInvalidationHandler(ended);
    {
        std::lock_guard lock(mutex_);
        proxies_.push_back(proxy);
    }
    connection->resume();
    if (auto delegate = delegate_.lock()) delegate->qipcServerProxyDidConnect(self(), proxy);
    return true;
}

void VXQIPCServer::proxyDidEnd(const std::shared_ptr<VXQIPCProxy>& proxy) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(proxies_.begin(), proxies_.end(), proxy);
        if (it == proxies_.end()) return;
        proxies_.erase(it);
    }
    if (auto delegate = delegate_.lock()) delegate->qipcServerProxyDidDisconnect(self(), proxy);
}

void VXQIPCServer::clientProcessDidSuspend(int32_t pid) {
    auto delegate = delegate_.lock();
    for (const auto& proxy : proxies()) {
        if (proxy->processIdentifier() == pid && proxy->monitorClientForSuspension() && delegate) {
            delegate->qipcServerProxyDidSuspend(self(), proxy);
        }
    }
}

void VXQIPCServer::clientProcessDidResume(int32_t pid) {
    auto delegate = delegate_.lock();
    for (const auto& proxy : proxies()) {
        if (proxy->processIdentifier() == pid && proxy->monitorClientForSuspension() && delegate) {
            delegate->qipcServerProxyDidResume(self(), proxy);
        }
    }
}
