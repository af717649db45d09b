/*
 * Brings the daemon process up to the point where the pairing controller exists. An optional delay
 * read from a test plist comes first, then the restart and build lines go to the log, then the
 * device link is installed, and the shared controller is created last. A missing or unusable delay
 * setting means no delay, and a failed link install is logged without stopping the start.
 */
#include "registry/daemon/VXPairingDaemonEntry.h"

#include <cstdlib>

#include "platform/device/KQSystemVersion.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXRemoteObjectClassA.h"
#include "registry/devicelink/VXRemoteObjectClassC.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"

std::optional<uint32_t> VXPairingDaemonEntry::bootSleepDuration() {
    // Any other install returns here, before the plist is even read.
    if (!VXIsInternalInstall()) return std::nullopt;
    KQValue tests = KQPlist::read(VXDataFilePaths::pathToVeskaRegistryStateDirectory() + "/tests.plist");
    if (!tests.isDictionary()) return std::nullopt;
    KQValue duration = tests.dictionaryValue().get("BootSleepDuration");
    if (!duration.isNumber()) return std::nullopt;
    const int64_t seconds = duration.integerValue();
    if (seconds <= 0) return std::nullopt;
    // Capping keeps a large number from wrapping: 5000000000 gives 4294967295, where a plain cast
    // would give 705032704.
    return uint32_t(std::min<int64_t>(seconds, UINT32_MAX));
}

std::vector<std::string> VXPairingDaemonEntry::buildConfigurationLines() {
    const std::pair<const char*, int> flags[] = {
        {"PHONE", 1}, {"EMBEDDED", 1}, {"DAEMON", 1}, {"WATCH", 0}, {"SIMULATED_PAIRING", 0}, {"DEBUG", 0},
    };
    std::vector<std::string> lines;
    // The table order is the log order, and the first line reads "Build Configuration: PHONE 1".
    for (const auto& [name, value] : flags)
        lines.push_back(std::string("Build Configuration: ") + name + " " + std::to_string(value));
    return lines;
}

void VXPairingDaemonEntry::start(const Sleeper& sleeper) {
    if (auto seconds = bootSleepDuration()) {
        KQLogError(vx_daemon_log(), "VeskaRegistry Daemon: Sleeping for %u seconds because of BootSleepDuration test",
                   *seconds);
        // An empty sleeper skips only the wait; both log lines around it are still written.
        if (sleeper) sleeper(*seconds);
        KQLogError(vx_daemon_log(), "VeskaRegistry Daemon: Time to wake up and start initializing");
    }
    const bool internal = VXIsInternalInstall();
    KQLogError(vx_daemon_log(),
               "veskaregistryd restarted. \"%{public}s\" \"%{public}s\" internalInstall=%{public}@ (%{public}@)",
               kBuildVersion, KQSystemVersion::osRelease(), std::string(internal ? "YES" : "NO"),
               std::string("Full-Featured Daemon"));
    if (internal) {
        for (const auto& line : buildConfigurationLines()) KQLogDefault(vx_daemon_log(), "%{public}@", line);
    }
    // Between processes the watch is the simulator's: the device link goes there before the services exist.
    if (KQDaemonRuntime::usesSockets() &&
        !QLXSocketLink::install({VXRemoteObjectClassD::kServiceName, VXRemoteObjectClassC::kServiceName,
                                 VXRemoteObjectClassA::kServiceName, VXRemoteObjectCloud::kServiceName}))
        KQLogError(vx_daemon_log(), "No watch simulator: the watch cannot be reached");
    KQLogDefault(vx_daemon_log(), "Creating VXPairingDaemon");
    // The call is made for its effect of creating the instance, so the link above has to be in
    // place by now.
    VXPairingDaemon::sharedInstance();
    KQLogDefault(vx_daemon_log(), "VXPairingDaemon created");
}
