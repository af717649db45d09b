/*
 * Makes device objects for a given watch or for none in particular, answers UUID and version
 * questions about registry devices, and relays active-watch changes. The relay observes the
 * registry's notification on the main queue and posts this framework's own in its place.
 */
#include "platform/kits/faces/ZLVDevice.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQNotificationCenter.h"

std::shared_ptr<ZLVDevice> ZLVDevice::deviceForVXDeviceUUID(const KQUUID& uuid) {
    return std::shared_ptr<ZLVDevice>(new ZLVDevice(uuid));
}

std::shared_ptr<ZLVDevice> ZLVDevice::currentDevice() {
    // Having no UUID is what marks this device; description() prints it as "<ZLVDevice current>".
    return std::shared_ptr<ZLVDevice>(new ZLVDevice(std::nullopt));
}

std::string ZLVDevice::description() const {
    return "<ZLVDevice " + (uuid_ ? uuid_->UUIDString() : std::string("current")) + ">";
}

// Empty for a null device, and also when the device itself has no pairing ID.
std::optional<KQUUID> ZLVDeviceUUIDForVXDevice(const std::shared_ptr<const VXDevice>& device) {
    return device ? device->pairingID() : std::nullopt;
}

uint32_t ZLVDeviceVXProductVersionForVXDevice(const std::shared_ptr<const VXDevice>& device) {
    return VXBriselVersionForRemoteDevice(device);
}

namespace {

// Observation lasts as long as this object: the constructor registers and the destructor removes
// the same token.
struct ActiveDeviceRelay {
    KQObserverToken token;
    ActiveDeviceRelay() {
        token = KQNotificationCenter::defaultCenter().addObserverForName(
            VXPairedDeviceRegistryDeviceDidBecomeActive, nullptr, KQQueue::main(), [](const KQNotification&) {
                KQNotificationCenter::defaultCenter().postNotificationName(ZLVActiveDeviceChangedNotification);
            });
    }
    ~ActiveDeviceRelay() { KQNotificationCenter::defaultCenter().removeObserver(token); }
};

}  // namespace

void ZLVDeviceBeginActiveDeviceChangeNotifications() {
    // The shared holder keeps the relay alive after this returns; a local one would unregister at
    // once.
    KQShared<ActiveDeviceRelay>::get([] { return std::make_shared<ActiveDeviceRelay>(); });
}
