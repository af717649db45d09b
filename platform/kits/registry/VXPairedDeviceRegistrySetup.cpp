// What the setup flow reads of the registry beyond the device lists: the
// published status and compatibility state, and the paired-count limit.

#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

namespace {

// Values of the status code property; reaching this one is what sets off the notice that pairing
// has begun.
constexpr int64_t kStatusPairing = 1;
constexpr int64_t kStatusReady = 2;

// Null covers three cases alike: no collection, no active ID, and an active ID without a record.
std::shared_ptr<const VXDevice> activeRecord(const std::shared_ptr<const VXDeviceCollection>& collection) {
    if (!collection) return nullptr;
    auto id = collection->activeDeviceID();
    return id ? collection->objectForKeyedSubscript(*id) : nullptr;
}

// The daemon publishes its status on the active record only; a registry that
// answers without one (no watch yet) is idle, so ready.
int64_t statusOf(const std::shared_ptr<const VXDeviceCollection>& collection) {
    // 0 is kept for a registry that gave no collection, so callers can tell that from ready. A
    // collection whose active record holds code 1 gives 1; one with no active record, or with a
    // code that isn't a number, gives 2.
    if (!collection) return 0;
    auto device = activeRecord(collection);
    KQValue code = device ? device->valueForProperty(VXDevicePropertyStatusCode) : KQValue();
    return code.isNumber() ? code.integerValue() : kStatusReady;
}

uint16_t compatibilityOf(const std::shared_ptr<const VXDeviceCollection>& collection) {
    auto device = activeRecord(collection);
    KQValue state = device ? device->valueForProperty(VXDevicePropertyCompatibilityState) : KQValue();
    // The cast keeps the low 16 bits. No record and a state that isn't a number both read as 0.
    return state.isNumber() ? static_cast<uint16_t>(state.unsignedValue()) : 0;
}

}  // namespace

// Fetches a collection for each call instead of using statusSeen_, which belongs to the change
// comparison below.
int64_t VXPairedDeviceRegistry::status() { return statusOf(fetchCollection()); }

uint16_t VXPairedDeviceRegistry::compatibilityState() { return compatibilityOf(fetchCollection()); }

// An empty matcher lets every device through.
std::vector<VXPairedDeviceRegistry::DeviceRef> VXPairedDeviceRegistry::getAllDevicesWithArchivedDevicesMatching(
    const DeviceMatcher& matcher) {
    std::vector<DeviceRef> devices;
    // The matcher sees the device before it is moved out; the vector being emptied is this call's
    // own result.
    for (auto& device : getAllDevices())
        if (!matcher || matcher(device)) devices.push_back(std::move(device));
    return devices;
}

VXPairedDeviceRegistry::DeviceMatcher VXPairedDeviceRegistry::pairedDevicesSelectorBlock() {
    return [](const DeviceRef& device) { return device && device->isPaired(); };
}

bool VXPairedDeviceRegistry::pairedDeviceCountIsLessThanMaxPairedDevices() {
    // Strictly less: true means there is room for at least one more paired watch.
    return getAllDevicesWithArchivedDevicesMatching(pairedDevicesSelectorBlock()).size() < VXMaxPairedDeviceCount;
}

// Turns two collections in a row into notices. The first call only fills the two remembered
// values, since an empty optional never counts as a change.
void VXPairedDeviceRegistry::_queue_compareStatus(const std::shared_ptr<const VXDeviceCollection>& collection) {
    const int64_t status = statusOf(collection);
    const uint16_t compatibility = compatibilityOf(collection);
    const bool statusChanged = statusSeen_ && *statusSeen_ != status;
    const bool compatibilityChanged = compatibilitySeen_ && *compatibilitySeen_ != compatibility;
    // Stored before the early return. A null collection is remembered too, as status 0 and
    // compatibility 0.
    statusSeen_ = status;
    compatibilitySeen_ = compatibility;
    if (!statusChanged && !compatibilityChanged) return;
    auto device = activeRecord(collection);
    std::vector<std::pair<std::string, KQDictionary>> notifications;
    if (statusChanged) notifications.emplace_back(VXPairedDeviceRegistryStatusDidChange, KQDictionary{{VXPairedDeviceRegistryStatusKey, status}});
    // The device goes with the notice so that its listeners can name what is pairing.
    auto withDevice = [&device](KQDictionary info) {
        if (device) info.set(VXPairedDeviceRegistryDevice, KQValue(std::shared_ptr<const KQObject>(device)));
        return info;
    };
    // Going from 2 to 1 posts the status change and then this notice; going from 1 back to 2 posts
    // the status change alone.
    if (statusChanged && status == kStatusPairing)
        notifications.emplace_back(VXPairedDeviceRegistryDeviceDidBeginPairingNotification, withDevice({}));
    if (compatibilityChanged) {
        // Posted for a change in either direction, so a return to 0 is announced as well. Without
        // an active record the notice goes out with no device.
        notifications.emplace_back(VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification,
                                   withDevice({{VXPairedDeviceRegistryCompatibilityStateKey, static_cast<uint64_t>(compatibility)}}));
    }
    postOnMainQueue(std::move(notifications));
}
