#pragma once

// The setup-support gateway manager: what the phone's do-not-disturb is set
// to (schedule, who may call, repeated calls), read on request from the
// phone's do-not-disturb preferences ("com.orvane.donotdisturb.phone"); the
// test face scripts it.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/intl/KQGregorianCalendar.h"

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

protected:
    QDRGatewayManager() = default;

private:
    mutable std::mutex mutex_;
    QDRDNDState state_;
};

namespace QDRGatewayManagerTesting {
// Writes the phone's do-not-disturb preferences as the system would.
void setPhoneDNDState(const QDRDNDState& state);
}  // namespace QDRGatewayManagerTesting
