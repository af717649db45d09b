#include "registry/bluetooth/KWRoleState.h"

namespace {
KQErrorRef roleError(const std::string& domain, int64_t code, const char* description) {
    return KQError::make(domain, code, {{KQLocalizedDescriptionKey, description}});
}
}  // namespace

KWRoleAvailability KWRoleAvailabilityForState(RVManagerState state, const std::string& domain) {
    using A = KWResourceAvailability;
    switch (state) {
        case RVManagerState::PoweredOn:
            return {A::ResourceIsAvailable, nullptr};
        case RVManagerState::Unsupported:
            return {A::ResourceWillNotBecomeAvailable, roleError(domain, 3, "Bluetooth is not supported")};
        case RVManagerState::Unauthorized:
            return {A::ResourceWillNotBecomeAvailable, roleError(domain, 4, "Bluetooth is unauthorized")};
        case RVManagerState::PoweredOff:
            return {A::ResourceWillNotBecomeAvailable, roleError(domain, 2, "Bluetooth is powered off")};
        case RVManagerState::Unknown:
        case RVManagerState::Resetting:
            break;
    }
    return {A::ResourceIsBecomingAvailable, nullptr};
}

std::optional<std::string> KWStringForManagerState(int64_t state) {
    switch (state) {
        case 0:
            return "RVManagerStateUnknown";
        case 1:
            return "RVManagerStateResetting";
        case 2:
            return "RVManagerStateUnsupported";
        case 3:
            return "RVManagerStateUnauthorized";
        case 4:
            return "RVManagerStatePoweredOff";
        case 5:
            return "RVManagerStatePoweredOn";
        default:
            return std::nullopt;
    }
}
