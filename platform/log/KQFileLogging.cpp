/*
 * Writes lines to per-facility log files and, by a separate level, to the unified log. writeLine
 * looks up the facility's configuration, decides on each destination, asks logFilePath for the
 * file and passes the finished line to appendLine, which makes the folders, rotates if needed and
 * writes. Configurations and the two functions supplied from outside share one State; they are
 * copied out under its mutex and used after it is released. A second mutex covers the file work.
 */
#include "platform/log/KQFileLogging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/KQDate.h"
#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"
#include "platform/log/KQLogRotation.h"

namespace {

// The resolver and the level reader come from other layers and may log or call back into this
// code. The mutex is not recursive, so calling them with it held could deadlock.
struct State {
    std::mutex mutex;  // never held while calling a seam or the unified log
    std::map<std::string, KQFileLogConfiguration, std::less<>> configurations;
    std::function<std::string(const std::string&)> resolver;
    std::function<std::optional<int64_t>(const std::string&, const std::string&)> levelReader;
};

State& state() {
    static State* s = [] {
        auto* made = new State();  // never destroyed: lines may be written during exit
        kq::detail::addTestResetHook([] { KQFileLogging::resetConfigurationsForTesting(); });
        return made;
    }();
    return *s;
}

// One writer at a time per process, so rotation and appends never interleave.
std::mutex& writeMutex() {
    static std::mutex* m = new std::mutex();
    return *m;
}

// Maps the eight levels onto four: 0 to 3 become Error, 4 and 5 Default, 6 Info, and 7 or above
// Debug.
KQLogLevel unifiedLevel(int level) {
    if (level <= 3) return KQLogLevel::Error;
    if (level <= 5) return KQLogLevel::Default;
    if (level == 6) return KQLogLevel::Info;
    return KQLogLevel::Debug;
}

// Creates each missing folder of `path` with mode 0700.
bool makeFolders(const std::filesystem::path& path) {
    // Works from the top down by recursion: for "/a/b/c" with only "/a" present it makes "/a/b",
    // then "/a/b/c". The root is its own parent, which ends the recursion. EEXIST counts as
    // success because another process may make the folder between the check and mkdir.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    if (path.has_parent_path() && path.parent_path() != path && !makeFolders(path.parent_path())) return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// A write may take just part of the text, so the loop goes on from where it stopped. An
// interrupted call is repeated; any other failure drops the rest, as logging has no way to report
// it.
void writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// Gives "<date> sync[42] <3> text" and a newline for facility "sync", process 42 and level 3. The
// level stays a number here, unlike in the unified log.
std::string fileLine(const std::string& facility, int level, std::string_view text) {
    return KQDate::now().description() + " " + facility + "[" + std::to_string(::getpid()) + "] <" +
           std::to_string(level) + "> " + std::string(text) + "\n";
}

void appendLine(const std::string& path, const KQFileLogConfiguration& configuration, const std::string& facility,
                const std::string& line) {
    std::lock_guard<std::mutex> lock(writeMutex());
    if (!makeFolders(std::filesystem::path(path).parent_path())) return;
    // The file is opened anew for each line, so a file moved or deleted in between is simply made
    // again. O_APPEND puts each write at the current end even when another process writes too, and
    // O_NOFOLLOW refuses a symbolic link as the log file. The mode given to open counts only for a
    // new file; the fchmod below covers one that exists.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    // Room is made before the line is written, with the line's size counted in. If the log had to
    // be emptied in place, a notice at level 3 goes in first to explain the gap.
    std::string why;
    if (configuration.maximumLogFileSize > 0 &&
        kq::detail::makeRoomForLine(path, fd, line.size(), configuration.maximumLogFileSize,
                                    configuration.maximumLogFileCount, -1, O_CLOEXEC | O_NOFOLLOW, 0600,
                                    &why) == kq::detail::LogRoom::Emptied)
        writeAll(fd, fileLine(facility, 3, kq::detail::emptiedLogNotice(path, why, configuration.maximumLogFileSize)));
    writeAll(fd, line);
    ::close(fd);
}

}  // namespace

namespace KQFileLogging {

void addCustomLogConfigurationForFacilities(const std::vector<std::string>& facilities,
                                            const KQFileLogConfiguration& configuration) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const auto& facility : facilities) s.configurations[facility] = configuration;
}

// Returns a copy, so the caller can go on using it while another thread replaces the
// configuration.
std::optional<KQFileLogConfiguration> configurationForFacility(const std::string& facility) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.configurations.find(facility);
    if (it == s.configurations.end()) return std::nullopt;
    return it->second;
}

// The override is asked for on each call and clamped to -1 through 7: a stored 12 acts as 7, and
// -5 acts as -1, which keeps even level 0 out of the file. Without a reader, a key or a number the
// configured level holds.
int maximumLogFileLevel(const std::string& facility) {
    auto configuration = configurationForFacility(facility);
    if (!configuration) return -1;
    std::function<std::optional<int64_t>(const std::string&, const std::string&)> reader;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        reader = s.levelReader;
    }
    if (reader && !configuration->logFileLevelDefaultsKey.empty())
        if (auto level = reader(configuration->logFileLevelDefaultsDomain, configuration->logFileLevelDefaultsKey))
            return static_cast<int>(std::clamp<int64_t>(*level, -1, 7));
    return configuration->maximumLogFileLevel;
}

// The higher of the two, since one destination is enough for a line to matter: file level 3 and
// console level 6 give 6.
int currentMaximumLevel(const std::string& facility) {
    auto configuration = configurationForFacility(facility);
    if (!configuration) return -1;
    return std::max(maximumLogFileLevel(facility), configuration->maximumConsoleLevel);
}

// The folder must be absolute and the name a single path component, so a custom name can't lead
// out of the folder. With no custom name, facility "sync" and a folder resolved to "/r/Logs" give
// "/r/Logs/sync.log". Facilities with the same folder and custom name share one file.
std::optional<std::string> logFilePath(const std::string& facility) {
    auto configuration = configurationForFacility(facility);
    if (!configuration || configuration->customLogDirectory.empty() || configuration->customLogDirectory[0] != '/')
        return std::nullopt;
    std::function<std::string(const std::string&)> resolver;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        resolver = s.resolver;
    }
    if (!resolver) return std::nullopt;
    std::string name = configuration->customLogName.empty() ? facility : configuration->customLogName;
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    return resolver(configuration->customLogDirectory) + "/" + name + ".log";
}

void writeLine(const std::string& facility, int level, std::string_view text) {
    auto configuration = configurationForFacility(facility);
    if (!configuration) return;
    if (level <= configuration->maximumConsoleLevel) {
        // A line at level 3 shows as Error with real levels and as Default without them. The text
        // is passed as public, so the unified log shows it unredacted.
        KQLogLevel shown = configuration->consoleUsesRealLevels ? unifiedLevel(level) : KQLogLevel::Default;
        KQLogWrite(KQLogCreate(facility, "file"), shown, "%{public}s", std::string(text));
    }
    // Separate from the console test above: a line may go to either place, to both or to neither.
    if (level > maximumLogFileLevel(facility)) return;
    auto path = logFilePath(facility);
    if (!path) return;
    appendLine(*path, *configuration, facility, fileLine(facility, level, text));
}

// An empty function takes the path away again, and with it all writing to files; the console part
// of writeLine goes on.
void setPathResolver(std::function<std::string(const std::string&)> resolver) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.resolver = std::move(resolver);
}

void setLevelOverrideReader(std::function<std::optional<int64_t>(const std::string&, const std::string&)> reader) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.levelReader = std::move(reader);
}

// Clears the configurations but keeps the resolver and the level reader, which other layers
// install and a test reset must not remove.
void resetConfigurationsForTesting() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.configurations.clear();
}

}  // namespace KQFileLogging
