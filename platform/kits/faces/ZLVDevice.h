#pragma once
// The complication framework's view of a watch: the device a face is made for.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"

class VXDevice;

class ZLVDevice : public KQObject {
    KQ_CLASS(ZLVDevice, KQObject)
public:
    static std::shared_ptr<ZLVDevice> deviceForVXDeviceUUID(const KQUUID& uuid);
    // The device faces of global collections are made for: no particular watch.
    static std::shared_ptr<ZLVDevice> currentDevice();
    const std::optional<KQUUID>& nrDeviceUUID() const { return uuid_; }
    std::string description() const override;

protected:
    explicit ZLVDevice(std::optional<KQUUID> uuid) : uuid_(uuid) {}

private:
    std::optional<KQUUID> uuid_;
};

// The registry device's pairing ID, which names its face stores.
std::optional<KQUUID> ZLVDeviceUUIDForVXDevice(const std::shared_ptr<const VXDevice>& device);
// The watch's OS version as major << 16 | minor << 8 | patch; 0 without a device or version.
uint32_t ZLVDeviceVXProductVersionForVXDevice(const std::shared_ptr<const VXDevice>& device);
