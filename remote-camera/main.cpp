#include "platform/launch/KQDaemonRuntime.h"
#include "remote-camera/JOCompanionCamera.h"

int main(int argc, char** argv) {
    // The controller lives as long as the process.
    static std::shared_ptr<JOCompanionCamera> camera;
    return KQDaemonRuntime::main(argc, argv, "lenslinkd", "The watch's remote control of the phone's camera.", [] { camera = JOCompanionCamera::startDaemon(); });
}
