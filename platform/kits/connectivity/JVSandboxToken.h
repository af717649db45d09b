#pragma once

// Sandbox tokens: an app hands the daemon a token with each file it sends.
// The daemon reads the file only under a handle that the check gives when
// the token names exactly that file and the app's process may read it.

#include <cstdint>
#include <string>

#include "platform/core/KQValue.h"

// The token an app makes for one of its files (by its resolved path).
KQData JVSandboxTokenForFile(const std::string& path);

// A handle greater than 0 when the token was made for this very file (links
// resolved), the file is a regular file and the process may read it; else 0.
// Across processes the process's user and group are checked against the
// file's permission bits; in tests the testing table answers for its pids.
int64_t JVCheckFileAndConsumeSandboxTokenForProcessID(const std::string& path, const KQData& token, int32_t pid);
// Gives a handle back; an unknown one is ignored.
void JVSandboxReleaseHandle(int64_t handle);

class JVSandboxTesting {
public:
    // Whether `pid` may read `path` (resolved): answered from here instead of the process's credentials.
    static void setProcessMayRead(int32_t pid, const std::string& path, bool mayRead);
    static size_t liveHandleCount();
    static void reset();
};
