#pragma once

// Network reachability per host, and the shared URL cache's capacities.
// No network exists here: reachability changes come from the test face
// (or a session's "reachability" step); each report reaches the
// observers of that host on their queue, with the reachable flag under
// KQNetworkReachabilityReachableKey.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char* KQNetworkReachabilityReachableKey = "KQNetworkReachabilityReachableKey";

class KQNetworkReachabilityObserver {
public:
    using Block = std::function<void(const KQDictionary& userInfo)>;
    static KQNetworkReachabilityObserver& sharedObserver();
    // A token (never 0); 0 for an empty host or no block.
    uint64_t addObserverForHost(const std::string& host, KQQueueRef queue, Block block);
    void removeObserver(uint64_t token);

private:
    KQNetworkReachabilityObserver() = default;
};

// The shared URL cache: only its capacities and disk path are kept.
class KQURLCache {
public:
    struct Settings {
        uint64_t memoryCapacity = 4 * 1024 * 1024;
        uint64_t diskCapacity = 20 * 1024 * 1024;
        std::optional<std::string> diskPath;
    };
    static void setSharedURLCache(Settings settings);
    static Settings sharedURLCache();
};

namespace KQNetworkReachabilityTesting {
// Reports `reachable` for `host` to its observers.
void setReachable(const std::string& host, bool reachable);
int observerCount(const std::string& host);
}  // namespace KQNetworkReachabilityTesting
