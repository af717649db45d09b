#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQError.h"

// The state root: every absolute path the system names lives under it, so
// tests and side-by-side installations never touch the real file system.
class KQRoot {
public:
    // From KQ_ROOT at first use; otherwise $XDG_STATE_HOME/veska-root or
    // ~/.local/state/veska-root. Always absolute, without a trailing slash.
    static std::string path();

    // Points the root elsewhere (tests: a fresh temporary directory). An empty
    // path goes back to the environment's choice at the next use.
    static void setPathForTesting(const std::string& path);

    // "/var/owner/Library/X" -> "<root>/var/owner/Library/X". The path is
    // normalised lexically, so ".." can never climb above the root; a path that
    // already lies under the root is returned as it is (resolving twice is
    // harmless). Relative input is a programming error.
    static std::string resolve(std::string_view absolutePath);

    // Joins one name that came from outside under base. Refuses empty names,
    // ".", "..", names with "/" or NUL, and names whose existing path (links
    // resolved) leaves base. Refusals carry KQFileWriteInvalidFileNameError.
    static std::optional<std::string> joinConfined(const std::string& base, std::string_view name,
                                                   KQErrorRef* error = nullptr);

    // Where an older layout kept what now lives at `current` (a resolved path): the one entry
    // `depth` levels below `folder` (1: its entries; 2: theirs too) whose name `matches`, or with
    // `climb` 1 the folder that holds it, moves to `current`, once per process and path and only
    // while nothing is at `current`. A database moves with its "-wal" and "-shm" files; none or
    // several matches move nothing. Answers `current`; the test environment forgets the moves
    // between tests.
    struct OlderLayout {
        std::string folder;
        int depth = 1;
        std::function<bool(const std::string& name)> matches;
        int climb = 0;
    };
    static std::string moveOlderLayoutOnce(const std::string& current, const OlderLayout& older);
    // Runs `move` the first time this process asks for `path`, and keeps what it returns; later
    // calls for the path return that at once. The test environment forgets them between tests.
    static std::string onceForPath(const std::string& path, const std::function<std::string()>& move);
};

// The current user's caches directory, "<root>/var/owner/Library/Caches"
// (not created here).
std::string KQUserCachesDirectory();

// "<root>/var/log/<processName>.log", where a daemon's file log sink writes.
std::string KQRootLogPath(std::string_view processName);
