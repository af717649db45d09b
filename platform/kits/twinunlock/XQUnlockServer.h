#pragma once

// The paired-unlock daemon's connection service, declared once for the
// daemon and its clients: what the daemon exports (XQUnlockServer), what a
// client exports to hear results (XQUnlockClient), and what the passcode
// screen exports to carry out the watch's remote actions
// (XQPasscodeScreenServer, reached over a service of its own).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinunlock/XQRemoteDeviceState.h"

inline constexpr const char* XQUnlockServiceName = "com.orvane.twin-unlock";
// A client holds this boolean entitlement set to true.
inline constexpr const char* XQUnlockClientEntitlement = "com.orvane.twin-unlock";
// The passcode screen attaches here, holding the entitlement below (both names ours).
inline constexpr const char* XQPasscodeScreenServiceName = "com.orvane.twin-unlock.passcode-screen";
inline constexpr const char* XQPasscodeScreenEntitlement = "com.orvane.twin-unlock.passcode-screen";

class XQUnlockServer {
public:
    virtual ~XQUnlockServer() = default;
    virtual void checkIn() = 0;
    virtual void pairForUnlockWithPasscode(std::string passcode) = 0;
    virtual void unpairForUnlock() = 0;
    virtual void enableOnlyRemoteUnlockWithPasscode(std::string passcode) = 0;
    virtual void disableOnlyRemoteUnlock() = 0;
    virtual void requestRemoteDeviceRemoteActionType(int64_t action, int64_t passcodeType) = 0;
    virtual void requestRemoteDeviceUnlockNotification() = 0;
    virtual void requestRemoteDeviceRemoveLockout() = 0;
    virtual void didCompleteRemoteActionError(bool success, KQErrorRef error) = 0;
    virtual void queryRemoteDeviceState(std::function<void(XQRemoteDeviceStateRef, KQErrorRef)> reply) = 0;
    virtual void requestDeviceSetWristDetectionDisabledCompletion(bool disabled,
                                                                  std::function<void(KQErrorRef)> completion) = 0;
};

class XQUnlockClient {
public:
    virtual ~XQUnlockClient() = default;
    virtual void didPairForUnlockError(bool success, KQErrorRef error) { (void)success, (void)error; }
    virtual void didUnpairForUnlockError(bool success, KQErrorRef error) { (void)success, (void)error; }
    virtual void didEnableOnlyRemoteUnlockError(bool success, KQErrorRef error) { (void)success, (void)error; }
    virtual void didDisableOnlyRemoteUnlockError(bool success, KQErrorRef error) { (void)success, (void)error; }
    virtual void remoteDeviceDidCompleteRemoteActionRemoteDeviceStateError(bool success, XQRemoteDeviceStateRef state,
                                                                           KQErrorRef error) {
        (void)success, (void)state, (void)error;
    }
    virtual void remoteDeviceDidUnlock() {}
    virtual void remoteDeviceDidRemoveLockoutError(bool success, KQErrorRef error) { (void)success, (void)error; }
    virtual void didGetRemoteDeviceStateError(XQRemoteDeviceStateRef state, KQErrorRef error) {
        (void)state, (void)error;
    }
};

class XQPasscodeScreenServer {
public:
    virtual ~XQPasscodeScreenServer() = default;
    // Shows the passcode screen for `action`; the completion runs once, with an error or none.
    virtual void requestRemoteActionTypeExistingPasscodeCompletion(
        int64_t action, int64_t passcodeType, std::optional<std::string> existingPasscode,
        std::function<void(KQValue, KQErrorRef)> completion) = 0;
};

std::shared_ptr<KQQIPCInterface> XQUnlockServerQIPCInterface();
std::shared_ptr<KQQIPCInterface> XQUnlockClientQIPCInterface();
std::shared_ptr<KQQIPCInterface> XQPasscodeScreenServerQIPCInterface();

// The thin client: one connection to the daemon, results to `client`
// (held weakly) on the connection's queue; nothing reaches a client that is gone.
class XQUnlockConnection : public KQObject {
    KQ_CLASS(XQUnlockConnection, KQObject)

public:
    static std::shared_ptr<XQUnlockConnection> initWithClient(std::weak_ptr<XQUnlockClient> client);
    ~XQUnlockConnection() override;

    // The daemon's operations; a failure of the connection reaches `errorHandler` once per call.
    std::shared_ptr<XQUnlockServer> server(std::function<void(KQErrorRef)> errorHandler = nullptr);
    void setInvalidationHandler(std::function<void()> handler);
    void invalidate();

protected:
    XQUnlockConnection() = default;

private:
    std::shared_ptr<KQQIPCConnection> connection_;
};

// The passcode screen's side: one connection to the daemon's passcode-screen
// service exporting `screen` (held weakly). It checks in at once so the
// daemon takes it as the passcode screen, and again after an interruption
// (a restarted daemon has forgotten it).
class XQPasscodeScreenConnection : public KQObject {
    KQ_CLASS(XQPasscodeScreenConnection, KQObject)

public:
    static std::shared_ptr<XQPasscodeScreenConnection> initWithScreen(std::weak_ptr<XQPasscodeScreenServer> screen);
    ~XQPasscodeScreenConnection() override;

    // Runs once when the daemon refuses the screen (no entitlement) or the connection ends for good.
    void setInvalidationHandler(std::function<void()> handler);
    void invalidate();

protected:
    XQPasscodeScreenConnection() = default;

private:
    std::shared_ptr<KQQIPCConnection> connection_;
};
