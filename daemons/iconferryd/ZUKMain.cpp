#include "daemons/iconferryd/ZUKMain.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "daemons/iconferryd/ZUKDaemon.h"
#include "daemons/iconferryd/ZUKSync.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/devicelink/QLXSyncedPreferences.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/launch/KQDaemonRuntime.h"

const std::vector<ZUKSignalTableEntry>& ZUKSignalTable() {
    static const std::vector<ZUKSignalTableEntry> table = {
        {SIGTERM,
         [] {
             KQLogDefault(zuk_daemon_log(), "exiting on SIGTERM");
             KQDaemonRuntime::exitNow(0);
         }},
    };
    return table;
}

namespace {

void installSignalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The runtime owns the signal sources (ignored disposition, a source on
        // the main queue); SIGTERM's runs the table's handler in place of its own exit.
        for (const auto& entry : ZUKSignalTable()) {
            KQLogDefault(zuk_daemon_log(), "setting up signal handler for %@", int64_t(entry.signal));
            if (entry.signal == SIGTERM) KQDaemonRuntime::setTerminationHandler(entry.handler);
        }
    });
}

}  // namespace

ZUKStartedObjects ZUKStartServing() {
    installSignalHandlers();
    const char* transport = std::getenv("KQ_TRANSPORT");
    if (transport && std::string(transport) == "sockets") {
        if (QLXSocketLink::install({ZUKDeviceLinkServiceName}))
            QLXSyncedPreferences::install();  // the prelaunch stage's "StartDate" goes to the watch
        else
            KQLogError(zuk_daemon_log(), "No watch simulator: the watch cannot be reached");
    }
    ZUKStartedObjects started;
    started.sync = ZUKSync::init();
    started.prelaunch = ZUKPrelaunchSync::init();
    started.daemon = ZUKDaemon::sharedInstance();
    return started;
}
