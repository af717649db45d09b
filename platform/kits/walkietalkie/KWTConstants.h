#pragma once

// What other processes read of the walkie-talkie app: its synced settings
// domain, the key saying whether its watch app is installed, its log handle.

#include "platform/log/KQLog.h"

inline constexpr const char KWTSettingsDomain[] = "com.orvane.walkietalkie.settings";
inline constexpr const char KWTWatchAppInstalledKey[] = "WatchAppInstalled";
inline KQLogHandle kwt_log() { return KQLogCreate("com.orvane.walkietalkie", "default"); }
