#pragma once

// A fake of the paired-unlock daemon's service for the tests of its
// clients: it accepts every connection, records each request by name,
// answers state queries and wrist-detection requests from a script, and
// sends client callbacks to every connected client.
//
//   auto server = XQTestUnlockServer::init();
//   server->startListening();
//   server->broadcast([](XQUnlockClient& c) { c.remoteDeviceDidUnlock(); });

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinunlock/XQUnlockServer.h"

class XQTestUnlockServer : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(XQTestUnlockServer, KQObject)

public:
    static std::shared_ptr<XQTestUnlockServer> init();
    ~XQTestUnlockServer() override;

    void startListening();

    // The answer of queryRemoteDeviceState: (nil, nil) until set.
    void setRemoteDeviceState(XQRemoteDeviceStateRef state, KQErrorRef error = nullptr);
    // The answer of requestDeviceSetWristDetectionDisabled: no error until set.
    void setWristDetectionError(KQErrorRef error);
    // Each request as its selector name with its plain arguments, e.g.
    // "pairForUnlockWithPasscode:" or "requestRemoteDeviceRemoteAction:type: 4 1".
    std::vector<std::string> requests() const;
    size_t clientCount() const;
    void broadcast(const std::function<void(XQUnlockClient&)>& send);

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    void record(std::string request);
    XQRemoteDeviceStateRef state() const;
    KQErrorRef stateError() const;
    KQErrorRef wristDetectionError() const;

protected:
    XQTestUnlockServer() = default;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<KQQIPCListener> listener_;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections_;
    std::vector<std::string> requests_;
    XQRemoteDeviceStateRef state_;
    KQErrorRef stateError_;
    KQErrorRef wristError_;
};
