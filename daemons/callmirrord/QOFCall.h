#pragma once

// The watch-phone call model: a record of the platform calls the user sees
// as one call (a single call, or every call of a conference), with the texts
// and questions derived from them, and the call helpers the model uses.
// Call statuses, services and supports are the platform's numbers (0 idle,
// 1 active, 2 held, 3 sending, 4 ringing, 5 disconnecting, 6 disconnected).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXCallCenter.h"

// The daemon's one log handle ("com.orvane.VeskaPhone", "general").
const KQLogHandle& QOFLog();
// The text of a key in the watch-phone framework's string table; the key itself when it has none.
std::string QOFLocalizedString(const std::string& key);

// WXCall(VeskaPhone)
bool qof_hasFailed(const WXCall& call);
bool qof_isCuplinkCall(const WXCall& call);
std::string qof_description(const WXCall& call);

class QOFCall : public KQObject {
    KQ_CLASS(QOFCall, KQObject)

public:
    // Records are made from calls; there is no empty record.
    static std::shared_ptr<QOFCall> init() { return nullptr; }
    static std::shared_ptr<QOFCall> initWithWXCall(WXCallRef call);
    static std::shared_ptr<QOFCall> initWithWXCalls(std::vector<WXCallRef> calls);

    bool isEqual(const KQObject& other) const override;
    WXCallRef onlyWXCall() const { return _firstWXCall(); }
    bool isConnected() const;
    bool isHostedOnCurrentDevice() const;
    bool isEmergencyCall() const;
    bool isEmergencySOSCall() const;
    bool isCuplinkCall() const;
    bool isConferenced() const { return calls_.size() > 1; }
    bool hasRelaySupport() const;
    std::string displayName() const;
    std::string callDurationString() const;
    int32_t status() const;
    int32_t disconnectedReason() const;
    bool isEndpointOnCurrentDevice() const;
    int32_t service() const;
    std::string statusString() const;
    bool wantsHoldMusic() const;
    WXDialRequestRef redialPrompt() const;
    bool wasDeclined() const;
    bool hasFailed() const;
    void resumeCallFromSource(const std::string& source) const;
    void disconnectWithReason(int32_t reason, const std::string& source) const;
    void logWithReason(const std::string& reason, bool indented) const;
    std::string description() const override;
    std::string _outgoingStatusStringWithLabel(const std::optional<std::string>& label) const;
    WXCallRef _firstWXCall() const { return calls_.empty() ? nullptr : calls_.front(); }
    const std::vector<WXCallRef>& WXCalls() const { return calls_; }
    void setWXCalls(std::vector<WXCallRef> calls);

    static std::vector<std::shared_ptr<QOFCall>> callsFromWXCalls(const std::vector<WXCallRef>& calls);
    static std::shared_ptr<QOFCall> currentCallFromCalls(const std::vector<std::shared_ptr<QOFCall>>& calls);
    static int32_t callSupportForService(int32_t service);
    static std::string descriptionForIncomingCallService(int32_t service);
    static std::string descriptionForCallService(int32_t service);
    static std::string descriptionForCallStatus(int32_t status);
    static std::string descriptionForCallSupport(int32_t support);
    static std::optional<std::string> _errorAlertMessageForDisconnectedReason(int32_t reason);

protected:
    QOFCall() = default;

private:
    std::vector<WXCallRef> calls_;
};
using QOFCallRef = std::shared_ptr<QOFCall>;
