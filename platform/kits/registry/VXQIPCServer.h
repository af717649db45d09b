#pragma once

// A connection-service server that makes one endpoint (a VXQIPCProxy
// subclass, created by class) per client connection. The endpoint class
// names the service and interfaces; a class that requires an entitlement
// has clients without one refused (the refusal reaches the client as an
// invalidated connection).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXQIPCProxy.h"

class VXQIPCServer;

// Optional notices, on the connection's queue.
class VXQIPCServerDelegate {
public:
    virtual ~VXQIPCServerDelegate() = default;
    virtual void qipcServerProxyDidConnect(const std::shared_ptr<VXQIPCServer>&, const std::shared_ptr<VXQIPCProxy>&) {}
    virtual void qipcServerProxyDidDisconnect(const std::shared_ptr<VXQIPCServer>&, const std::shared_ptr<VXQIPCProxy>&) {}
    virtual void qipcServerProxyDidSuspend(const std::shared_ptr<VXQIPCServer>&, const std::shared_ptr<VXQIPCProxy>&) {}
    virtual void qipcServerProxyDidResume(const std::shared_ptr<VXQIPCServer>&, const std::shared_ptr<VXQIPCProxy>&) {}
};

class VXQIPCServer : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(VXQIPCServer, KQObject)

public:
    // Nullptr when `proxyClass` cannot make a VXQIPCProxy.
    static std::shared_ptr<VXQIPCServer> initWithProxyClass(const KQClass* proxyClass,
                                                            std::weak_ptr<VXQIPCServerDelegate> delegate,
                                                            std::weak_ptr<KQObject> target,
                                                            std::weak_ptr<KQObject> serviceObject = {});
    ~VXQIPCServer() override;

    const std::string& serviceName() const { return serviceName_; }
    const KQClass* proxyClass() const { return proxyClass_; }
    std::shared_ptr<KQObject> target() const { return target_.lock(); }
    std::shared_ptr<KQObject> serviceObject() const { return serviceObject_.lock(); }

    // Starts accepting connections.
    void resume();
    // Stops accepting and drops every endpoint's connection.
    void invalidate();

    // The endpoints of the connected clients, oldest first.
    std::vector<std::shared_ptr<VXQIPCProxy>> proxies() const;

    // The process table's reports: a monitored endpoint of that process is
    // announced as suspended or resumed.
    void clientProcessDidSuspend(int32_t pid);
    void clientProcessDidResume(int32_t pid);

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

protected:
    VXQIPCServer() = default;

private:
    void proxyDidEnd(const std::shared_ptr<VXQIPCProxy>& proxy);
    std::shared_ptr<VXQIPCServer> self() { return std::static_pointer_cast<VXQIPCServer>(shared_from_this()); }

    const KQClass* proxyClass_ = nullptr;
    std::shared_ptr<VXQIPCProxy> prototype_;
    std::string serviceName_;
    std::weak_ptr<VXQIPCServerDelegate> delegate_;
    std::weak_ptr<KQObject> target_;
    std::weak_ptr<KQObject> serviceObject_;

    mutable std::mutex mutex_;
    std::shared_ptr<KQQIPCListener> listener_;
    std::vector<std::shared_ptr<VXQIPCProxy>> proxies_;
};
