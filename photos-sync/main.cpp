#include "photos-sync/legacy/ZIVACompanionSide.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "zivacompaniond", [] { ZIVADaemonStart([] { return ZIVACompanionSide::init(); }); });
}
