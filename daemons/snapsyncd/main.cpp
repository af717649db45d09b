/*
 * Starts the daemon process, connecting it to the watch simulator first when sockets are in use.
 */
#include "daemons/snapsyncd/SNPSSyncDaemon.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "snapsyncd", "Receives the watch's screenshots, screen recordings and face image.", [] {
        if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({SNPSServiceName}))
            KQLogError(KQLogDefaultHandle(), "No watch simulator: the watch cannot be reached");
        // Static storage keeps the daemon alive after this setup callback returns.
        static std::shared_ptr<SNPSSyncDaemon> daemon = SNPSSyncDaemon::init();
        (void)daemon;
    });
}
