#pragma once

// Paths of the contacts daemon's per-pairing files: the "Cardfile"
// directory inside the active pairing's data store. Each call waits for
// the registry (at most its pairing-store-path wait).

#include <optional>
#include <string>

inline constexpr const char ZNTDatabaseDirectoryName[] = "Cardfile";

class ZNTDatabaseFileManager {
public:
    // A system path (resolved under the root), or none without a pairing.
    static std::optional<std::string> syncStateDBPathFor(const std::string& fileName);
    static std::optional<std::string> pairingID();
    static std::optional<std::string> pairingStorePath();

    ZNTDatabaseFileManager() = delete;
};
