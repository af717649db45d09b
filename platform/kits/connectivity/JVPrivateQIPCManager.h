/*
 * Declares the two protocols of the private service and, for each, a proxy that turns a method
 * call into a named remote call. A caller holds a proxy through the abstract protocol type; its
 * override hands the selector and arguments to call(). The receiving side implements the same
 * protocol.
 */
#pragma once

// The connectivity framework's interfaces on the private service
// "com.orvane.jvd.private": the complications manager or the test tool
// calls the daemon through JVQIPCPrivateManagerDaemonProtocol; the daemon
// may call it back through JVQIPCPrivateManagerClientProtocol.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/ipc/KQQIPCInterface.h"

// What the daemon implements. Adding a method takes a pure virtual here, an override in the proxy
// and an entry in privateDaemonInterface.
class JVQIPCPrivateManagerDaemonProtocol {
public:
    virtual ~JVQIPCPrivateManagerDaemonProtocol() = default;
    // Injects a payload as if the watch had sent it for the app `subService`.
    virtual void fakeIncomingPayloadOnSubServiceOfTypeClientDataResourceResourceSandboxTokenCompletionHandler(
        std::string subService, std::string type, std::optional<KQData> clientData, std::optional<std::string> resource,
        std::optional<KQData> resourceSandboxToken, std::function<void(KQErrorRef)> completion) = 0;
    // Has no completion, so the caller gets no result through this method.
    virtual void reconnect() = 0;
};

class JVQIPCPrivateManagerClientProtocol {
public:
    virtual ~JVQIPCPrivateManagerClientProtocol() = default;
    virtual void handlePingForExtensionBundleID(std::string bundleID) = 0;
    // The answer arrives through the completion rather than as a return value, since the call
    // crosses a connection.
    virtual void isExtensionPrivilegedCompletionHandler(std::string bundleID, std::function<void(bool)> completion) = 0;
    virtual void handleTwinSyncComplicationsStartedWithCompletionHandler(std::function<void(KQErrorRef)> completion) = 0;
};

// Holds no state; both functions are static and hand out shared interface objects.
class JVPrivateQIPCManager {
public:
    static std::shared_ptr<KQQIPCInterface> privateDaemonInterface();
    static std::shared_ptr<KQQIPCInterface> privateClientInterface();
};

class JVQIPCPrivateManagerDaemonRemote : public KQQIPCRemoteProxy<JVQIPCPrivateManagerDaemonProtocol> {
public:
    void fakeIncomingPayloadOnSubServiceOfTypeClientDataResourceResourceSandboxTokenCompletionHandler(
        std::string s, std::string t, std::optional<KQData> d, std::optional<std::string> r, std::optional<KQData> k,
        std::function<void(KQErrorRef)> c) override {
        // The selector has six colons for six arguments, passed in the declared order with the
        // completion last. It must equal the registered string letter for letter, as the compiler
        // cannot check the match.
        call("fakeIncomingPayloadOnSubService:ofType:clientData:resource:resourceSandboxToken:completionHandler:", s, t, d,
             r, k, std::move(c));
    }
    void reconnect() override { call("reconnect"); }
};

// Used for calls back to the manager or test tool; the same rule of matching selectors applies.
class JVQIPCPrivateManagerClientRemote : public KQQIPCRemoteProxy<JVQIPCPrivateManagerClientProtocol> {
public:
    void handlePingForExtensionBundleID(std::string b) override { call("handlePingForExtensionBundleID:", b); }
    void isExtensionPrivilegedCompletionHandler(std::string b, std::function<void(bool)> c) override {
        // The completion is moved because this proxy has no further use for it.
        call("isExtensionPrivileged:completionHandler:", b, std::move(c));
    }
    void handleTwinSyncComplicationsStartedWithCompletionHandler(std::function<void(KQErrorRef)> c) override {
        call("handleTwinSyncComplicationsStartedWithCompletionHandler:", std::move(c));
    }
};
