/*
 * Matches device-link devices with message senders and with registry devices, by linear search or
 * registry lookup, giving null when nothing fits.
 */
#include "platform/devicelink/QLXRegistryDevices.h"

#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

QLXDeviceRef QLXNearbyDeviceForFromID(const QLXService& service, const std::string& fromID) {
    // An empty sender must not match a device whose own identifier is empty.
    if (fromID.empty()) return nullptr;
    for (const auto& device : service.devices())
        if (device->isNearby() && QLXCopyIDForDevice(device) == fromID) return device;
    return nullptr;
}

std::shared_ptr<const VXDevice> VXDeviceForQLXDevice(const QLXDeviceRef& device) {
    if (!device) return nullptr;
    // The registry is asked with the identifier's text form, while the reverse lookup below
    // compares UUID values.
    return VXPairedDeviceRegistry::sharedInstance()->deviceForBTDeviceID(device->nsuuid().UUIDString());
}

QLXDeviceRef QLXDeviceForVXDevice(const std::shared_ptr<const VXDevice>& device, const std::vector<QLXDeviceRef>& devices) {
    if (!device) return nullptr;
    const KQValue bluetooth = device->valueForProperty(VXDevicePropertyBluetoothIdentifier);
    // A registry device without a Bluetooth UUID cannot be matched.
    if (!bluetooth.isUUID()) return nullptr;
    for (const auto& candidate : devices)
        if (candidate && candidate->nsuuid() == bluetooth.uuidValue()) return candidate;
    return nullptr;
}
