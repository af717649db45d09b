#include <string>

#include "platform/core/KQCommandLine.h"
#include "platform/tools/kqhostd/KQLaunchHost.h"

int main(int argc, char** argv) {
    const char* usage =
        "usage: kqhostd [--verbose]\n"
        "  The launch host of the state root ($KQ_ROOT): starts each daemon of the root's launch configurations\n"
        "  (System/Share/LaunchDaemons, and the watch-support daemons' VeskaLaunchDaemons) on demand and carries\n"
        "  system-wide notifications, until SIGTERM or SIGINT. Once it serves it prints one line,\n"
        "  \"kqhostd ready root=<root> daemons=<count>\"; its log (var/log/kqhostd.log) names the daemons.\n"
        "  --verbose  the ready line also lists every daemon's label (\" labels=<label>,...\")";
    const bool verbose = argc == 2 && std::string(argv[1]) == "--verbose";
    if (argc > 1 && !verbose) return kq::usageStatus(usage, kq::commandLineAsksForHelp(argc, argv));
    return kq::host::runLaunchHost(verbose);
}
