/*
 * Hands the process to the daemon runtime, with VMBStartDaemon as the start-up step.
 */
#include "daemons/veskamailbootstrapd/VMBBootstrap.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskamailbootstrapd", "Keeps the mail app running while the watch's mail sync needs it.", [] { VMBStartDaemon(); });
}
