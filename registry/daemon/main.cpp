#include <unistd.h>

#include "platform/launch/KQDaemonRuntime.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXPairingDaemonEntry.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskaregistryd", [] {
        KQDaemonRuntime::setTerminationHandler([] { VXPairingDaemon::sharedInstance()->sigTerm(); });
        VXPairingDaemonEntry::start([](uint32_t seconds) { ::sleep(seconds); });
    });
}
