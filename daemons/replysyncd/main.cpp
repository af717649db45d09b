#include <cstdio>
#include <cstring>

#include "daemons/replysyncd/QCQLXService.h"
#include "daemons/replysyncd/QCReplySyncDaemon.h"
#include "daemons/replysyncd/QCReplySyncLog.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        const bool help = std::strcmp(argv[1], "--help") == 0;
        std::fputs("usage: replysyncd\n"
                   "  Sends the watch the phone's text-input salt and quick replies; started on demand by the launch host.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    return KQDaemonRuntime::main(argc, argv, "replysyncd", [] {
        if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({QCClassAServiceName, QCClassCServiceName}))
            KQLogError(qc_replysyncd_log(), "No watch simulator: the watch cannot be reached");
        QCReplySyncStartUp();
    });
}
