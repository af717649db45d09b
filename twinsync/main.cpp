#include "platform/launch/KQDaemonRuntime.h"
#include "twinsync/core/XTDaemon.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "twinsyncd", [] { XTDaemon::startServing(); });
}
