#pragma once

// A snapshot of the phone's calls and of the calls on the default paired
// watch, with the selections derived from them and the reason it was made;
// and the mock call the snapshot builder for tests uses.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemons/callmirrord/QOFCall.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXProxyCall.h"

// A notification held as an object, so a change source can carry it whole as its payload.
class QOFChangeNotification : public KQObject {
    KQ_CLASS(QOFChangeNotification, KQObject)

public:
    static std::shared_ptr<QOFChangeNotification> initWithNotification(KQNotification notification);
    const KQNotification& notification() const { return notification_; }
    std::string description() const override { return notification_.name; }

protected:
    QOFChangeNotification() = default;

private:
    KQNotification notification_;
};

class QOFCallConfigurationChangeSource : public KQObject {
    KQ_CLASS(QOFCallConfigurationChangeSource, KQObject)

public:
    enum Type : int64_t { Notification = 0, UXTrigger = 1, Text = 2 };

    static std::shared_ptr<QOFCallConfigurationChangeSource> init() { return initWithString("bad source"); }
    static std::shared_ptr<QOFCallConfigurationChangeSource> initWithType(int64_t type, KQValue payload);
    static std::shared_ptr<QOFCallConfigurationChangeSource> initWithNotification(const KQNotification& notification);
    static std::shared_ptr<QOFCallConfigurationChangeSource> initWithString(const std::string& text);
    static std::shared_ptr<QOFCallConfigurationChangeSource> initWithUTF8String(const char* text);
    std::string description() const override;
    int64_t type() const { return type_; }
    void setType(int64_t type) { type_ = type; }
    // A QOFChangeNotification for type 0, else the text or the trigger's name.
    const KQValue& payload() const { return payload_; }
    void setPayload(KQValue payload) { payload_ = std::move(payload); }

protected:
    QOFCallConfigurationChangeSource() = default;

private:
    int64_t type_ = Text;
    KQValue payload_;
};
using QOFCallConfigurationChangeSourceRef = std::shared_ptr<QOFCallConfigurationChangeSource>;

class QOFCallConfiguration : public KQObject {
    KQ_CLASS(QOFCallConfiguration, KQObject)

public:
    static std::shared_ptr<QOFCallConfiguration> init() { return initWithCalls({}, {}, nullptr); }
    static std::shared_ptr<QOFCallConfiguration> initWithCalls(std::vector<QOFCallRef> calls,
                                                               std::vector<QOFCallRef> callsOnDefaultPairedDevice,
                                                               QOFCallConfigurationChangeSourceRef source);

    std::vector<QOFCallRef> callsEnding() const;
    std::vector<QOFCallRef> callsEnded() const;
    std::vector<QOFCallRef> callsNotDeclined() const;
    QOFCallRef incomingCall() const;
    QOFCallRef activeCall() const;
    QOFCallRef sendingCall() const;
    QOFCallRef currentCall() const { return QOFCall::currentCallFromCalls(calls_); }
    QOFCallRef callToAnswerOnPhone() const;
    std::vector<QOFCallRef> callsFailed() const;
    std::string description() const override;
    bool hasEmergencyCall() const;
    bool hasEmergencySOSCall() const;
    bool hasDisconnectedEmergencySOSCall() const;
    bool hasHostedCall() const;
    void disconnectAllCallsWithSource(const std::string& source) const;
    std::shared_ptr<QOFCallConfiguration> copyWithCallsPassingTest(
        const std::function<bool(const QOFCall&)>& test) const;
    void _log() const;
    static void log(const std::shared_ptr<QOFCallConfiguration>& configuration, const std::string& reason);

    // A snapshot of invented calls (empty names are left out).
    static std::shared_ptr<QOFCallConfiguration>
    callConfigurationWithIncomingCallOverrideName(const std::string& incomingName, int32_t incomingStatus,
                                                  const std::string& activeName, int32_t activeStatus,
                                                  int32_t activeDisconnectedReason, const std::string& heldName,
                                                  int32_t heldStatus, const std::string& outgoingName,
                                                  int32_t outgoingStatus, bool isSOS,
                                                  QOFCallConfigurationChangeSourceRef source);

    bool shouldShowTessanPrompt() const { return showTessanPrompt_; }
    void setShowTessanPrompt(bool v) { showTessanPrompt_ = v; }
    bool shouldShowTessanConfirmationPrompt() const { return showTessanConfirmationPrompt_; }
    void setShowTessanConfirmationPrompt(bool v) { showTessanConfirmationPrompt_ = v; }
    const std::vector<QOFCallRef>& calls() const { return calls_; }
    const std::vector<QOFCallRef>& callsOnDefaultPairedDevice() const { return callsOnDefaultPairedDevice_; }
    const WXDialRequestRef& dialPrompt() const { return dialPrompt_; }
    void setDialPrompt(WXDialRequestRef v) { dialPrompt_ = std::move(v); }
    const WXDialRequestRef& redialPrompt() const { return redialPrompt_; }
    void setRedialPrompt(WXDialRequestRef v) { redialPrompt_ = std::move(v); }
    const KQArray& SOSDisambiguationPrompt() const { return SOSDisambiguationPrompt_; }
    void setSOSDisambiguationPrompt(KQArray v) { SOSDisambiguationPrompt_ = std::move(v); }
    const QOFCallRef& callEnded() const { return callEnded_; }
    void setCallEnded(QOFCallRef v) { callEnded_ = std::move(v); }
    const QOFCallRef& callHandingOff() const { return callHandingOff_; }
    void setCallHandingOff(QOFCallRef v) { callHandingOff_ = std::move(v); }
    const QOFCallRef& callHandingOffToTrovik() const { return callHandingOffToTrovik_; }
    void setCallHandingOffToTrovik(QOFCallRef v) { callHandingOffToTrovik_ = std::move(v); }
    const QOFCallConfigurationChangeSourceRef& source() const { return source_; }
    void setSource(QOFCallConfigurationChangeSourceRef v) { source_ = std::move(v); }

protected:
    QOFCallConfiguration() = default;

private:
    bool showTessanPrompt_ = false, showTessanConfirmationPrompt_ = false;
    std::vector<QOFCallRef> calls_, callsOnDefaultPairedDevice_;
    WXDialRequestRef dialPrompt_, redialPrompt_;
    KQArray SOSDisambiguationPrompt_;
    QOFCallRef callEnded_, callHandingOff_, callHandingOffToTrovik_;
    QOFCallConfigurationChangeSourceRef source_;
};
using QOFCallConfigurationRef = std::shared_ptr<QOFCallConfiguration>;

// A proxy call whose set mock values stand in for the call's own.
class QOFMockWXProxyCall : public WXProxyCall {
    KQ_CLASS(QOFMockWXProxyCall, WXProxyCall)

public:
    static std::shared_ptr<QOFMockWXProxyCall> init();

    std::string displayName() const override;
    std::string destinationID() const override;
    WXCallStatus status() const override;
    int32_t service() const override;
    double startTime() const override;
    int32_t disconnectedReason() const override;
    bool isOutgoing() const override;
    bool isSOS() const override;
    WXDialRequestRef dialRequestForRedial() const override;

    bool mockIsOutgoing() const { return mockOutgoing_; }
    void setMockOutgoing(bool v) { mockOutgoing_ = v; }
    bool mockIsSOS() const { return mockSOS_; }
    void setMockSOS(bool v) { mockSOS_ = v; }
    int32_t mockService() const { return mockService_; }
    void setMockService(int32_t v) { mockService_ = v; }
    int32_t mockDisconnectedReason() const { return mockDisconnectedReason_; }
    void setMockDisconnectedReason(int32_t v) { mockDisconnectedReason_ = v; }
    int32_t mockStatus() const { return mockStatus_; }
    void setMockStatus(int32_t v) { mockStatus_ = v; }
    const std::string& mockDisplayName() const { return mockDisplayName_; }
    void setMockDisplayName(std::string v) { mockDisplayName_ = std::move(v); }
    const std::string& mockDestinationID() const { return mockDestinationID_; }
    void setMockDestinationID(std::string v) { mockDestinationID_ = std::move(v); }
    double mockStartTime() const { return mockStartTime_; }
    void setMockStartTime(double v) { mockStartTime_ = v; }
    const WXDialRequestRef& mockDialRequestForRedial() const { return mockDialRequestForRedial_; }
    void setMockDialRequestForRedial(WXDialRequestRef v) { mockDialRequestForRedial_ = std::move(v); }

protected:
    QOFMockWXProxyCall() = default;

private:
    bool mockOutgoing_ = false, mockSOS_ = false;
    int32_t mockService_ = 0, mockDisconnectedReason_ = 0, mockStatus_ = 0;
    std::string mockDisplayName_, mockDestinationID_;
    double mockStartTime_ = 0;
    WXDialRequestRef mockDialRequestForRedial_;
};
