// migration-host: the data-migration host. Runs the migrator bundles of its
// folder under the root in name order and prints, per bundle, the data-class
// name and the migrator's answer ("Rorovuz: YES"); a bundle that does not run
// prints its error. Exits 0 when every migrator ran and answered YES, else 1;
// a bad command line exits 2. When a simulated watch runs, the keys the
// migrators push to the watch travel over the device link.
#include <cstdio>
#include <string>

#include "platform/core/KQCommandLine.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/devicelink/QLXSyncedPreferences.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQDataMigrator.h"

int main(int argc, char** argv) {
    const std::string usage = std::string("usage: migration-host [--folder <system path>]\n"
                                          "  The data-migration host: runs the data migrator bundles of a folder in name order,\n"
                                          "  as the system's data migration does, and prints each migrator's answer.\n"
                                          "  --folder <system path>   the folder, a path under the root (default ") +
                              KQDataMigratorsFolder + ")";
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    std::string folder = KQDataMigratorsFolder;
    if (argc == 3 && std::string(argv[1]) == "--folder" && argv[2][0] == '/') folder = argv[2];
    else if (argc != 1) return kq::usageStatus(usage, false);

    // The active watch is the registry's; pushes reach it through the simulator when one answers.
    VXPairedDeviceRegistry::sharedInstance();
    if (KQDaemonRuntime::usesSockets() && QLXSocketLink::install()) QLXSyncedPreferences::install();

    int status = 0;
    for (const auto& result : KQRunDataMigratorsInFolder(KQRoot::resolve(folder))) {
        if (result.error) {
            std::printf("%s: not run (%s)\n", result.bundleName.c_str(), result.error->description().c_str());
            status = 1;
            continue;
        }
        std::printf("%s: %s\n", result.dataClassName.c_str(), result.migrated ? "YES" : "NO");
        if (!result.migrated) status = 1;
    }
    std::fflush(stdout);
    // Work the migrators started without waiting (their completions log) ends first.
    KQQueue::main()->after(0.5, [] { KQRunLoop::main().stop(); });
    KQRunLoop::main().run();
    return status;
}
