#include "daemons/leashwatchd/LPCompanionProximity.h"
#include "platform/core/KQCommandLine.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1)
        return kq::usageStatus("usage: leashwatchd\n"
                               "  Warns when the phone and its watch drift apart; started at load and kept alive by the launch host.",
                               kq::commandLineAsksForHelp(argc, argv));
    return KQDaemonRuntime::main(argc, argv, "leashwatchd", [] { LPStartLeashMonitor(); });
}
