#pragma once

// The telephony service as its clients see it: the cellular data usage
// policy of an app. The policies are a setting of the service (domain
// "com.kq.telephony", key "CellularDataPolicies": bundle ID to a dictionary
// whose "DataUsage" is "AlwaysAllow", "WiFiOnly" or "Never"), so tests and
// tools script them and every process reads the same ones.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char KQTelephonyDataUsageKey[] = "DataUsage";
inline constexpr const char KQTelephonyDataUsageAlwaysAllow[] = "AlwaysAllow";

class KQTelephonyClient : public KQObject {
    KQ_CLASS(KQTelephonyClient, KQObject)

public:
    // None while the service is unavailable.
    static std::shared_ptr<KQTelephonyClient> initWithQueueClientName(KQQueueRef queue, std::string clientName);
    const std::string& clientName() const { return clientName_; }
    // None when the app has no policy.
    std::optional<KQDictionary> cellularDataPolicyForBundleID(const std::string& bundleID) const;

protected:
    KQTelephonyClient() = default;

private:
    KQQueueRef queue_;
    std::string clientName_;
};

class KQTelephonyTesting {
public:
    // A policy's "DataUsage" value; none removes the app's policy.
    static void setCellularDataUsage(const std::string& bundleID, const std::optional<std::string>& usage);
    static void setServiceAvailable(bool available);
    static void reset();
};
