#include "companion-side/appsweep/QIPCAppSweepService.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "appsweep", "Wipes the companion state when the companion app is removed.", [] {
        static auto delegate = ZEBServiceDelegate::init();
        static auto listener = KQQIPCListener::initWithServiceName(AWAppSweepServiceName);
        listener->setDelegate(delegate);
        listener->resume();
    });
}
