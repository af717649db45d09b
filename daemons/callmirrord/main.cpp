#include "daemons/callmirrord/QOFCall.h"
#include "daemons/callmirrord/QOFTelephonyReplicationHost.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/watchphone/QOFCallReplication.h"
#include "platform/launch/KQDaemonRuntime.h"

namespace {

// The replication's calls travel to the watch over the device link. Started
// at load, the daemon may come before the watch simulator: it asks again each second.
void installDeviceLink(bool first) {
    if (QLXSocketLink::install({QOFCallReplicationServiceName})) return;
    if (first) KQLogError(QOFLog(), "No watch simulator yet: calls stay on the phone until one answers");
    KQQueue::main()->after(1.0, [] { installDeviceLink(false); });
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argv[0];
    return KQDaemonRuntime::main(argc, argv, "callmirrord", "Replicates the phone's calls to the watch and takes its dial and answer requests.", [program] {
        if (KQDaemonRuntime::usesSockets()) installDeviceLink(true);
        QOFTelephonyReplicationHost::start(program);
        KQDaemonRuntime::setTerminationHandler(
            [] { QOFTelephonyReplicationHost::handleTermination([](int status) { KQDaemonRuntime::exitNow(status); }); });
    });
}
