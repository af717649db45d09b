#pragma once

// Per-facility file logs with levels of their own (0 emergency … 3 error …
// 6 info, 7 debug): a facility list gets one configuration (folder, log
// name, size and count of the rotated files, console and file levels, a
// defaults key that overrides the file level). A line at a level above the
// facility's current maximum is dropped; lines at or below the console
// level also go to the unified log under (facility, "file").
//
// Paths are system paths ("/var/owner/Library/Logs/..."); the file system
// layer resolves them under the state root (setPathResolver) and, until it
// has, nothing is written. Folders are made 0700 and files 0600: a file log
// may hold more than the unified log shows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/KQFormat.h"

struct KQFileLogConfiguration {
    std::string customLogDirectory;
    std::string customLogName;
    bool consoleUsesRealLevels = false;
    uint64_t maximumLogFileSize = 0;   // bytes; 0 never rotates
    uint32_t maximumLogFileCount = 1;  // the live file and its rotated copies
    int maximumConsoleLevel = 3;
    int maximumLogFileLevel = 3;
    // A number under this key of this defaults domain replaces maximumLogFileLevel.
    std::string logFileLevelDefaultsDomain;
    std::string logFileLevelDefaultsKey;

    bool operator==(const KQFileLogConfiguration&) const = default;
};

namespace KQFileLogging {

// Replaces the configuration of each named facility.
void addCustomLogConfigurationForFacilities(const std::vector<std::string>& facilities,
                                            const KQFileLogConfiguration& configuration);
std::optional<KQFileLogConfiguration> configurationForFacility(const std::string& facility);

// The file level in force: the defaults override when it holds a number, else the configured one.
int maximumLogFileLevel(const std::string& facility);
// The highest level a line may have and still be written anywhere; -1 for an unknown facility.
int currentMaximumLevel(const std::string& facility);

// Writes `text` as one line at `level`; dropped above the current maximum.
void writeLine(const std::string& facility, int level, std::string_view text);
template <class... Args>
void logFormat(const std::string& facility, int level, std::string_view format, const Args&... args) {
    if (level > currentMaximumLevel(facility)) return;
    writeLine(facility, level, KQFormat(format, args...));
}

// "<resolved folder>/<log name>.log"; none for an unknown facility or before a resolver is set.
std::optional<std::string> logFilePath(const std::string& facility);

// Seams the layers above fill: the state root's resolver (fs) and the
// defaults reader (prefs, answers a number's value).
void setPathResolver(std::function<std::string(const std::string&)> resolver);
void setLevelOverrideReader(std::function<std::optional<int64_t>(const std::string& domain, const std::string& key)> reader);

// Drops every configuration (test resets).
void resetConfigurationsForTesting();

}  // namespace KQFileLogging
