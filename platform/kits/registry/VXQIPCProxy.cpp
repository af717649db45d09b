#include "platform/kits/registry/VXQIPCProxy.h"

#include "platform/kits/registry/VXQIPCServer.h"
#include "platform/kits/registry/VXRegistryFunctions.h"

VXQIPCProxy::~VXQIPCProxy() = default;

std::string VXQIPCProxy::appPath() const {
    KQPeerIdentity identity = peerIdentity();
    return identity.executablePath.empty() ? identity.bundleIdentifier : identity.executablePath;
}

bool VXQIPCProxy::hasEntitlement(std::string_view name) const { return peerIdentity().hasBooleanEntitlement(name); }

bool VXQIPCProxy::hasEntitlements() const { return identityHasEntitlements(peerIdentity(), entitlements()); }

bool VXQIPCProxy::identityHasEntitlements(const KQPeerIdentity& identity, const VXEntitlementSet& entitlements) {
    for (const auto& name : entitlements) {
        if (identity.hasBooleanEntitlement(name)) return true;
    }
    return false;
}

bool VXQIPCProxy::monitorClientForSuspension() const {
    std::lock_guard lock(mutex_);
    return monitorForSuspension_;
}

void VXQIPCProxy::setMonitorClientForSuspension(bool monitor) {
    std::lock_guard lock(mutex_);
    monitorForSuspension_ = monitor;
}

void VXQIPCProxy::logCaller(std::string_view operation, const std::string& args) const {
    KQLogDefault(vx_daemon_log(), "%{public}@ called %{public}@ %{public}@", appPath(), std::string(operation), args);
}

void VXQIPCProxy::runCompletionBlock(std::function<void()> block) const {
    if (connection_) {
        connection_->runCompletionBlock(std::move(block));
    } else {
        block();
    }
}

std::string VXQIPCProxy::description() const {
    return '<' + className() + ' ' + appPath() + " pid " + std::to_string(processIdentifier()) + '>';
}

void VXQIPCProxy::_attach(const std::shared_ptr<VXQIPCServer>& server, std::shared_ptr<KQQIPCConnection> connection,
                          std::weak_ptr<KQObject> target) {
    server_ = server;
    connection_ = std::move(connection);
    target_ = std::move(target);
}
