#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTestDriver.h"

// The simulated device turns at once, as the driver turns it for a user.
void UXDevice::setOrientation(UXDeviceOrientation orientation) { UXTestDriver::rotate(orientation); }
