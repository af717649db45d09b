#pragma once

// The phone apps' connectivity framework as the connectivity daemon sees it:
// service and notification names, entitlements, errors, and the records that
// cross the daemon's connection services. The values are ours.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char JVServiceName[] = "com.orvane.jvd";
inline constexpr const char JVPrivateServiceName[] = "com.orvane.jvd.private";
// Posted when the daemon's listeners run again: apps reconnect on it.
inline constexpr const char JVServiceListenerResumedNotification[] = "com.orvane.jvd.listener-resumed";
inline constexpr const char JVPrivateServiceComplicationsManagerEntitlement[] = "com.orvane.jvd.private.complications";
inline constexpr const char JVPrivateServiceTestToolEntitlement[] = "com.orvane.jvd.private.test-tool";
inline constexpr const char JVServiceIncreasedPriorityTrafficEntitlement[] = "com.orvane.jvd.increased-priority-traffic";
inline constexpr const char JVServiceAlwaysReachableEntitlement[] = "com.orvane.jvd.always-reachable";

inline constexpr const char JVErrorDomain[] = "JVErrorDomain";
enum JVErrorCode : int64_t {
    JVErrorCodeGenericError = 7001,
    JVErrorCodeDeviceNotReachable = 7009,
    JVErrorCodeFileNotReadable = 7013,
    JVErrorCodeWrongPairing = 7014,
    JVErrorCodePayloadTooLarge = 7015,
    JVErrorCodeTransferTimedOut = 7017,
};

// An error of the framework's domain with its text.
KQErrorRef jvErrorWithCode(int64_t code);
// The error a watch reported by its code: none for 0.
KQErrorRef jvErrorFromReceivedCode(int64_t code);

// A message between a phone app and its watch app: its identifier, the
// pairing it belongs to, the app's bytes and whether they are a dictionary.
class JVMessage : public KQObject, public KQSecureCoding {
    KQ_CLASS(JVMessage, KQObject)

public:
    void encodeWithCoder(KQCoder& coder) const override;
    std::string description() const override;

    std::string identifier;
    std::optional<std::string> pairingID;
    KQData data;
    bool isDictionaryMessage = false;

protected:
    JVMessage() = default;
    void decodeBase(KQCoder& coder);
};

class JVMessageRequest : public JVMessage {
    KQ_CLASS(JVMessageRequest, JVMessage)

public:
    static std::shared_ptr<JVMessageRequest> init();
    static std::shared_ptr<JVMessageRequest> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    bool expectsResponse = false;

protected:
    JVMessageRequest() = default;
};

class JVMessageResponse : public JVMessage {
    KQ_CLASS(JVMessageResponse, JVMessage)

public:
    static std::shared_ptr<JVMessageResponse> init();
    static std::shared_ptr<JVMessageResponse> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // Travels as its domain and code.
    KQErrorRef error;

protected:
    JVMessageResponse() = default;
};

// What an app's session looks like to it.
class JVSessionState : public KQObject, public KQSecureCoding {
    KQ_CLASS(JVSessionState, KQObject)

public:
    static std::shared_ptr<JVSessionState> initWithReachablePairedAppInstalledComplicationEnabledRemainingComplicationUserInfoTransfersActivePairingIDPairedDevicesPairingIDsAppInstallationID(
        bool reachable, bool paired, bool appInstalled, bool complicationEnabled,
        int64_t remainingComplicationUserInfoTransfers, std::optional<std::string> activePairingID,
        std::vector<std::string> pairedDevicesPairingIDs, std::optional<std::string> appInstallationID);
    static std::shared_ptr<JVSessionState> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

    bool reachable = false;
    bool paired = false;
    bool appInstalled = false;
    bool complicationEnabled = false;
    int64_t remainingComplicationUserInfoTransfers = 0;
    std::optional<std::string> activePairingID;
    std::vector<std::string> pairedDevicesPairingIDs;
    std::optional<std::string> appInstallationID;

protected:
    JVSessionState() = default;
};
