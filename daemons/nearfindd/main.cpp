#include "daemons/nearfindd/JEQRemoteFindLocally.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "nearfindd", "Lets the watch ring and flash the phone, and local clients ring the watch.", [] { JEQStartFinder(); });
}
