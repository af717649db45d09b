#pragma once

// The platform the connectivity daemon's monitor stands on, faked: a
// registry daemon, a watch app registry and the usage-prediction library.

#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/KQClock.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/libs/usageprediction/KQUsagePrediction.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/KQTestWatchAppRegistry.h"
#include "platform/testing/VXTestRegistry.h"
#include "watchapp-connectivity/monitor/JVDOperations.h"

class JVDPlatformTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::init();
        apps = KQTestWatchAppRegistry::init();
        apps->startListening();
    }
    void TearDown() override {
        apps->invalidate();
        runUntilQuiet();
        apps.reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }

    // A paired, active watch with the properties the monitor reads.
    KQUUID pairWatch(const std::string& name = "Ann's Watch") {
        VXTestRegistryDevice device;
        device.name = name;
        device.properties = KQDictionary{{KQValue(VXDevicePropertyHWModelString), KQValue("B7")},
                                         {KQValue(VXDevicePropertyProductType), KQValue("Wrist66,11")},
                                         {KQValue(VXDevicePropertySystemName), KQValue("Brisel")},
                                         {KQValue(VXDevicePropertySystemVersion), KQValue("9.1")},
                                         {KQValue(VXDevicePropertySystemBuildVersion), KQValue("9T120")}};
        return registry->addDevice(device);
    }

    static KQDictionary appInfo(int64_t kit, std::optional<std::string> phone, std::optional<std::string> extension,
                                int64_t status, std::optional<std::string> uniqueID) {
        return KQTestWatchAppRegistry::appInfo(kit, std::move(phone), std::move(extension), status, std::move(uniqueID));
    }

    // Two installed watch apps (a and b, b with complications).
    void seedApps() {
        KQDictionary installed{
            {KQValue("com.a.watchapp"), KQValue(appInfo(2, "com.a", "com.a.ext", 2, "aaaa-1"))},
            {KQValue("com.b.watchapp"), KQValue(appInfo(2, "com.b", "com.b.ext", 3, "BBBB-2"))}};
        apps->setInstalledApplications(installed);
        apps->setInstalledComplications(KQDictionary{{KQValue("com.b.watchapp"), KQValue(KQDictionary())}});
    }

    static double uptime() { return KQClock::now(KQClockKind::Uptime); }

    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<KQTestWatchAppRegistry> apps;
};
