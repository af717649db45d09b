#pragma once

// How a platform manager's state becomes an engine availability and error.

#include <optional>
#include <string>

#include "platform/bluetooth/RVDefines.h"
#include "registry/bluetooth/KWResource.h"

struct KWRoleAvailability {
    KWResourceAvailability availability;
    KQErrorRef error;
};

// Powered on is available; unsupported (3), unauthorized (4) and powered off
// (2) will not become available, with that code in `domain`; anything else is
// still becoming available. The error is made anew on every call.
KWRoleAvailability KWRoleAvailabilityForState(RVManagerState state, const std::string& domain);

// The platform constant's name of a manager state, for logs; none for other values.
std::optional<std::string> KWStringForManagerState(int64_t state);
