#pragma once

// Test control of KQFileManager: make named operations fail so callers'
// error paths can be driven, and read what a write recorded.

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQError.h"

struct KQFileManagerTesting {
    // The next `count` calls of `operation` (the member's name, e.g.
    // "writeData", "createDirectoryAtPath", "removeItemAtPath") fail with
    // `error` without touching the disk. Cleared between tests.
    static void failNextCalls(std::string_view operation, int count, KQErrorRef error);
    // The same with the file error built from a POSIX errno (ENOSPC, EACCES...).
    static void failNextCallsWithErrno(std::string_view operation, int count, int posixErrno);
    // Injected failures still pending for `operation`.
    static int pendingFailures(std::string_view operation);
    static void reset();

    // Extended attributes behave as on a file system without them (side files).
    static void setExtendedAttributesRefused(bool refused);

    static std::optional<std::string> protectionClassOfItemAtPath(const std::string& path);
};
