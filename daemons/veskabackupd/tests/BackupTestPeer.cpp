// The backup daemon's registry in its integration tests:
//
//   backup_test_peer registry <watch UUID> <watch UUID>
//     Serves the registry service (VXTestRegistry) with two paired watches,
//     the second active (the new watch a backup is restored onto); each one's
//     device-link identifier is its UUID (the watch simulator's device). The first watch's synced domain
//     "com.test.backup" holds {"color": "blue", "count": 3} and its synced
//     backup folder one file. Prints "registry ready" once listening.

#include <cstdio>
#include <string>

#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

std::shared_ptr<VXTestRegistry> gRegistry;

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--help") {
        std::printf("usage: backup_test_peer registry <watch UUID> <watch UUID>\n");
        return 0;
    }
    if (mode != "registry" || argc != 4) {
        std::fprintf(stderr, "usage: backup_test_peer registry <watch UUID> <watch UUID>\n");
        return 2;
    }
    auto first = KQUUID::initWithUUIDString(argv[2]);
    auto second = KQUUID::initWithUUIDString(argv[3]);
    if (!first || !second) return 2;
    return KQDaemonRuntime::main(1, argv, "backup-test-registry", "A watch-backup peer for the tests.", [first, second] {
        gRegistry = VXTestRegistry::init();
        for (const auto& [id, name, active] : {std::tuple{*first, "First Watch", false}, std::tuple{*second, "Second Watch", true}}) {
            VXTestRegistryDevice watch;
            watch.pairingID = id;
            watch.name = name;
            watch.active = active;
            watch.properties = {{VXDevicePropertyBluetoothIdentifier, id.UUIDString()},
                                {VXDevicePropertySystemVersion, "4.0"}, {VXDevicePropertySystemName, "Brisel"}};
            gRegistry->addDevice(watch);
        }
        const std::string store = gRegistry->pairingDataStorePath(*first);
        auto accessor = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore("com.test.backup", *first, store);
        accessor->setObjectForKey("blue", "color");
        accessor->setObjectForKey(int64_t(3), "count");
        auto fm = KQFileManager::defaultManager();
        fm->createDirectoryAtPath(store + "/PreferencesSync/Backup", true, {});
        fm->writeData(KQData{'s', 'y', 'n', 'c'}, store + "/PreferencesSync/Backup/state");
        gRegistry->startListening();
        std::printf("registry ready\n");
        std::fflush(stdout);
    });
}
