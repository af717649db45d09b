#include <cstdio>
#include <cstring>

#include "daemons/leashwatchd/LPCompanionProximity.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fputs("usage: leashwatchd\n"
                   "  Warns when the phone and its watch drift apart; started at load and kept alive by the launch host.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return KQDaemonRuntime::main(argc, argv, "leashwatchd", [] { LPStartLeashMonitor(); });
}
