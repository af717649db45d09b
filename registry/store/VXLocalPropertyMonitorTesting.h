#pragma once

// Test face of the local property monitor: replaces one getter of the table
// until the next test reset.

#include <string>

#include "registry/store/VXLocalPropertyMonitor.h"

namespace VXLocalPropertyMonitorTesting {
void replaceGetter(const std::string& propertyKey, VXLocalPropertyMonitor::Getter getter);
}  // namespace VXLocalPropertyMonitorTesting
