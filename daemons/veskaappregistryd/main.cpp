/*
 * Hands control to the shared daemon runtime, passing it a lambda that starts QIDaemon serving.
 */
#include "daemons/veskaappregistryd/QIDaemon.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "veskaappregistryd", "Keeps the paired watch's installed-app registry, per pairing, and serves it to clients.", [] { QIDaemon::startServing(); });
}
