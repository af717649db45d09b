#include "daemons/nearfindd/JEQRemoteFindLocally.h"
#include "platform/core/KQCommandLine.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1)
        return kq::usageStatus("usage: nearfindd\n"
                               "  Lets the watch find the phone and local clients ping the watch; started on demand by the launch host.",
                               kq::commandLineAsksForHelp(argc, argv));
    return KQDaemonRuntime::main(argc, argv, "nearfindd", [] { JEQStartFinder(); });
}
