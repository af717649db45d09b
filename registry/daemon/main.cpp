#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/devicelink/QLXSocketLink.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXPairingDaemonEntry.h"
#include "registry/devicelink/VXRemoteObjectClassA.h"
#include "registry/devicelink/VXRemoteObjectClassC.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"

int main(int argc, char** argv) {
    // Every file and folder the daemon makes is its owner's only.
    ::umask(077);
    if (std::getenv("KQ_DEBUG_PRIVATE")) KQLogSetPrivateLoggingEnabled(true);
    return KQDaemonRuntime::main(argc, argv, "veskaregistryd", [] {
        KQDaemonRuntime::setTerminationHandler([] { VXPairingDaemon::sharedInstance()->sigTerm(); });
        // Between processes the watch is the simulator's, on the device link's socket.
        const char* transport = std::getenv("KQ_TRANSPORT");
        if (transport && std::strcmp(transport, "sockets") == 0)
            QLXSocketLink::install({VXRemoteObjectClassA::kServiceName, VXRemoteObjectClassC::kServiceName,
                                    VXRemoteObjectClassD::kServiceName, VXRemoteObjectCloud::kServiceName});
        VXPairingDaemonEntry::start([](uint32_t seconds) { ::sleep(seconds); });
    });
}
