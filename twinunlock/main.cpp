#include "platform/launch/KQDaemonRuntime.h"
#include "twinunlock/core/XQServer.h"

int main(int argc, char** argv) { return KQDaemonRuntime::main(argc, argv, "twinunlockd", "Unlocks the phone with the watch.", [] { XQDaemonStartServing(); }); }
