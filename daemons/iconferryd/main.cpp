#include <cstdio>
#include <cstring>

#include "daemons/iconferryd/ZUKMain.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fputs("usage: iconferryd\n"
                   "  Moves app icons between the phone and its watch; started on demand by the launch host.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return KQDaemonRuntime::main(argc, argv, "iconferryd", [] {
        static ZUKStartedObjects started = ZUKStartServing();
        (void)started;
    });
}
