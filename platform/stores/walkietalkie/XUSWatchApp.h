#pragma once

// What other processes read of the walkie-talkie watch app: its synced
// settings domain (the framework's own domain) and the key saying whether the
// watch app is installed. Log through XUSLogDefault.

inline constexpr const char XUSSettingsDomain[] = "com.orvane.cuplink";
inline constexpr const char XUSWatchAppInstalledKey[] = "WatchAppInstalled";
