// The connectivity daemon's neighbours in its integration tests.
//
//   jvd_test_peer <pairing UUID> <watch's Bluetooth UUID> <app bundle ID>
//     Serves the registry with one paired, active watch (that pairing ID and
//     Bluetooth identifier) and the watch app registry with the app's watch
//     app installed; prints "neighbours ready" once listening.

#include <cstdio>
#include <string>

#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/testing/KQTestWatchAppRegistry.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

std::shared_ptr<VXTestRegistry> gRegistry;
std::shared_ptr<KQTestWatchAppRegistry> gApps;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: jvd_test_peer <pairing UUID> <Bluetooth UUID> <app bundle ID>\n");
        return 2;
    }
    auto pairingID = KQUUID::initWithUUIDString(argv[1]);
    auto bluetooth = KQUUID::initWithUUIDString(argv[2]);
    const std::string app = argv[3];
    if (!pairingID || !bluetooth) return 2;
    return KQDaemonRuntime::main(1, argv, "jvd-test-peer", "A connectivity peer for the tests.", [=] {
        gRegistry = VXTestRegistry::init();
        VXTestRegistryDevice watch;
        watch.name = "Test Watch";
        watch.pairingID = *pairingID;
        watch.properties = KQDictionary{{KQValue(VXDevicePropertyBluetoothIdentifier), KQValue(*bluetooth)}};
        gRegistry->addDevice(watch);
        gRegistry->startListening();
        gApps = KQTestWatchAppRegistry::init();
        gApps->setInstalledApplications(KQDictionary{
            {KQValue(app + ".watchapp"),
             KQValue(KQTestWatchAppRegistry::appInfo(2, app, app + ".watchapp.extension", 2, "AAAA-1"))}});
        gApps->setInstalledComplications(KQDictionary{});
        gApps->setWatchAppForCompanionApp(app, app + ".watchapp");
        gApps->startListening();
        std::printf("neighbours ready\n");
        std::fflush(stdout);
    });
}
