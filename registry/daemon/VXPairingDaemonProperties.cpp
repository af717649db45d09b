// Device properties between the phone and the active watch, over the class C
// device-link service, and the device-link data copied into the registry.

#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXLocalPropertyMonitor.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
}  // namespace

std::shared_ptr<VXLocalPropertyMonitor> VXPairingDaemon::localPropertyMonitor() {
    if (!localProperties_) localProperties_ = VXLocalPropertyMonitor::init();
    return localProperties_;
}

void VXPairingDaemon::initLocalProperties() {
    auto monitor = localPropertyMonitor();
    auto observer = std::static_pointer_cast<VXLocalPropertyMonitorObserver>(self());
    monitor->removePropertyObserver(observer);
    monitor->addPropertyObserver(observer);
}
