#include "platform/launch/KQDaemonRuntime.h"
#include "registry-privileged/VXLaunchDaemon.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskaregistrylaunchd", [] { VXLaunchDaemon::sharedInstance(); });
}
