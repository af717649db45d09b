/*
 * Tests a watch's pairing version against the phone's range with both ends allowed; the unsigned
 * entry point screens the number before handing it to the signed one.
 */
#include "platform/companionsettings/XKTPairingCompatibility.h"

#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"

bool _XKTIsPairingCompatible(int64_t version, int64_t chipID) {
    auto versions = VXPairingCompatibilityVersionInfo::systemVersions();
    return version >= versions->minPairingCompatibilityVersionForChipID(chipID) &&
           version <= versions->maxPairingCompatibilityVersion();
}

bool XKTIsPairingCompatible(uint64_t version, std::optional<int64_t> chipID) {
    // Cast unchecked, UINT64_MAX would become -1, a wrong number for the test.
    if (version > static_cast<uint64_t>(INT64_MAX)) return false;
    return _XKTIsPairingCompatible(static_cast<int64_t>(version), chipID.value_or(0));
}
