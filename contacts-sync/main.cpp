#include "contacts-sync/KDSyncInterface.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "cardfilesyncd", "Syncs the phone's contacts with the watch.", [] { KDSyncInterface::startServing(); });
}
