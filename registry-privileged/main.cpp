#include "platform/launch/KQDaemonRuntime.h"
#include "registry-privileged/VXLaunchDaemon.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskaregistrylaunchd", "The registry's privileged daemon: switches the watch-support daemons and keeps the pairing stores.", [] { VXLaunchDaemon::sharedInstance(); });
}
