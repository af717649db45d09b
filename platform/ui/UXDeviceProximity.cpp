/*
 * Keeps the device's proximity state, which can be true only while monitoring is on, and posts a
 * notification when it changes.
 */
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXDeviceTesting.h"
#include "platform/ui/UXScreen.h"

bool UXDevice::isProximityMonitoringEnabled() const { return proximityMonitoring_; }

void UXDevice::setProximityMonitoringEnabled(bool enabled)
{
    proximityMonitoring_ = enabled;
    // Turning monitoring off while near resets the state; it is cleared before the post, so
    // observers read the new value.
    if (!enabled && proximityState_) {
        proximityState_ = false;
        KQNotificationCenter::defaultCenter().postNotificationName(UXDeviceProximityStateDidChangeNotification, this);
    }
}

bool UXDevice::proximityState() const { return proximityState_; }

void UXDeviceTesting::setProximityState(bool near)
{
    auto device = UXDevice::currentDevice();
    // Repeating the current state posts nothing.
    if (!device->proximityMonitoring_ || device->proximityState_ == near) return;
    device->proximityState_ = near;
    KQNotificationCenter::defaultCenter().postNotificationName(UXDeviceProximityStateDidChangeNotification, device.get());
}
