#pragma once

// The companion settings kit's migration of watches from another phone to
// this one: granting the user's consent, which the registry keeps.
//
// Our reading of the registry's records: a watch of another phone that this
// phone can take over carries a migration cloud identifier and is not
// paired here; without the user's consent it requires migration. A watch
// whose migration is pending is one the migrator lists (consented, not
// paired here).

#include <memory>
#include <optional>
#include <vector>

#include "platform/kits/registry/VXDevice.h"

void XKTMigrateDevices(const std::vector<std::shared_ptr<const VXDevice>>& devices);

// Watches that require migration (no consent yet), in the registry's order.
std::vector<std::shared_ptr<const VXDevice>> XKTMigrationDevices();
// Watches whose migration is pending; none when no watch of another phone is known at all.
std::optional<std::vector<std::shared_ptr<const VXDevice>>> XKTPairingPendingMigrationDevices();
