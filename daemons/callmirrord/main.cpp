#include "daemons/callmirrord/QOFTelephonyReplicationHost.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    const char* program = argv[0];
    return KQDaemonRuntime::main(argc, argv, "callmirrord", [program] {
        QOFTelephonyReplicationHost::start(program);
        KQDaemonRuntime::setTerminationHandler(
            [] { QOFTelephonyReplicationHost::handleTermination([](int status) { KQDaemonRuntime::exitNow(status); }); });
    });
}
