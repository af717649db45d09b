#pragma once

// The media store's registration of the devices that go with this phone: a
// newly set up watch is registered by its serial number, so that its
// purchases and downloads are allowed. In memory and scriptable: each
// registration is recorded; the test face scripts a refusal.

#include <string>
#include <vector>

#include "platform/core/KQError.h"

class SVCompanionDeviceRegistration {
public:
    // NO with `error` set when the store refuses it or the serial number is empty.
    static bool registerCompanionDeviceWithSerialNumber(const std::string& serialNumber, KQErrorRef* error = nullptr);
};

namespace SVCompanionDeviceRegistrationTesting {
// The serial numbers registered, in order.
std::vector<std::string> registeredSerialNumbers();
// Registrations from now on fail with this error (none: they succeed).
void setError(KQErrorRef error);
}  // namespace SVCompanionDeviceRegistrationTesting
