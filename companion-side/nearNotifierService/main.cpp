#include "companion-side/nearNotifierService/NearPairNotifierService.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "nearNotifierService", "Posts the nearby-watch bulletin when a watch that could pair is close.", [] {
        static auto service = NearPairNotifierService::init();
        static auto listener = KQQIPCListener::initWithServiceName(ZMNotifierServiceName);
        listener->setDelegate(service);
        listener->resume();
    });
}
