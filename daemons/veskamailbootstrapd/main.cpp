#include <cstdio>
#include <cstring>

#include "daemons/veskamailbootstrapd/VMBBootstrap.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fputs("usage: veskamailbootstrapd\n"
                   "  Keeps the mail app running for the watch's mail sync; woken by the device link's wake-up services.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return KQDaemonRuntime::main(argc, argv, "veskamailbootstrapd", [] { VMBStartDaemon(); });
}
