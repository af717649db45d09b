#include "calendar-sync/daemon/ZAVDaemon.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "datebooksyncd", "Syncs the phone's calendars with the watch.", [] { ZAVDaemon::startServing(); });
}
