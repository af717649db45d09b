/*
 * Names status codes 0 to 5 from a table; any other keeps its number, so 6 gives "Unknown(6)".
 */
#pragma once

// The registry status's name for logs (VXPairedDeviceRegistry::status).

#include <cstdint>
#include <string>

inline std::string VXPairedDeviceRegistryStatusCodeString(int64_t status) {
    static const char* const names[] = {"Invalid", "Pairing", "Ready", "Switching", "Migrating", "Unpairing"};
    if (status >= 0 && status < 6) return names[status];
    return "Unknown(" + std::to_string(status) + ")";
}
