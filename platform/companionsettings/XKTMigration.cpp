/*
 * Sorts the registry's watches for migration by two facts: whether a watch can be taken over, and
 * whether the user has consented. One shared search finds the watches that qualify, and both
 * listing functions build on it. Nothing is cached here, so every call reflects the registry as it
 * is at that moment.
 */
#include "platform/companionsettings/XKTMigration.h"

#include "platform/kits/registry/VXMigrator.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

void XKTMigrateDevices(const std::vector<std::shared_ptr<const VXDevice>>& devices) {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    for (const auto& device : devices) registry->setMigrationConsentedForDevice(device, true);
}

namespace {

std::vector<std::shared_ptr<const VXDevice>> migrationCandidates() {
    return VXPairedDeviceRegistry::sharedInstance()->getAllDevicesWithArchivedDevicesMatching(
        [](const VXPairedDeviceRegistry::DeviceRef& device) {
            // The null test has to come first, because the two after it dereference the device.
            if (!device || device->isPaired() || device->isArchived()) return false;
            KQValue cloud = device->valueForProperty(VXDevicePropertyMigrationQLXCloudIdentifier);
            // An identifier that is an empty string counts as absent, just like a nil one.
            return !cloud.isNil() && !(cloud.isString() && cloud.stringValue().empty());
        });
}

bool consented(const std::shared_ptr<const VXDevice>& device) {
    return device->valueForProperty(VXDevicePropertyMigrationConsent).boolValue();
}

}  // namespace

std::vector<std::shared_ptr<const VXDevice>> XKTMigrationDevices() {
    auto devices = migrationCandidates();
    // Filters the local copy only; erase_if keeps the order of the watches that remain.
    std::erase_if(devices, consented);
    return devices;
}

std::optional<std::vector<std::shared_ptr<const VXDevice>>> XKTPairingPendingMigrationDevices() {
    // The consented ones are the migrator's; the list exists once any watch of another phone is known.
    auto pending = VXMigrator::sharedMigrator()->migratableDevices();
    // The candidates are searched only when nothing is pending. One candidate without consent and
    // nothing pending gives an empty list, while no candidate at all gives nullopt, so callers
    // must tell the two apart.
    if (pending.empty() && migrationCandidates().empty()) return std::nullopt;
    return pending;
}
