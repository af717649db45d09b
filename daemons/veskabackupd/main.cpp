#include "daemons/veskabackupd/JXServer.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskabackupd", "Backs up a watch's synced settings and face picture and restores them onto a watch.", [] { JXServer::startServing(); });
}
