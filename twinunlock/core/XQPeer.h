#pragma once

// The paired-unlock daemon's endpoint on the device-link service
// "com.orvane.private.meltra.twinunlock". The watch runs the same protocol:
// every type this side sends it also handles.
//
//   type  record                                 answer
//   1     XQProtoSetShouldNotifyNextUnlock       none
//   100   XQProtoStartRemoteAction               203 response, message id 100
//   101   XQProtoRequestDisableOnlyRemoteUnlock  none
//   102   XQProtoRemoveLockout                   203 response, message id 102, success YES
//   200   XQProtoDidUnlock                       none
//   201   XQProtoGetPasscodeState                202 response
//   202   XQProtoPasscodeState                   none
//   203   XQProtoRequestCompleted                none
//
// Only the default paired device is listened to: a record from any other
// device is dropped with an error line. The unlock-pairing and
// only-remote-unlock flows are in XQPeerFlows.cpp.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/twinunlock/XQRemoteDeviceState.h"
#include "twinunlock/core/XQKeyStore.h"
#include "twinunlock/core/XQProtoMessages.h"

inline constexpr const char* XQPeerServiceName = "com.orvane.private.meltra.twinunlock";
// Errors the peer makes (no detail dictionary).
inline constexpr const char* XQPeerErrorDomain = "com.orvane.twin-unlock";
inline constexpr int64_t XQPeerErrorNoPasscode = 0;
inline constexpr int64_t XQPeerErrorPasscodeRejected = 1;
inline constexpr int64_t XQPeerErrorLocked = 2;
inline constexpr int64_t XQPeerErrorPasscodeChangesNotAllowed = 4;
// No passcode screen is attached to carry out a remote action (ours).
inline constexpr int64_t XQPeerErrorNoPasscodeScreen = 10;

// The preference domain of the daemon and its keys.
inline constexpr const char* XQUnlockPreferencesDomain = "com.orvane.twin-unlock";
inline constexpr const char* XQShouldNotifyNextUnlockKey = "ShouldNotifyNextUnlock";
inline constexpr const char* XQIsUnlockOnlyKey = "IsUnlockOnly";
inline constexpr const char* XQShouldDisableOnlyRemoteUnlockKey = "ShouldDisableOnlyRemoteUnlock";

// The older lockout journal that a type-102 request deletes is
// XQOldLockoutJournalPath (XQUserAuthenticationJournal.h).
// The label of the only-remote-unlock passcode blob, and its text form's prefix.
inline constexpr const char* XQUnlockOnlyPasscodeLabel = "passcode";
inline constexpr const char* XQRandomPasscodePrefix = "xqr_";
// Watches from this version on report wrist detection themselves.
inline constexpr uint32_t XQWristDetectReportedVersion = 0x40000;

enum XQMessageType : uint16_t {
    XQMessageSetShouldNotifyNextUnlock = 1,
    XQMessageStartRemoteAction = 100,
    XQMessageRequestDisableOnlyRemoteUnlock = 101,
    XQMessageRemoveLockout = 102,
    XQMessageDidUnlock = 200,
    XQMessageGetPasscodeState = 201,
    XQMessagePasscodeState = 202,
    XQMessageRequestCompleted = 203,
};

class XQPeer;

using XQCompletion = std::function<void(const KQErrorRef&)>;
using XQStateReply = std::function<void(const XQRemoteDeviceStateRef&, const KQErrorRef&)>;
using XQRemoteActionCompletion = std::function<void(const KQValue&, const KQErrorRef&)>;

class XQPeerDelegate {
public:
    virtual ~XQPeerDelegate() = default;
    virtual void peerDidPairForUnlockError(XQPeer& peer, bool success, const KQErrorRef& error) {
        (void)peer, (void)success, (void)error;
    }
    virtual void peerRemoteDeviceDidUnlock(XQPeer& peer) { (void)peer; }
    virtual void peerDidNotifyRemoteStateError(XQPeer& peer, const XQRemoteDeviceStateRef& state,
                                               const KQErrorRef& error) = 0;
    virtual void peerRemoteDeviceRequestsRemoteAction(XQPeer& peer, int64_t action, int64_t passcodeType,
                                                      const std::optional<std::string>& existingPasscode,
                                                      XQRemoteActionCompletion completion) = 0;
    virtual void peerWantsNotificationOfNextUnlock(XQPeer& peer, bool wants) = 0;
};

class XQPeer : public KQObject, public QLXServiceDelegate {
    KQ_CLASS(XQPeer, KQObject)

public:
    // Opens the service and registers the message handlers.
    static std::shared_ptr<XQPeer> init();
    ~XQPeer() override;

    void setDelegate(std::weak_ptr<XQPeerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<XQPeerDelegate> delegate() const { return delegate_.lock(); }
    bool isUnlockEnabled() const { return unlockEnabled_; }
    void setUnlockEnabled(bool v) { unlockEnabled_ = v; }
    uint32_t pairedDeviceVersion() const { return pairedDeviceVersion_; }
    const std::shared_ptr<XQKeyStore>& keyStore() const { return keyStore_; }
    const KQQueueRef& qlxQueue() const { return qlxQueue_; }

    // ---- operations the server uses
    void pairForUnlockWithPasscode(const std::string& passcode, XQCompletion completion);
    void unpairForUnlockWithCompletionHandler(XQCompletion completion);
    void enableOnlyRemoteUnlockWithPasscode(const std::string& passcode, XQCompletion completion);
    // Completes before it returns.
    void disableOnlyRemoteUnlockWithCompletionHandler(XQCompletion completion);
    void requestRemoteDeviceRemoteAction(int64_t action, int64_t passcodeType, XQStateReply completion);
    void requestRemoteDeviceUnlockNotification();
    void requestRemoteDeviceDisableOnlyRemoteUnlock();
    void requestRemoteDeviceRemoveLockout(XQCompletion completion);
    void queryRemoteDeviceState(XQStateReply reply);
    void notifyThisDeviceDidUnlock();
    void notifyCurrentState();
    void requestDeviceSetWristDetectionDisabled(bool disabled, XQCompletion completion);
    void resetDeviceWristDetectionSetting(XQCompletion completion);

    // ---- handler tables (guarded by the handler-management queue)
    XQStateReply responseHandlerForRequestMessageID(uint16_t type) const;
    void setResponseHandlerForRequestMessageID(XQStateReply handler, uint16_t type);
    void removeResponseHandlerForRequestMessageID(uint16_t type);
    XQCompletion errorHandlerForRequest(const std::string& identifier) const;
    void setErrorHandlerForRequest(XQCompletion handler, const std::string& identifier);
    void removeErrorHandlerForRequest(const std::string& identifier);

    // ---- the flows' pieces
    void enableWristDetectBeforeEnableOnlyRemoteUnlockWithPasscode(const std::string& passcode, XQCompletion completion);
    void completeEnableOnlyRemoteUnlockWithPasscode(const std::string& passcode, XQCompletion completion);
    std::optional<std::string> createAndStoreNewPasscodeWithCurrentPasscode(const std::string& current);
    std::optional<std::string> retrieveUnlockOnlyPasscode();
    static std::string passcodeStringFromPasscodeData(const KQData& blob);

    // ---- device-link delegate
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;
    void serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef& service,
                                                              const QLXAccountRef& account,
                                                              const QLXProtobufRef& protobuf,
                                                              const std::string& fromID,
                                                              const QLXMessageContextRef& context) override;
    void serviceConnectedDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;

    static KQErrorRef error(int64_t code);
    // The error archived with secure coding under "error", and back: only an
    // error object of plain values, at most XQErrorDataLimit bytes.
    static std::optional<KQData> archiveError(const KQErrorRef& error);
    static KQErrorRef unarchiveError(const KQData& data);
    static constexpr size_t XQErrorDataLimit = 64 * 1024;

protected:
    XQPeer() = default;

private:
    using Handler = void (XQPeer::*)(const QLXProtobufRef&);
    void registerHandler(uint16_t type, bool responsesToo, Handler handler);
    bool isFromDefaultPairedDevice(const QLXProtobufRef& protobuf) const;
    void logProtobuf(const QLXProtobufRef& protobuf) const;

    std::string sendProtobuf(const QLXProtobufRef& protobuf, bool reliably, bool expectsResponse,
                             const std::string& responseIdentifier, KQErrorRef* error);
    std::string sendRequest(uint16_t type, const KQData& data, bool reliably, bool expectResponse,
                            XQStateReply handler, KQErrorRef* error);
    std::string sendResponse(uint16_t type, const std::string& requestID, const KQData& data, KQErrorRef* error);
    void sendResultOfMessage(uint32_t messageID, const std::string& requestID, bool success, const KQErrorRef& error);
    void notifyCurrentStateReliably(bool reliably, XQCompletion completion);
    XQRemoteDeviceStateRef convertRemotePasscodeStateToRemoteDeviceState(
        const std::shared_ptr<XQProtoPasscodeState>& state) const;
    void finishEnable(bool success, const KQErrorRef& error, const std::string& oldPasscode,
                      const std::string& newPasscode, const XQCompletion& completion);
    void notifyPairResult(bool success, const KQErrorRef& error, const XQCompletion& handler);

    // Incoming records.
    void setShouldNotifyNextUnlock(const QLXProtobufRef& protobuf);
    void startRemoteAction(const QLXProtobufRef& protobuf);
    void disableOnlyRemoteUnlock(const QLXProtobufRef& protobuf);
    void removeLockout(const QLXProtobufRef& protobuf);
    void didUnlock(const QLXProtobufRef& protobuf);
    void getPasscodeState(const QLXProtobufRef& protobuf);
    void didGetPasscodeState(const QLXProtobufRef& protobuf);
    void didCompleteRequest(const QLXProtobufRef& protobuf);

    QLXServiceRef service_;
    KQQueueRef qlxQueue_;
    uint32_t pairedDeviceVersion_ = 0;
    bool unlockEnabled_ = false;
    std::weak_ptr<XQPeerDelegate> delegate_;
    std::shared_ptr<XQKeyStore> keyStore_;
    std::map<uint16_t, XQStateReply> responseHandlers_;
    std::map<std::string, XQCompletion> errorHandlers_;
    KQQueueRef handlerManagementQueue_;
};
