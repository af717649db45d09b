#include "daemons/distressd/SOSDaemon.h"
#include "platform/core/KQCommandLine.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1)
        return kq::usageStatus("usage: distressd\n"
                               "  Hosts the emergency-SOS engine; started on demand by the launch host for its clients.",
                               kq::commandLineAsksForHelp(argc, argv));
    return KQDaemonRuntime::main(argc, argv, "distressd", [] { SOSStartDaemon(); });
}
