#include "platform/kits/registry/VXRegistryFunctions.h"

#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"

namespace {
constexpr const char* kRegistrySubsystem = "com.orvane.VeskaRegistry";
}

KQLogHandle vx_daemon_log() {
    static const KQLogHandle handle = KQLogCreate(kRegistrySubsystem, "daemon");
    return handle;
}

KQLogHandle vx_framework_log() {
    static const KQLogHandle handle = KQLogCreate(kRegistrySubsystem, "framework");
    return handle;
}

KQLogHandle vx_pairing_reporter_log() {
    static const KQLogHandle handle = KQLogCreate(kRegistrySubsystem, "pairingreporter");
    return handle;
}

KQLogHandle vx_root_daemon_log() {
    static const KQLogHandle handle = KQLogCreate(kRegistrySubsystem, "rootdaemon");
    return handle;
}

bool VXIsInternalInstall() {
    return KQDeviceAnswers::isInternalInstall();
}

bool _VXIsAutomated() {
    return KQDeviceAnswers::boolAnswer("AutomatedDevice");
}

std::shared_ptr<KQBundle> VXRegistryPlatformBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(VXRegistryPlatformBundlePath)); }
