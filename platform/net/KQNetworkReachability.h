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
// The host's 32-bit flag word, four bytes in host order (a data value).
inline constexpr const char* KQNetworkReachabilityFlagsKey = "KQNetworkReachabilityFlagsKey";
inline constexpr uint32_t KQNetworkReachabilityFlagsReachable = 1u << 1;
// The route goes over the cellular network.
inline constexpr uint32_t KQNetworkReachabilityFlagsIsWWAN = 1u << 18;

// The host's current flags; none when they cannot be read. A host nothing
// was reported for is reachable.
std::optional<uint32_t> KQNetworkReachabilityGetFlags(const std::string& host);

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
// Reports `reachable` for `host` to its observers (flags: reachable or 0).
void setReachable(const std::string& host, bool reachable);
// Reports the flag word (reachable when it holds the reachable flag).
void setFlags(const std::string& host, uint32_t flags);
// KQNetworkReachabilityGetFlags fails for the host until the next report.
void setFlagsUnreadable(const std::string& host);
int observerCount(const std::string& host);
}  // namespace KQNetworkReachabilityTesting
