#pragma once

// The home screen's services to daemons: the screen-lock status, sending
// the frontmost application to the background and locking the device. The
// layer keeps the state in process (its test face scripts it) and journals
// every request.
//
// An application opened with KQOpenApplicationOptionUnlockDevice while the
// screen is locked asks here for an unlock: that is only a request (the
// user still has to enter the passcode); the application runs over the lock
// screen meanwhile, which the status's second flag tells.

#include <string>
#include <vector>

struct KQScreenLockStatus {
    bool locked = false;
    // The frontmost application runs over the lock screen: once it leaves,
    // the device should be locked again.
    bool frontmostOverLockScreen = false;
};

class KQHomeScreenService {
public:
    static KQScreenLockStatus screenLockStatus();
    // The bundle identifier of the application in front; empty for none.
    static std::string frontmostApplication();
    // The frontmost application goes to the background; nothing without one.
    static void suspendFrontmostApplication();
    static void lockDevice();
    // Never unlocks by itself: records the request for the user to answer.
    static void requestUnlockForApplication(const std::string& bundleIdentifier);
    // The launcher's note of the application now in front.
    static void applicationCameToFront(const std::string& bundleIdentifier);
};

enum class KQHomeScreenRequestKind { LockStatus, SuspendFrontmost, LockDevice, RequestUnlock };

struct KQHomeScreenRequest {
    KQHomeScreenRequestKind kind;
    std::string bundleIdentifier;  // the frontmost one, or the one asking for the unlock
};

class KQHomeScreenTesting {
public:
    // Unlocking stands for the user entering the passcode: nothing stays over the lock screen.
    static void setLocked(bool locked);
    static std::string frontmostApplication();
    static std::vector<KQHomeScreenRequest> requests();
    // The kinds of the requests that act (status queries left out), in order.
    static std::vector<KQHomeScreenRequestKind> actions();
    static void reset();
};
