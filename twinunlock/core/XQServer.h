#pragma once

// twinunlockd's server: the connection service "com.orvane.twin-unlock"
// for local clients, joined to the peer on the device link. Client requests
// become peer operations; the peer's results are broadcast to every client.
// It also follows the phone's lock state (the launch event
// "KeyvaultStateChanged") and serves the passcode screen, which attaches
// over its own service to carry out the watch's remote actions.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinunlock/XQUnlockServer.h"
#include "twinunlock/core/XQPeer.h"

inline constexpr const char* XQKeybagStateChangedEvent = "KeyvaultStateChanged";

class XQServer : public KQObject, public KQQIPCListenerDelegate, public XQPeerDelegate {
    KQ_CLASS(XQServer, KQObject)

public:
    static std::shared_ptr<XQServer> init();
    ~XQServer() override;

    const std::shared_ptr<XQPeer>& peer() const { return peer_; }
    std::set<std::shared_ptr<KQQIPCConnection>> connections() const;

    bool trovikWantsNotificationOnNextUnlock() const;
    void setTrovikWantsNotificationOnNextUnlock(bool wants);

    // ---- XQUnlockServer, as each client connection forwards it
    void checkIn();
    void pairForUnlockWithPasscode(const std::string& passcode);
    void unpairForUnlock();
    void enableOnlyRemoteUnlockWithPasscode(const std::string& passcode);
    void disableOnlyRemoteUnlock();
    void requestRemoteDeviceRemoteActionType(int64_t action, int64_t passcodeType);
    void requestRemoteDeviceUnlockNotification();
    void requestRemoteDeviceRemoveLockout();
    // Served only from the passcode screen's connection.
    void didCompleteRemoteActionError(bool success, const KQErrorRef& error);
    void queryRemoteDeviceState(std::function<void(XQRemoteDeviceStateRef, KQErrorRef)> reply);
    void requestDeviceSetWristDetectionDisabledCompletion(bool disabled, std::function<void(KQErrorRef)> completion);

    // The paired-sync observer's request.
    void syncObserverRequestsWristDetectionReset();

    // The lock-state launch event.
    void handleKeybagStateChanged();

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    // ---- XQPeerDelegate
    void peerDidPairForUnlockError(XQPeer& peer, bool success, const KQErrorRef& error) override;
    void peerRemoteDeviceDidUnlock(XQPeer& peer) override;
    void peerDidNotifyRemoteStateError(XQPeer& peer, const XQRemoteDeviceStateRef& state,
                                       const KQErrorRef& error) override;
    void peerRemoteDeviceRequestsRemoteAction(XQPeer& peer, int64_t action, int64_t passcodeType,
                                              const std::optional<std::string>& existingPasscode,
                                              XQRemoteActionCompletion completion) override;
    void peerWantsNotificationOfNextUnlock(XQPeer& peer, bool wants) override;

protected:
    XQServer() = default;

private:
    void broadcast(const std::function<void(XQUnlockClient&)>& send);
    void removeConnection(const std::shared_ptr<KQQIPCConnection>& connection);
    bool acceptClient(const std::shared_ptr<KQQIPCConnection>& connection);
    bool acceptPasscodeScreen(const std::shared_ptr<KQQIPCConnection>& connection);
    void handlePasscodeRemoval();

    std::shared_ptr<KQQIPCListener> listener_;
    std::shared_ptr<KQQIPCListener> passcodeScreenListener_;
    mutable std::mutex mutex_;  // short sections only
    XQRemoteActionCompletion requestRemoteActionHandler_;
    std::shared_ptr<KQQIPCConnection> actionServerConnection_;
    std::shared_ptr<XQPeer> peer_;
    std::set<std::shared_ptr<KQQIPCConnection>> connections_;
};

// The launch-event handler: "KeyvaultStateChanged" goes to the server, anything else is ignored.
void XQHandleLaunchEvent(const KQValue& event);

// The daemon's set-up under KQDaemonRuntime: the device link when run on
// sockets, the signal table, then the one server of the process.
void XQDaemonStartServing();
// The signal table: signal 15 logs "SIGTERM has been received, exiting..." and ends with status 0.
void XQInstallSignalHandlers();
