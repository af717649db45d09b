#include "daemons/distressd/SOSDaemon.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "distressd", "Hosts the emergency-SOS engine for its clients.", [] { SOSStartDaemon(); });
}
