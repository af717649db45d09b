#include "daemons/iconferryd/ZUKMain.h"
#include "platform/launch/KQDaemonRuntime.h"

int main(int argc, char** argv) {
    return KQDaemonRuntime::main(argc, argv, "iconferryd", "Moves app icons between the phone and its watch (single icons both ways, full icon syncs).", [] {
        static ZUKStartedObjects started = ZUKStartServing();
        (void)started;
    });
}
