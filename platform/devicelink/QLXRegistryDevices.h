#pragma once
// Between a device-link service's devices and the paired-device registry's:
// the two name one watch by its Bluetooth identifier (the registry's
// VXDevicePropertyBluetoothIdentifier).
#include <memory>
#include <string>
#include <vector>
#include "platform/devicelink/QLXService.h"
class VXDevice;
// The device that sent a message: among the service's devices that report
// themselves nearby, the one whose destination identifier is `fromID`; nil when none is.
QLXDeviceRef QLXNearbyDeviceForFromID(const QLXService& service, const std::string& fromID);
// The registry's device for a device-link device; nil without one (or without a device).
std::shared_ptr<const VXDevice> VXDeviceForQLXDevice(const QLXDeviceRef& device);
// The device-link device among `devices` for a registry device; nil when none matches.
QLXDeviceRef QLXDeviceForVXDevice(const std::shared_ptr<const VXDevice>& device, const std::vector<QLXDeviceRef>& devices);
