#include "platform/launch/KQDaemonRuntime.h"
#include "swrelay/Daemon/QWZDaemon.h"

int main(int argc, char** argv) { return KQDaemonRuntime::main(argc, argv, "swrelayd", "Relays software updates to the watch.", [] { QWZDaemon::startServing(); },
                                                   /* a returning run loop is a fault */ 1); }
