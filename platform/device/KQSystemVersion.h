#pragma once

// The operating system's version information, read once per process from
// "/etc/system-version.plist" under the state root (a dictionary); the test
// face replaces it.

#include <string>

#include "platform/core/KQValue.h"

inline constexpr const char* KQSystemVersionMarketingVersionKey = "MarketingVersion";
inline constexpr const char* KQSystemVersionProductVersionKey = "ProductVersion";
inline constexpr const char* KQSystemVersionBuildVersionKey = "ProductBuildVersion";
inline constexpr const char* KQSystemVersionOSReleaseKey = "OSRelease";

class KQSystemVersion {
public:
    // Every entry of the file (empty when there is none).
    static KQDictionary copySystemVersionDictionary();
    // "ProductVersion"; "" when missing.
    static std::string productVersion();
    // "OSRelease", else the running kernel's release.
    static std::string osRelease();
};
