#pragma once

// Where the calendar daemon's databases live: the "DatebookSync" directory
// inside the active watch's pairing data store, as the registry client
// reports it. And which side of the pairing this engine runs on.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/launch/KQLaunchConfiguration.h"

inline constexpr const char ZAVDatabaseDirectoryName[] = "DatebookSync";
// Present on the phone only: the launch description of the home-screen program.
inline constexpr const char* ZAVPhoneRoleMarkerPath = KQLaunchPhoneRoleMarkerPath;

class ZAVDatabaseFileManager : public KQObject {
    KQ_CLASS(ZAVDatabaseFileManager, KQObject)

public:
    static std::shared_ptr<ZAVDatabaseFileManager> init();

    // nil (error logged) when no pairing store path is known.
    std::optional<std::string> syncStateDBPathFor(const std::string& fileName);
    // The current pairing's identifier as a UUID string.
    std::optional<std::string> pairingID();
    std::optional<std::string> pairingStorePath();

protected:
    ZAVDatabaseFileManager() = default;
};

// The real path of a database path this manager made (those lie under the
// state root); "" (SQLite's private temporary database) and ":memory:" stay.
std::string ZAVOnDiskPath(const std::string& path);

// Answered once per process (the test environment forgets it between tests).
bool ZAVIsWatchSide();
