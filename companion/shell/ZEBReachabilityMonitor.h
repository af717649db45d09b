#pragma once

// The phone's connectivity as the companion app sees it: whether the network
// is reachable, whether over Wi-Fi rather than cellular, whether Bluetooth is
// on (ZEBReachabilityMonitor); and a check that the services setup relies on
// answer at all (ZEBBruteForceNetworkReachabilityMonitor).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char ZEBReachabilityMonitorChangedNotification[] = "ZEBReachabilityMonitorChangedNotification";
// The maker's main web domain, watched for reachability (configuration).
inline constexpr const char ZEBReachabilityHost[] = "www.orvane.example";

// The app default "__SkipReachabilityChecks".
bool ZEBShouldSkipReachabilityChecks();

class ZEBReachabilityMonitor : public KQObject, public RVCentralManagerDelegate {
    KQ_CLASS(ZEBReachabilityMonitor, KQObject)

public:
    static std::shared_ptr<ZEBReachabilityMonitor> sharedMonitor();
    ~ZEBReachabilityMonitor() override;

    void startMonitoring();
    void stopMonitoring();

    bool isNetworkReachable() const { return isNetworkReachable_; }
    void setIsNetworkReachable(bool value) { isNetworkReachable_ = value; }
    bool isConnectedOverWifi() const { return isConnectedOverWifi_; }
    void setIsConnectedOverWifi(bool value) { isConnectedOverWifi_ = value; }
    bool isBluetoothAvailable() const { return isBluetoothAvailable_; }
    void setIsBluetoothAvailable(bool value) { isBluetoothAvailable_ = value; }

    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& manager) override;

protected:
    ZEBReachabilityMonitor();

private:
    void _reachabilityChanged(const KQDictionary& userInfo);

    std::shared_ptr<RVCentralManager> manager_;
    uint64_t observer_ = 0;
    bool isNetworkReachable_ = false;
    bool isConnectedOverWifi_ = false;
    bool isBluetoothAvailable_ = true;
};

// Class operations only; main thread. Every completion gets one boolean, on
// the main thread. A check asked while one of its kind runs is dropped (its
// completion is never called).
class ZEBBruteForceNetworkReachabilityMonitor : public KQObject {
    KQ_CLASS(ZEBBruteForceNetworkReachabilityMonitor, KQObject)

public:
    using Completion = std::function<void(bool reachable)>;
    static constexpr double kRequestTimeout = 10;

    static const std::vector<std::string>& checkDomains();
    // Tests: other endpoints (dropped by the test reset); empty restores the built-in list.
    static void setCheckDomainsForTesting(std::vector<std::string> domains);
    // YES when every endpoint answered without an error.
    static void checkServerReachabilityWithCompletion(Completion completion);
    static void checkServerReachability(const std::string& server, Completion completion);

protected:
    ZEBBruteForceNetworkReachabilityMonitor() = default;

private:
    // Results are keyed by the endpoint asked: a redirect or an error that
    // names no failing URL still counts for its endpoint.
    static void checkCompleteStateForEndpoint(const std::string& endpoint, bool responded, const KQErrorRef& error);
    static void issueResponse();
    static void _issueResponse(bool reachable);
};
