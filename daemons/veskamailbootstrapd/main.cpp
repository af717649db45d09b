#include "daemons/veskamailbootstrapd/VMBBootstrap.h"
#include "platform/core/KQCommandLine.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1)
        return kq::usageStatus("usage: veskamailbootstrapd\n"
                               "  Keeps the mail app running for the watch's mail sync; woken by the device link's wake-up services.",
                               kq::commandLineAsksForHelp(argc, argv));
    return KQDaemonRuntime::main(argc, argv, "veskamailbootstrapd", [] { VMBStartDaemon(); });
}
