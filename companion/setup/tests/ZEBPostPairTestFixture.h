#pragma once

// The app launched on a test registry whose one watch may lack its pairing
// data store (or not be the app's active watch), for the pages after pairing
// that write into the watch's synced preferences and tell it the crown side.

#include <string>
#include <vector>

#include "companion/setup/ZEBCrownOrientationChoiceViewController.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/prefs/QEJDomainAccessor.h"

class ZEBPostPairTest : public ZEBAppTest {
protected:
    void launchWithWatch(bool withStore = true, bool noWatch = false) {
        VXTestRegistryDevice device;
        watch = KQUUID::random();
        device.pairingID = watch;
        registry = VXTestRegistry::initListeningWithDevice(device);
        store = registry->pairingDataStorePath(watch);
        if (!withStore) registry->setProperty(watch, VXDevicePropertyLocalPairingDataStorePath, KQValue(std::string()));
        launch();
        app->updateActiveWatch(noWatch ? nullptr : VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice());
    }
    KQValue watchValue(const char* key) {
        auto domain = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(ZEBVeskaDomain, watch, store);
        domain->synchronize();
        return domain->objectForKey(key);
    }
    std::vector<std::string> crownSides() {
        std::vector<std::string> sides;
        for (const auto& r : app->zizaziController()->requests())
            if (r.rfind("crownSide", 0) == 0) sides.push_back(r);
        return sides;
    }

    KQUUID watch;
    std::string store;
};
