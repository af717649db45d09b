#pragma once

// The bulletin apps settings of the watch: one record per phone app in the
// synced domain XKTPinwallAppsSettingsDomain, keyed by the app's bundle
// identifier, that the phone's bulletin forwarding reads again after
// XKTPinrelayPWSectionsDidChangeNotification (system-wide). And the watch
// capabilities the notification lists test.

#include "platform/companionsettings/XKTNotificationAppController.h"

inline constexpr const char XKTPinwallAppsSettingsDomain[] = "com.orvane.veskabulletins.apps";
inline constexpr const char XKTVeskaBulletinSectionId[] = "veskaBulletinSectionId";
inline constexpr const char XKTVeskaBulletinUpdateTimestamp[] = "veskaBulletinUpdateTimestamp";
// XKTVeskaBulletinShowsAlerts is the notification-pane base's.
inline constexpr const char XKTVeskaBulletinShowsCustomSettings[] = "veskaBulletinShowsCustomSettings";
inline constexpr const char XKTPinrelayPWSectionsDidChangeNotification[] = "com.orvane.pinrelay.pwSectionsDidChange";

inline constexpr const char XKTPodcastsAppCapabilityKey[] = "5B7E2D41-8C3A-4F6B-9E21-7A4C0D3B6E18";
inline constexpr const char XKTHeartRateTwoAppCapabilityKey[] = "8E4F1A62-3D5B-4C7E-A219-6B0F2C8D4A73";
inline constexpr const char XKTCuplinkCapabilityKey[] = "2C9D6E83-7A1F-4B5C-8D3E-9F0A1B2C3D84";
inline constexpr const char XKTHomeAppCapabilityKey[] = "6A3B8C94-2E5D-4F7A-B1C3-D4E5F6A7B895";
inline constexpr const char XKTNewsAppCapabilityKey[] = "9F1E2D3C-4B5A-4C6D-8E7F-0A1B2C3D4EA6";
