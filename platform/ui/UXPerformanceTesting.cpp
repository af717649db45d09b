#include "platform/ui/UXPerformanceTesting.h"

#include "platform/ui/UXApplication.h"

bool UXApplicationRotateIfNeeded(UXApplication&, UXDeviceOrientation orientation) {
    auto device = UXDevice::currentDevice();
    if (device->orientation() == orientation) return false;
    device->setOrientation(orientation);
    return true;
}

void UXPerformScrollTest(UXView&, const std::string& name, int64_t iterations, int64_t delta) {
    UXApplication::sharedApplication()->runScrollTestIterationsDelta(name, iterations, delta);
}
