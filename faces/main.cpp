/*
 * Hands control to KQDaemonRuntime::main and gives it QELDDaemon::run as a block.
 */
#include "faces/daemon/QELDDaemon.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskatimekitcompaniond", "Watch faces: complications, the face gallery and face snapshots.", [] { QELDDaemon::run(); });
}
