#pragma once

// The companion settings kit's migration of watches from another phone to
// this one: granting the user's consent, which the registry keeps.

#include <memory>
#include <vector>

#include "platform/kits/registry/VXDevice.h"

void XKTMigrateDevices(const std::vector<std::shared_ptr<const VXDevice>>& devices);
