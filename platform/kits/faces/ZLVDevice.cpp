#include "platform/kits/faces/ZLVDevice.h"

#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

std::shared_ptr<ZLVDevice> ZLVDevice::deviceForVXDeviceUUID(const KQUUID& uuid) {
    return std::shared_ptr<ZLVDevice>(new ZLVDevice(uuid));
}

std::shared_ptr<ZLVDevice> ZLVDevice::currentDevice() {
    return std::shared_ptr<ZLVDevice>(new ZLVDevice(std::nullopt));
}

std::string ZLVDevice::description() const {
    return "<ZLVDevice " + (uuid_ ? uuid_->UUIDString() : std::string("current")) + ">";
}

std::optional<KQUUID> ZLVDeviceUUIDForVXDevice(const std::shared_ptr<const VXDevice>& device) {
    return device ? device->pairingID() : std::nullopt;
}

uint32_t ZLVDeviceVXProductVersionForVXDevice(const std::shared_ptr<const VXDevice>& device) {
    return VXBriselVersionForRemoteDevice(device);
}
