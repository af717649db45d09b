#pragma once

// The registry side of a paired watch that syncs faces, for tests that run
// the face daemon through the launch host: the companion app it serves is
// installed, and a test registry lists the watch.

#include <filesystem>
#include <memory>
#include <string>

#include "faces/sync/QELDTandemlinkWrapper.h"
#include "platform/core/KQUUID.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/VXTestRegistry.h"

inline std::shared_ptr<VXTestRegistry> QELDTestListFaceSyncWatch(const std::string& root, const char* pairingID) {
    // The daemon serves the companion app only while it is installed.
    std::filesystem::create_directories(root + "/etc");
    KQPlist::write(KQArray{"com.orvane.Zizazi"}, root + "/etc/installed-applications.plist", KQPlistFormat::XML);
    VXTestRegistryDevice device;
    device.pairingID = *KQUUID::initWithUUIDString(pairingID);
    device.capabilities = {QELDFaceSyncCapability};
    device.properties = {{VXDevicePropertySystemVersion, "4.0"}};
    auto registry = VXTestRegistry::init();
    registry->addDevice(device);
    registry->startListening();
    return registry;
}
