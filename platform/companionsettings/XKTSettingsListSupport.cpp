#include "platform/companionsettings/XKTSettingsListSupport.h"

#include <cstdlib>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQInstalledApplications.h"

namespace {

// major * 1000 + minor; -1 when the text does not start with a number.
long versionNumber(const std::string& text) {
    char* end = nullptr;
    const long major = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return -1;
    long minor = 0;
    if (*end == '.') minor = std::strtol(end + 1, nullptr, 10);
    return major * 1000 + minor;
}

}  // namespace

bool XKTIsDeviceCompatibleWithVersions(const std::string& minimum, const std::string& below,
                                       const VXPairedDeviceRegistry::DeviceRef& device) {
    if (!device) return false;
    const KQValue version = device->valueForProperty(VXDevicePropertySystemVersion);
    const long watch = version.isString() ? versionNumber(version.stringValue()) : -1;
    return watch >= 0 && watch >= versionNumber(minimum) && (below.empty() || watch < versionNumber(below));
}

bool XKTDeviceHasCellularDataCapability(const VXPairedDeviceRegistry::DeviceRef& device) {
    return XKTDeviceHasCapabilityForString(device, XKTCellularDataCapabilityKey);
}

bool XKTSystemAppIsRemoved(const std::string& bundleIdentifier) { return KQInstalledApplications::isRemovedSystemApp(bundleIdentifier); }
