#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/daemon/ZAVDaemon.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    static std::shared_ptr<ZAVEnvironment> environment;  // kept for the life of the process
    return KQDaemonRuntime::main(argc, argv, "datebooksyncd", [] {
        ZAVDaemon::installSignalHandlers();
        environment = ZAVEnvironment::init();
        environment->setDaemon(ZAVDaemon::initWithEnvironment(environment));
    });
}
