#include "platform/companionsettings/XKTMigration.h"

#include "platform/kits/registry/VXPairedDeviceRegistry.h"

void XKTMigrateDevices(const std::vector<std::shared_ptr<const VXDevice>>& devices) {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    for (const auto& device : devices) registry->setMigrationConsentedForDevice(device, true);
}
