#pragma once

// Base of the per-connection endpoints of a VXQIPCServer. A subclass names
// its service, its interfaces and its entitlements; the base gives it the
// connection, the server's target and the entitlement tests. Entitlements
// are read from the peer identity the transport reports, never from
// anything the client sends.
//
// An entitlement counts as held when its value is a boolean (or number) that
// is true. `hasEntitlements` is YES when the client holds at least one of the
// declared entitlements; with none declared it is NO.

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQPeerIdentity.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"

class VXQIPCServer;

using VXEntitlementSet = std::set<std::string, std::less<>>;

class VXQIPCProxy : public KQObject {
    KQ_CLASS(VXQIPCProxy, KQObject)

public:
    ~VXQIPCProxy() override;

    // What a subclass supplies (the class operations of the endpoint).
    virtual std::string connServiceName() const = 0;
    virtual std::shared_ptr<KQQIPCInterface> serverExportedInterface() const = 0;
    // The interface of the client's own exported object, if it has one.
    virtual std::shared_ptr<KQQIPCInterface> clientRemoteObjectInterface() const { return nullptr; }
    virtual VXEntitlementSet entitlements() const { return {}; }
    // YES: the server refuses a client without hasEntitlements.
    virtual bool requireAnEntitlement() const { return false; }

    // The object the endpoint forwards to (the server's target), while it lives.
    std::shared_ptr<KQObject> target() const { return target_.lock(); }
    template <class T>
    std::shared_ptr<T> targetAs() const {
        return std::dynamic_pointer_cast<T>(target());
    }
    const std::shared_ptr<KQQIPCConnection>& connection() const { return connection_; }
    std::shared_ptr<VXQIPCServer> server() const { return server_.lock(); }
    KQPeerIdentity peerIdentity() const { return connection_ ? connection_->peerIdentity() : KQPeerIdentity(); }
    int32_t processIdentifier() const { return peerIdentity().pid; }
    // The client's executable path; its bundle identifier when the transport knows no path.
    std::string appPath() const;

    bool hasEntitlement(std::string_view name) const;
    bool hasEntitlements() const;
    static bool identityHasEntitlements(const KQPeerIdentity& identity, const VXEntitlementSet& entitlements);

    // When YES, the server reports the suspension of the client's process.
    bool monitorClientForSuspension() const;
    void setMonitorClientForSuspension(bool monitor);

    // "<client path> called <operation> <argument text>" on the daemon log.
    void logCaller(std::string_view operation, const std::string& args) const;

    // Runs `block` where replies to this client belong.
    void runCompletionBlock(std::function<void()> block) const;

    std::string description() const override;

    // Set up by the server before the connection resumes; also lets an
    // endpoint make a sibling endpoint on its own connection.
    void _attach(const std::shared_ptr<VXQIPCServer>& server, std::shared_ptr<KQQIPCConnection> connection,
                 std::weak_ptr<KQObject> target);

protected:
    VXQIPCProxy() = default;

private:
    std::weak_ptr<VXQIPCServer> server_;
    std::shared_ptr<KQQIPCConnection> connection_;
    std::weak_ptr<KQObject> target_;
    mutable std::mutex mutex_;
    bool monitorForSuspension_ = false;
};
