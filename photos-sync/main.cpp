/*
 * Hands control to KQDaemonRuntime, whose start callback calls ZIVADaemonStart with a factory for
 * ZIVACompanionSide.
 */
#include "photos-sync/legacy/ZIVACompanionSide.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "zivacompaniond", "Syncs the phone's photos to the watch.", [] { ZIVADaemonStart([] { return ZIVACompanionSide::init(); }); });
}
