#include "platform/core/KQCommandLine.h"
#include "platform/tools/kqhostd/KQLaunchHost.h"

int main(int argc, char** argv) {
    if (argc > 1)
        return kq::usageStatus("usage: kqhostd\n"
                               "  the launch host of the state root ($KQ_ROOT): starts daemons on demand and carries\n"
                               "  system-wide notifications; it takes no arguments.",
                               kq::commandLineAsksForHelp(argc, argv));
    return kq::host::runLaunchHost();
}
