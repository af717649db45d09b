#include <cstdio>
#include <cstring>

#include "daemons/veskamedialinkagent/QOBLinkAgentMain.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fputs("usage: veskamedialinkagent\n"
                   "  Shows and controls the phone's media on the watch; started on demand by the launch host.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return KQDaemonRuntime::main(argc, argv, "veskamedialinkagent", [] { QOBLinkAgentMain::start(); });
}
