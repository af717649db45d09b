#include "daemons/veskaappregistryd/QIDaemon.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskaappregistryd", [] { QIDaemon::startServing(); });
}
