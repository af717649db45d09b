#pragma once

// Test face of the store's health peripherals (emptied between tests).

#include "platform/core/KQError.h"
#include "platform/stores/health/XJHealthPeripherals.h"

namespace XJHealthPeripheralsTesting {
void addPeripheral(const XJHealthPeripheralRef& peripheral);
// The next peripheral fetch answers no list and `error`.
void failNextFetch(KQErrorRef error);
}  // namespace XJHealthPeripheralsTesting
