#include "daemons/callmirrord/QOFCall.h"
#include "daemons/callmirrord/QOFTelephonyReplicationHost.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/kits/watchphone/QOFCallReplication.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    const char* program = argv[0];
    return KQDaemonRuntime::main(argc, argv, "callmirrord", [program] {
        // The replication's calls travel to the watch over the device link.
        if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({QOFCallReplicationServiceName}))
            KQLogError(QOFLog(), "No watch simulator: calls stay on the phone");
        QOFTelephonyReplicationHost::start(program);
        KQDaemonRuntime::setTerminationHandler(
            [] { QOFTelephonyReplicationHost::handleTermination([](int status) { KQDaemonRuntime::exitNow(status); }); });
    });
}
