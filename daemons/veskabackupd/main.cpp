#include "daemons/veskabackupd/JXServer.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskabackupd", [] { JXServer::startServing(); });
}
