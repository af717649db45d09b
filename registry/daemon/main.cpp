/*
 * Starts the registry daemon: it restricts file permissions, then hands the runtime a start block.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/launch/KQDaemonRuntime.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXPairingDaemonEntry.h"

int main(int argc, char** argv) {
    // Every file and folder the daemon makes is its owner's only.
    ::umask(077);
    return KQDaemonRuntime::main(argc, argv, "veskaregistryd", "The registry of paired watches: pairing, switching, unpairing and migration.", [] {
        // Set before the entry starts, so a termination during startup already has its handler;
        // the shared daemon is looked up only then.
        KQDaemonRuntime::setTerminationHandler([] { VXPairingDaemon::sharedInstance()->sigTerm(); });
        VXPairingDaemonEntry::start([](uint32_t seconds) { ::sleep(seconds); });
    });
}
