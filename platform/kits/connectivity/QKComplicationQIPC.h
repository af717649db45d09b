/*
 * Declares both directions of the complication push connection and describes them to the IPC
 * layer. An app calls the server protocol to register or unregister; the daemon calls back on the
 * client protocol with a token, a payload or a failure. Each protocol has a remote proxy that
 * turns a method call into a named message, and an interface function that pairs the same name
 * with the method serving it. Changing a method therefore means changing the protocol, the proxy
 * and the interface list together.
 */
#pragma once

// The complication push service "com.orvane.wristlane.complication": an
// app's push framework registers and unregisters; the daemon hands it its
// topic's token and its pushes.

#include <memory>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/ipc/KQQIPCLastingInterface.h"

inline constexpr const char QKComplicationServiceName[] = "com.orvane.wristlane.complication";
// Posted when the service starts; the apps' push framework reconnects on it.
inline constexpr const char QKComplicationLaunchNotification[] = "com.orvane.nudgecraft.launch.complication";

class QKComplicationQIPCServer {
public:
    virtual ~QKComplicationQIPCServer() = default;
    virtual void complicationRegister() = 0;
    virtual void complicationUnregister() = 0;
};

class QKComplicationQIPCClient {
public:
    virtual ~QKComplicationQIPCClient() = default;
    virtual void complicationRegistrationSucceededWithDeviceToken(KQData token) = 0;
    virtual void complicationPayloadReceived(KQDictionary payload) = 0;
    // Has an empty body, unlike its two siblings, so a client that has nothing to do on failure
    // compiles without overriding it.
    virtual void complicationRegistrationFailed() {}
};

class QKComplicationQIPCServerRemote : public KQQIPCRemoteProxy<QKComplicationQIPCServer> {
public:
    void complicationRegister() override { call("complicationRegister"); }
    void complicationUnregister() override { call("complicationUnregister"); }
};

class QKComplicationQIPCClientRemote : public KQQIPCRemoteProxy<QKComplicationQIPCClient> {
public:
    void complicationRegistrationSucceededWithDeviceToken(KQData t) override {
        // The trailing colon stands for the one argument; the string has to match the operation
        // listed in QKComplicationClientInterface letter for letter.
        call("complicationRegistrationSucceededWithDeviceToken:", t);
    }
    void complicationPayloadReceived(KQDictionary p) override { call("complicationPayloadReceived:", p); }
    void complicationRegistrationFailed() override { call("complicationRegistrationFailed"); }
};

inline std::shared_ptr<KQQIPCInterface> QKComplicationServerInterface() {
    using P = QKComplicationQIPCServer;
    // Built at the first call and kept for later ones; the language runs this initialisation once
    // even when several threads arrive together.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, QKComplicationQIPCServerRemote>(
        "QKComplicationQIPCServer", {KQQIPCOperation("complicationRegister", &P::complicationRegister),
                                     KQQIPCOperation("complicationUnregister", &P::complicationUnregister)}));
    return iface;
}

inline std::shared_ptr<KQQIPCInterface> QKComplicationClientInterface() {
    using P = QKComplicationQIPCClient;
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, QKComplicationQIPCClientRemote>(
        "QKComplicationQIPCClient",
        {KQQIPCOperation("complicationRegistrationSucceededWithDeviceToken:",
                         &P::complicationRegistrationSucceededWithDeviceToken),
         KQQIPCOperation("complicationPayloadReceived:", &P::complicationPayloadReceived),
         KQQIPCOperation("complicationRegistrationFailed", &P::complicationRegistrationFailed)}));
    return iface;
}
