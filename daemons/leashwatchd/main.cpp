/*
 * Passes the daemon runtime a start block that creates the leash monitor, and returns the
 * runtime's exit status.
 */
#include "daemons/leashwatchd/LPCompanionProximity.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "leashwatchd", "Warns when the watch is left behind (runs from the start, kept alive).", [] { LPStartLeashMonitor(); });
}
