#include "platform/companionsettings/XKTPairingCompatibility.h"

#include "platform/kits/registry/VXPairingCompatibilityVersionInfo.h"

bool _XKTIsPairingCompatible(int64_t version, int64_t chipID) {
    auto versions = VXPairingCompatibilityVersionInfo::systemVersions();
    return version >= versions->minPairingCompatibilityVersionForChipID(chipID) &&
           version <= versions->maxPairingCompatibilityVersion();
}
