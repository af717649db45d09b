#include <cstdio>
#include <cstring>

#include "daemons/distressd/SOSDaemon.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fputs("usage: distressd\n"
                   "  Hosts the emergency-SOS engine; started on demand by the launch host for its clients.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return KQDaemonRuntime::main(argc, argv, "distressd", [] { SOSStartDaemon(); });
}
