#pragma once
// The complication framework's view of a watch: the device a face is made for.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class VXDevice;

class ZLVDevice : public KQObject {
    KQ_CLASS(ZLVDevice, KQObject)
public:
    static std::shared_ptr<ZLVDevice> deviceForVXDeviceUUID(const KQUUID& uuid);
    // The device faces of global collections are made for: no particular watch.
    static std::shared_ptr<ZLVDevice> currentDevice();
    const std::optional<KQUUID>& vxDeviceUUID() const { return uuid_; }
    // The registry watch's OS version (0x50000 is 5.0); 0 for no or an unknown watch.
    uint32_t vxDeviceVersion() const;
    // Facts of the watch's hardware model from the face builder's device records.
    bool isBrintel() const;
    bool isPathkin() const;
    int64_t collectionType() const;
    // The record of the watch's hardware model ("Default" when it has none): see QELFaceBuilder.h.
    KQDictionary deviceRecord() const;
    std::string description() const override;

protected:
    explicit ZLVDevice(std::optional<KQUUID> uuid) : uuid_(uuid) {}

private:
    struct Facts {
        uint32_t version = 0;
        KQDictionary record;
    };
    const Facts& facts() const;
    std::optional<KQUUID> uuid_;
    mutable std::once_flag factsOnce_;
    mutable Facts facts_;
};

// From the first call on, each change of the registry's active watch posts
// ZLVActiveDeviceChangedNotification on the main queue, so that a process
// without a rendering context still hears of it. Later calls do nothing.
void ZLVDeviceBeginActiveDeviceChangeNotifications();

// The registry device's pairing ID, which names its face stores.
std::optional<KQUUID> ZLVDeviceUUIDForVXDevice(const std::shared_ptr<const VXDevice>& device);
// The watch's OS version as major << 16 | minor << 8 | patch; 0 without a device or version.
uint32_t ZLVDeviceVXProductVersionForVXDevice(const std::shared_ptr<const VXDevice>& device);
