#include <cstdio>
#include <cstring>

#include "daemons/snapsyncd/SNPSSyncDaemon.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fputs("usage: snapsyncd\n"
                   "  Receives the watch's screenshots, screen recordings and face image; started on demand by the launch host.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return KQDaemonRuntime::main(argc, argv, "snapsyncd", [] {
        if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({SNPSServiceName}))
            KQLogError(KQLogDefaultHandle(), "No watch simulator: the watch cannot be reached");
        static std::shared_ptr<SNPSSyncDaemon> daemon = SNPSSyncDaemon::init();
        (void)daemon;
    });
}
