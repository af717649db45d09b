#pragma once

#include "platform/devicelink/QLXService.h"

// Some device of the service is both the active device and connected.
bool isActiveDeviceConnected(const QLXService& service);
