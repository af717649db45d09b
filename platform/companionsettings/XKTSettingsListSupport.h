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
