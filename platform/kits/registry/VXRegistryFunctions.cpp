#include "platform/kits/registry/VXRegistryFunctions.h"

#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"

namespace {
constexpr const char* kRegistrySubsystem = "com.orvane.VeskaRegistry";
}

KQ_LOG_HANDLE(vx_daemon_log, kRegistrySubsystem, "daemon")

KQ_LOG_HANDLE(vx_framework_log, kRegistrySubsystem, "framework")

KQ_LOG_HANDLE(vx_pairing_reporter_log, kRegistrySubsystem, "pairingreporter")

KQ_LOG_HANDLE(vx_root_daemon_log, kRegistrySubsystem, "rootdaemon")

bool VXIsInternalInstall() {
    return KQDeviceAnswers::isInternalInstall();
}

bool _VXIsAutomated() {
    return KQDeviceAnswers::boolAnswer("AutomatedDevice");
}

std::shared_ptr<KQBundle> VXRegistryPlatformBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(VXRegistryPlatformBundlePath)); }
