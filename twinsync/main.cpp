/*
 * Hands the process to the daemon runtime, which receives the daemon's serving function as a
 * callback.
 */
#include "platform/launch/KQDaemonRuntime.h"
#include "twinsync/core/XTDaemon.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "twinsyncd", "The paired sync coordinator: runs the sync sessions of every sync client with the watch.", [] { XTDaemon::startServing(); });
}
