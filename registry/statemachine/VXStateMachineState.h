#pragma once

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "registry/store/VXPairingReport.h"
#include "registry/statemachine/VXStateMachineDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A plain field with a getter and a setter that have no side effects.
#define VX_CONTEXT_FIELD(Type, getter, setter, initial)          \
public:                                                          \
    const Type& getter() const { return getter##_; }             \
    void setter(Type value) { getter##_ = std::move(value); }    \
                                                                 \
private:                                                         \
    Type getter##_ = initial;

// The pairing context: the persisted part of the pairing state machine, the
// classification of its current state and the report of the attempt.
// Used only on the registry daemon queue.
class VXStateMachineState : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXStateMachineState, KQObject)

public:
    using OptionalString = std::optional<std::string>;
    using OptionalUUID = std::optional<KQUUID>;
    using OptionalDate = std::optional<KQDate>;
    using OptionalData = std::optional<KQData>;
    using EventQueue = std::optional<std::vector<std::string>>;
    // Where finished reports go: the pairing reporter unless replaced.
    using ReportSubmitter = std::function<void(const std::shared_ptr<VXPairingReport>&)>;

    static std::shared_ptr<VXStateMachineState> init();
    static std::shared_ptr<VXStateMachineState> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    bool isOkayToStartOrRestartPairing() const;
    bool isPairing() const;
    bool shouldAllowConnectionDuringPairing() const;
    bool isPaired() const;
    bool isUnpaired() const;
    bool isBusy() const;

    void setPairingError(const KQErrorRef& error);
    KQErrorRef pairingError() const;
    void setPairingReportErrorForPairingClientReason(const std::string& clientPath, const std::string& reason);
    void setPairingReportErrorForRemoteErrorWithReason(uint64_t code, const OptionalString& reason);
    void submitPairingReportWithPairingAttemptCounterAndSwitchCounterAndPairedDeviceCountAndTrovikHardwareAndTrovikSerialAndBuildTypeAndEnclosureMaterialShouldLogOnly(
        uint32_t attemptCounter, uint32_t switchCounter, uint32_t pairedDeviceCount, const OptionalString& hardware,
        const OptionalString& serial, const OptionalString& buildType, uint32_t enclosureMaterial, bool logOnly);
    bool didPairingReportRecordAFailure() const;
    bool isPairingErrorSet() const;

    static uint16_t compatibilityStateWithStateName(const OptionalString& name);
    uint16_t compatibilityState() const { return compatibilityStateWithStateName(currentStateName_); }
    std::string description() const override;

    static void setReportSubmitter(ReportSubmitter submitter);

    std::shared_ptr<VXStateMachineDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VXStateMachineDelegate>& delegate) { delegate_ = delegate; }

    VX_CONTEXT_FIELD(bool, bluetoothPairingRequestSent, setBluetoothPairingRequestSent, false)
    VX_CONTEXT_FIELD(bool, isBluetoothOn, setIsBluetoothOn, false)
    VX_CONTEXT_FIELD(bool, isBluetoothPairComplete, setIsBluetoothPairComplete, false)
    VX_CONTEXT_FIELD(bool, QLXAccountAndDevicePresent, setQLXAccountAndDevicePresent, false)
    VX_CONTEXT_FIELD(bool, isInitialPropertiesReceived, setIsInitialPropertiesReceived, false)
    VX_CONTEXT_FIELD(bool, notFirstPairingAttempt, setNotFirstPairingAttempt, false)
    VX_CONTEXT_FIELD(bool, waitingForPairingToContinue, setWaitingForPairingToContinue, false)
    VX_CONTEXT_FIELD(bool, isBluetoothPaired, setIsBluetoothPaired, false)
    VX_CONTEXT_FIELD(bool, isPairingVersionMismatched, setIsPairingVersionMismatched, false)
    VX_CONTEXT_FIELD(bool, isPairingClientProcessMonitoringDisabled, setIsPairingClientProcessMonitoringDisabled,
                     false)
    VX_CONTEXT_FIELD(uint16_t, trovikCompatibilityState, setTrovikCompatibilityState, 0)
    VX_CONTEXT_FIELD(uint16_t, lastReceivedCompatibilityState, setLastReceivedCompatibilityState, 0)
    VX_CONTEXT_FIELD(uint16_t, lastCompatibilityStateSentToTrovik, setLastCompatibilityStateSentToTrovik, 0)
    VX_CONTEXT_FIELD(int32_t, bluetoothPairRetries, setBluetoothPairRetries, 0)
    VX_CONTEXT_FIELD(OptionalString, advertisedName, setAdvertisedName, std::nullopt)
    VX_CONTEXT_FIELD(OptionalString, qlxName, setQlxName, std::nullopt)
    VX_CONTEXT_FIELD(OptionalString, currentStateName, setCurrentStateName, std::nullopt)
    VX_CONTEXT_FIELD(OptionalUUID, deviceID, setDeviceID, std::nullopt)
    VX_CONTEXT_FIELD(KQValue, bluetoothPairRequestPasscode, setBluetoothPairRequestPasscode, KQValue())
    VX_CONTEXT_FIELD(int64_t, bluetoothPairRequestPairingType, setBluetoothPairRequestPairingType, 0)
    VX_CONTEXT_FIELD(OptionalUUID, bluetoothPairRequestDeviceID, setBluetoothPairRequestDeviceID, std::nullopt)
    VX_CONTEXT_FIELD(OptionalUUID, bluetoothPairCompleteEventDeviceID, setBluetoothPairCompleteEventDeviceID,
                     std::nullopt)
    VX_CONTEXT_FIELD(OptionalUUID, bluetoothUnpairDeviceID, setBluetoothUnpairDeviceID, std::nullopt)
    VX_CONTEXT_FIELD(OptionalUUID, bluetoothDiscoveryDeviceID, setBluetoothDiscoveryDeviceID, std::nullopt)
    VX_CONTEXT_FIELD(OptionalUUID, qipcPairRequestDeviceID, setQipcPairRequestDeviceID, std::nullopt)
    VX_CONTEXT_FIELD(OptionalUUID, qipcPasscodeResponseDeviceID, setQipcPasscodeResponseDeviceID, std::nullopt)
    VX_CONTEXT_FIELD(KQValue, qipcPasscodeResponsePasscode, setQipcPasscodeResponsePasscode, KQValue())
    VX_CONTEXT_FIELD(OptionalString, qipcPairRequestAdvertisedName, setQipcPairRequestAdvertisedName, std::nullopt)
    VX_CONTEXT_FIELD(OptionalData, qipcPairingRequestOOBKey, setQipcPairingRequestOOBKey, std::nullopt)
    VX_CONTEXT_FIELD(int64_t, remotePairingVersion, setRemotePairingVersion, 0)
    // Present while the machine starts up; resume() takes it away.
    VX_CONTEXT_FIELD(EventQueue, startupEventQueue, setStartupEventQueue, std::nullopt)
    VX_CONTEXT_FIELD(OptionalDate, lastCompatibilityDialogDisplayDate, setLastCompatibilityDialogDisplayDate,
                     std::nullopt)
    VX_CONTEXT_FIELD(OptionalString, remoteDeviceBuild, setRemoteDeviceBuild, std::nullopt)
    VX_CONTEXT_FIELD(OptionalString, screenName, setScreenName, std::nullopt)
    VX_CONTEXT_FIELD(OptionalDate, pairingStartTime, setPairingStartTime, std::nullopt)
    VX_CONTEXT_FIELD(double, lastCompatibilityStateDateSentToTrovik, setLastCompatibilityStateDateSentToTrovik, 0)
    VX_CONTEXT_FIELD(OptionalUUID, bluetoothAlreadyPairedPairingID, setBluetoothAlreadyPairedPairingID, std::nullopt)
    VX_CONTEXT_FIELD(OptionalUUID, bluetoothAlreadyPairedBluetoothID, setBluetoothAlreadyPairedBluetoothID,
                     std::nullopt)
    VX_CONTEXT_FIELD(int64_t, qlxDisconnectCounter, setQlxDisconnectCounter, -1)
    VX_CONTEXT_FIELD(int64_t, btPairingRetryCount, setBtPairingRetryCount, 0)
    VX_CONTEXT_FIELD(std::shared_ptr<VXPairingReport>, pairingReport, setPairingReport, nullptr)
    VX_CONTEXT_FIELD(std::shared_ptr<KQObject>, operationPeer, setOperationPeer, nullptr)
    VX_CONTEXT_FIELD(OptionalData, operationOOBKey, setOperationOOBKey, std::nullopt)
    VX_CONTEXT_FIELD(KQValue, operationPasscode, setOperationPasscode, KQValue())
    VX_CONTEXT_FIELD(OptionalString, pairingStartEventName, setPairingStartEventName, std::nullopt)

protected:
    VXStateMachineState() = default;

private:
    bool _isCurrentStateOneOf(std::initializer_list<const char*> names) const;

    std::weak_ptr<VXStateMachineDelegate> delegate_;
};

#undef VX_CONTEXT_FIELD

// Reasons of the platform's setup assistant and sharing service that the report tables match.
inline constexpr const char* VXSetupUserTriggeredUnpairReason = "SetupUserTriggeredUnpair";
inline constexpr const char* VXBrisvelProcessName = "brisveld";
inline constexpr const char* VXBrisvelAbortReasons[] = {
    "BrisvelMissingInformation", "BrisvelKeyStorage",      "BrisvelKeyCreation",      "BrisvelSendRequest",
    "BrisvelSendResponse",       "BrisvelResponseTimeout", "BrisvelResponseCreation",
};
