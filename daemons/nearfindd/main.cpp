#include <cstdio>
#include <cstring>

#include "daemons/nearfindd/JEQRemoteFindLocally.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fputs("usage: nearfindd\n"
                   "  Lets the watch find the phone and local clients ping the watch; started on demand by the launch host.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return KQDaemonRuntime::main(argc, argv, "nearfindd", [] { JEQStartFinder(); });
}
