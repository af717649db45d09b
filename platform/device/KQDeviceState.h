#pragma once

// Shared between the device module's parts (internal).

#include "platform/core/KQValue.h"

namespace kq::detail {

// The dictionary of "/etc/device.plist", read once per process (empty when missing).
KQDictionary deviceFacts();
void resetLockState();
void resetDeviceManagement();

} // namespace kq::detail
