#pragma once

// The paired-unlock client framework's shared pieces: its error class, its
// log handle and the name of the unlock manager's service.

#include <cstdint>
#include <string>

#include "platform/core/KQError.h"
#include "platform/log/KQLog.h"

inline constexpr const char* XQErrorDomain = "com.orvane.twin-unlock.XQErrorDomain";
// The unlock manager could not be reached (ours).
inline constexpr int64_t XQErrorUnlockManagerUnavailable = 1;

// Posted system-wide when the lockout was removed at the paired watch's request (value ours).
inline constexpr const char* kXQDidRemoveLockoutNotification = "com.orvane.twin-unlock.didRemoveLockout";

// The unlock manager of the paired-unlock service (name ours).
inline constexpr const char* XQUnlockManagerServiceName = "com.orvane.twin-unlock.manager";

class XQError {
public:
    // Domain XQErrorDomain, the description as the localized description.
    static KQErrorRef errorWithCodeDescription(int64_t code, const std::string& description);
};

// The handle the paired-unlock daemon and the framework log to.
const KQLogHandle& XQLog();

// The framework's connection: syncPasscodeState brings this device's
// passcode state up to date before it is sent. Nothing is kept here, so the
// call is only recorded (test face below) and logged.
class XQConnection {
public:
    static void syncPasscodeState();
};

namespace XQConnectionTesting {
int syncPasscodeStateCount();
void reset();
}  // namespace XQConnectionTesting
