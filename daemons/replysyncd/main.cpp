#include "daemons/replysyncd/QCQLXService.h"
#include "daemons/replysyncd/QCReplySyncDaemon.h"
#include "daemons/replysyncd/QCReplySyncLog.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "replysyncd", "Sends the watch the phone's text-input salt and quick replies, and removes its dictionaries.", [] {
        if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({QCClassAServiceName, QCClassCServiceName}))
            KQLogError(qc_replysyncd_log(), "No watch simulator: the watch cannot be reached");
        QCReplySyncStartUp();
    });
}
