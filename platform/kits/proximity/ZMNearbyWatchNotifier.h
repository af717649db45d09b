#pragma once

// The pairing-proximity library's nearby-watch notifier: whether the
// companion app is gone, whether nearby watches are wanted, and short
// discoveries of them. There is no radio behind it: discoveries are recorded
// (test face below) and end after their interval without finding anything.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

inline constexpr const char* ZMCompanionAppIdentifier = "com.orvane.Zizazi";

class ZMNearbyWatchNotifier : public KQObject {
    KQ_CLASS(ZMNearbyWatchNotifier, KQObject)

public:
    static std::shared_ptr<ZMNearbyWatchNotifier> sharedNotifier();

    // The companion app is not installed.
    bool isWatchAppRemoved() const;
    // Discovery is wanted: the companion app is gone (the test face may say otherwise).
    bool shouldScanForNearbyDevices() const;
    // The completion gets (error, found) when the interval ends or the discovery is cancelled.
    void discoverForTimeIntervalSignalLimitCompletion(double seconds, int64_t signalLimit,
                                                      std::function<void(KQErrorRef, bool)> completion);
    void cancelDiscovery();

protected:
    ZMNearbyWatchNotifier() = default;
};

struct ZMDiscoveryRecord {
    double seconds;
    int64_t signalLimit;
};

namespace ZMNearbyWatchNotifierTesting {
// Overrides the scanning condition; none goes back to the default.
void setShouldScan(std::optional<bool> shouldScan);
std::vector<ZMDiscoveryRecord> discoveries();
int cancelCount();
void reset();
}  // namespace ZMNearbyWatchNotifierTesting

// The proximity event host: opens a plug-in by path and calls its entry
// "init_proximity_module". False with the loader's message when it cannot.
class ZMProximityEventHost {
public:
    static bool loadPlugin(const std::string& path, std::string* error = nullptr);
};
