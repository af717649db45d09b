#pragma once

// The recovery step that tells the watch it is being unpaired: a will-unpair
// request, or the response to the watch's own request, on the registry's
// default device-link service. A watch that cannot be told raises the alert
// that the paired watch did not reset.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devicelink/QLXService.h"
#include "registry/statemachine/VXRecoverySteps.h"

class VXRecoveryStepRemoteUnpair : public VXRecoveryIdentifiedStep, public QLXServiceDelegate {
    KQ_CLASS(VXRecoveryStepRemoteUnpair, VXRecoveryIdentifiedStep)

public:
    static std::shared_ptr<VXRecoveryStepRemoteUnpair> initWithCoder(KQCoder& coder);
    double start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) override;
    static constexpr const char* kServiceName = "com.orvane.private.meltra.bluetoothregistry";
    static constexpr const char* kQueueName = "com.orvane.veskaregistry.recoverymanager.remoteunpair.qlx";
    static constexpr const char* kTrafficClass = "com.orvane.qlx.trafficclass.veskaregistry.check";
    static constexpr const char* kAlertName = "RepeatingAlertPairedWatchDidNotReset";
    static constexpr uint64_t kNoErrorCode = ~uint64_t{0};
    static constexpr double kTimeout = 180;
    static constexpr double kFinishAfterDelivery = 20;

    static std::shared_ptr<VXRecoveryStepRemoteUnpair> init();
    static std::shared_ptr<VXRecoveryStepRemoteUnpair> initWithAdvertisedNameAndPairedBluetoothDeviceID(
        std::optional<std::string> advertisedName, const std::optional<KQUUID>& deviceID);

    void encodeWithCoder(KQCoder& coder) const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

    bool respondsToTimeoutHandler() const override { return true; }
    void timeoutHandler() override { _failedToGetUnpairAcknowledgement(); }
    bool respondsToInvalidate() const override { return true; }
    void invalidate() override;
    bool respondsToMigrateWithDictionary() const override { return true; }
    KQValue migrateWithDictionary(const KQDictionary& parameters) override { return migrateDeviceID(parameters); }
    std::optional<ClassSet> dependencies() const override;

    void setObliterationEnabled(bool v);
    bool isObliterationEnabled() const;
    void clearObliterationEnabled() { setObliterationEnabled(false); }
    void setBrickEnabled(bool v);
    bool isBrickEnabled() const;
    void clearBrickEnabled() { setBrickEnabled(false); }
    void setSilentUnpairEnabled(bool v);
    bool isSilentUnpairEnabled() const;
    void setWasNotPaired(bool v);
    bool wasNotPaired() const;
    void setPreserveESimEnabled(bool v);
    bool isPreserveESimEnabled() const;
    void clearPreserveESimEnabled() { setPreserveESimEnabled(false); }
    void clear();
    void setRemoteUnpairRequestID(const std::optional<KQUUID>& requestID);
    std::optional<KQUUID> remoteUnpairRequestID() const;
    void setPairingErrorCode(uint64_t code);
    uint64_t pairingErrorCode() const;
    void setAbortReason(std::optional<std::string> reason);
    std::optional<std::string> pairingAbortReason() const;
    std::optional<std::string> advertisedName() const;
    void setAdvertisedName(std::optional<std::string> name);
    bool alreadySentMessage() const;
    bool finishedInit() const;
    std::optional<std::string> sentMessageID() const;

    // Device-link delegate.
    void serviceActiveAccountsChanged(const QLXServiceRef& service, const std::vector<QLXAccountRef>& accounts) override;
    void serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    void serviceConnectedDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;

protected:
    VXRecoveryStepRemoteUnpair() = default;

private:
    void _setUpQLXAndSendMessageWithAccountsAndDevices(const std::vector<QLXAccountRef>& accounts,
                                                      const std::vector<QLXDeviceRef>& devices);
    void _sendMessageWithDevice(const QLXDeviceRef& device);
    void _sendMessageResponseWithDevice(const QLXDeviceRef& device, const KQUUID& requestID);
    // Restriction, unpairing start, then `send` on a global queue; the identifier is recorded on the step's queue.
    void sendAfterUnpairStart(const QLXDeviceRef& device, const QLXProtobufRef& payload, const KQDictionary& options,
                              bool isResponse);
    void _handleWillUnpairResponse(const QLXProtobufRef& protobuf);
    void _failedToGetUnpairAcknowledgement();
    void finish();

    // Guarded by the base's mutex_.
    std::optional<std::string> advertisedName_;
    bool obliteration_ = false;
    bool brick_ = false;
    bool silentUnpair_ = false;
    bool preserveESim_ = false;
    bool wasNotPaired_ = false;
    uint64_t pairingErrorCode_ = kNoErrorCode;
    std::optional<std::string> abortReason_;
    std::optional<KQUUID> remoteUnpairRequestID_;
    // The run: touched on the step's queue.
    std::weak_ptr<VXRecoveryManagerStepDelegate> recoveryManager_;
    KQQueueRef queue_;
    QLXServiceRef service_;
    std::optional<std::string> sentMessageID_;
    bool alreadySentMessage_ = false;
    bool finishedInit_ = false;
};
