#pragma once

// The setup-support gateway manager: what the phone's do-not-disturb is set
// to (schedule, who may call, repeated calls), read on request from the
// phone's do-not-disturb preferences ("com.orvane.donotdisturb.phone"), and
// the phone apps' notification sections, loaded on request from the bulletin
// store; the test face scripts the first. And the log dump.

#include <memory>
#include <mutex>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQError.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"

inline constexpr const char QDRPhoneDNDDomain[] = "com.orvane.donotdisturb.phone";

struct QDRDNDState {
    bool repeatedCalls = false;
    // 1 everyone, 3 favourites, 4 contacts, 5 a group; others no one.
    int64_t privilegedSenderType = 0;
    std::string allowedGroupName;
    bool scheduled = false;
    KQDateComponents from;  // hour and minute
    KQDateComponents to;
};

class QDRGatewayManager : public KQObject {
    KQ_CLASS(QDRGatewayManager, KQObject)

public:
    static std::shared_ptr<QDRGatewayManager> sharedManager();
    // Reads the phone's state now; the answers below give what was read last.
    void loadDNDState();
    QDRDNDState state() const;
    bool repeatedCalls() const { return state().repeatedCalls; }
    int64_t doNotDisturbPrivilegedSenderType() const { return state().privilegedSenderType; }
    std::string allowedGroupName() const { return state().allowedGroupName; }
    bool isScheduled() const { return state().scheduled; }
    KQDateComponents dndFromComponents() const { return state().from; }
    KQDateComponents dndToComponents() const { return state().to; }

    // Reads the bulletin store's sections now, in its order.
    void loadSections();
    // What was loaded last (copies; empty before the first load).
    std::vector<std::shared_ptr<KQBulletinSectionInfo>> sections() const;

protected:
    QDRGatewayManager() = default;

private:
    mutable std::mutex mutex_;
    QDRDNDState state_;
    std::vector<std::shared_ptr<KQBulletinSectionInfo>> sections_;
};

// Gathers the phone's and the watch's logs into
// "/var/owner/Library/Logs/CompanionLogs/<n>.txt"; the completion runs on a
// background queue with the outcome (an error on failure).
inline constexpr const char QDRLogDumpFolder[] = "/var/owner/Library/Logs/CompanionLogs";
void QDRDumpLogsWithCompletion(std::function<void(bool success, const KQErrorRef& error)> completion);

namespace QDRLogDumpTesting {
// The next dump fails.
void failNextDump();
// Dumps started since the last reset.
int dumpCount();
void reset();
}  // namespace QDRLogDumpTesting

namespace QDRGatewayManagerTesting {
// Writes the phone's do-not-disturb preferences as the system would.
void setPhoneDNDState(const QDRDNDState& state);
}  // namespace QDRGatewayManagerTesting
