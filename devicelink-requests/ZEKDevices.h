#pragma once

// The paired device both center flavours talk to.

#include <optional>
#include <string>

#include "platform/devicelink/QLXService.h"

// None when the service knows no default paired device; else that device
// when connected, or null when not.
std::optional<QLXDeviceRef> ZEKDefaultPairedDeviceIfConnected(const QLXServiceRef& service);
// True when `fromID` names the default paired device.
bool ZEKIsFromDefaultPairedDevice(const QLXServiceRef& service, const std::string& fromID);
// Device objects are snapshots here: the same device is the same destination.
bool ZEKIsSameDevice(const QLXDeviceRef& a, const QLXDeviceRef& b);
