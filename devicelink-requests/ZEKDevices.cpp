/*
 * Finds the default paired device by walking the service's device list and compares devices by
 * destination identifier, keeping no state of its own.
 */
#include "devicelink-requests/ZEKDevices.h"

std::optional<QLXDeviceRef> ZEKDefaultPairedDeviceIfConnected(const QLXServiceRef& service) {
    if (!service) return std::nullopt;
    for (const auto& device : service->devices())
        if (device->isDefaultPairedDevice()) return device->isConnected() ? device : nullptr;
    return std::nullopt;
}

bool ZEKIsFromDefaultPairedDevice(const QLXServiceRef& service, const std::string& fromID) {
    if (!service) return false;
    for (const auto& device : service->devices())
        if (device->isDefaultPairedDevice()) return device->destinationIdentifier() == fromID;
    return false;
}

bool ZEKIsSameDevice(const QLXDeviceRef& a, const QLXDeviceRef& b) {
    // Null equals only null, so losing or gaining a device reads as a change.
    if (!a || !b) return !a && !b;
    return a->destinationIdentifier() == b->destinationIdentifier();
}
