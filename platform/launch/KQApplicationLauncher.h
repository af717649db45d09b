#pragma once

// Opening applications and URLs, icon badges and application states. The
// layer has no applications of its own to start: each request is checked
// against the installed applications (and the URL schemes they claim), kept
// in the journal of the test face, logged, and answered; an opened
// application moves to its new state and state observers hear of it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

// Open options.
extern const char* const KQOpenApplicationOptionActivateSuspended;     // "ActivateSuspended", bool
extern const char* const KQOpenApplicationOptionPayloadURL;            // "PayloadURL", string
extern const char* const KQOpenApplicationOptionPayloadURLIsSensitive; // "PayloadURLIsSensitive", bool
extern const char* const KQOpenApplicationOptionUnlockDevice;          // "UnlockDevice", bool
extern const char* const KQOpenApplicationOptionPayloadOptions;        // "PayloadOptions", dictionary
// "Actions", array of UXTocksetExtensionRequestAction objects: each is
// answered (an empty response, on the main queue) once the open succeeded.
extern const char* const KQOpenApplicationOptionActions;

extern const char* const KQApplicationLauncherErrorDomain;  // "KQApplicationLauncherErrorDomain"
enum class KQApplicationLauncherError : int64_t {
    NotInstalled = 1,  // no application with that bundle identifier
    NoHandler = 2,     // no application claims the URL's scheme
    BadArgument = 3,
    Failed = 4,        // refused (test face)
};

enum class KQApplicationState : uint32_t {
    Unknown = 0,
    Terminated = 1,
    BackgroundTaskSuspended = 2,
    BackgroundRunning = 4,
    Foreground = 8,
    ProcessServer = 16,
    ForegroundObscured = 32,
};

// As the coordinator numbers them.
enum class KQAppRemovability : uint32_t {
    Removable = 1,
    NotRemovable = 2,
};

class KQApplicationLauncher {
public:
    using Completion = std::function<void(KQErrorRef error)>;
    using StateHandler = std::function<void(const std::string& bundleIdentifier, KQApplicationState state)>;

    // Completions run asynchronously on a global queue; nullptr is allowed.
    // Suspended opens leave the application in BackgroundTaskSuspended,
    // others bring it to the foreground.
    static void openApplication(const std::string& bundleIdentifier, const KQDictionary& options,
                                Completion completion);
    static void openURL(const std::string& url, const KQDictionary& options, Completion completion);

    // An integer shows that badge (0 clears it), a string shows the string;
    // nil clears it. 0 when set; non-zero when the application is not installed.
    static int32_t setBadgeValue(const std::string& bundleIdentifier, KQValue value);
    static KQValue badgeValue(const std::string& bundleIdentifier);

    // The app-installation coordinator: whether the user may remove an
    // installed application. Not installed answers NotInstalled.
    static void setRemovabilityOfBundleIdentifier(const std::string& bundleIdentifier, KQAppRemovability removability,
                                                  Completion completion);

    // The application system service ends a running application: it moves
    // to Terminated and state observers hear of it. False when it is not
    // installed or not running.
    static bool terminateApplication(const std::string& bundleIdentifier, int64_t reason, bool reportCrash,
                                     const std::string& description);

    // True when the application is installed for real; a placeholder (an
    // application still being installed or offloaded) does not count. Besides
    // the applications of this process's list, those named in the root's
    // "/etc/installed-applications.plist" (an array of bundle identifiers)
    // are installed: what daemons of a real run see.
    static bool isApplicationInstalled(const std::string& bundleIdentifier);

    // The information dictionary of the installed application's bundle; none
    // when it is not installed (its bundle is gone).
    static std::optional<KQDictionary> infoDictionaryOfApplication(const std::string& bundleIdentifier);

    // A process of the installed application was seen running (it connected
    // to this one): an application this process thought terminated or
    // suspended counts as running in the background from now on, so a
    // suspended open no longer suspends it. Observers hear nothing, as the
    // application itself did not change.
    static void noteApplicationRunning(const std::string& bundleIdentifier);

    // Unknown for applications that are not installed.
    static KQApplicationState mostElevatedApplicationState(const std::string& bundleIdentifier);

    // The process identifier of a running application; 0 when it is not
    // running (or not installed). A running application keeps its number
    // until it ends.
    static int32_t pidForApplication(const std::string& bundleIdentifier);

    // The handler runs on `queue` for each change of any application's state.
    // Answers a token (never 0); 0 when queue or handler is missing.
    static uint64_t addStateObserver(KQQueueRef queue, StateHandler handler);
    static void removeStateObserver(uint64_t token);
};
