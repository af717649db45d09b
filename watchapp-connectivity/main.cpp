/*
 * Hands the arguments, process name, description and a callback that starts the daemon to
 * KQDaemonRuntime.
 */
#include "platform/launch/KQDaemonRuntime.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"

int main(int argc, char** argv) { return KQDaemonRuntime::main(argc, argv, "jvd", "Watch-app connectivity: messages, files and user info between phone apps and their watch apps.", [] { JVDStartDaemon(); }); }
