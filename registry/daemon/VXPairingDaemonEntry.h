#pragma once

// The process entry of veskaregistryd, apart from main so the tests run it:
// the internal-install start-up delay of "tests.plist", the restart line,
// the build-configuration lines and the creation of the controller.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class VXPairingDaemonEntry {
public:
    // How the main thread sleeps (whole seconds); tests pass a recorder.
    using Sleeper = std::function<void(uint32_t seconds)>;

    inline static constexpr const char* kBuildVersion = "veskaregistryd-1.0";

    // "BootSleepDuration" of the state directory's "tests.plist": only on an
    // internal install and only for a number whose integer value is positive.
    static std::optional<uint32_t> bootSleepDuration();
    // The compile-time flags, "Build Configuration: <name> <0|1>".
    static std::vector<std::string> buildConfigurationLines();
    // Steps up to the creation of the controller; the caller runs the main loop.
    static void start(const Sleeper& sleeper);
};
