#pragma once

// What the watch settings list asks of the companion settings framework
// beyond the notification-pane base: version and capability tests of a
// watch and whether the user removed a phone app that comes with the system.

#include <string>

#include "platform/kits/registry/VXPairedDeviceRegistry.h"

// The watch runs a system version at least `minimum` and below `below` (major.minor texts; empty: no
// maximum); NO for no watch.
bool XKTIsDeviceCompatibleWithVersions(const std::string& minimum, const std::string& below,
                                       const VXPairedDeviceRegistry::DeviceRef& device);
bool XKTDeviceHasCellularDataCapability(const VXPairedDeviceRegistry::DeviceRef& device);
bool XKTSystemAppIsRemoved(const std::string& bundleIdentifier);
inline constexpr const char XKTBreatheAppCapabilityKey[] = "breatheApp";
inline constexpr const char XKTBreatheAppCapabilityUUID[] = "A1B6C7D2-4E3F-4B8A-9C1D-2E5F6A7B8C91";
// Watches the locating service can find themselves; watches that move their apps to a new app model.
inline constexpr const char XKTSeekwellWatchCapabilityKey[] = "02168E84-5DD8-4B19-9204-A79F04B33A32";
inline constexpr const char XKTAppMigrationCapabilityKey[] = "9D3E6C1A-52B7-4F08-A6E4-1C8B7F20D593";
