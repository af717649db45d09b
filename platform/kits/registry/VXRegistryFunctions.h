#pragma once

#include <memory>

#include "platform/log/KQLog.h"

class KQBundle;

// Log handles of the registry framework, each created once per process.
KQLogHandle vx_daemon_log();            // the registry daemon's general log
KQLogHandle vx_framework_log();         // the framework's own code
KQLogHandle vx_pairing_reporter_log();  // pairing reports and metric submission
KQLogHandle vx_root_daemon_log();       // the registry privileged daemon

// True on an internal build of the phone.
bool VXIsInternalInstall();

// True on a device set up for automated testing (the device answer
// "AutomatedDevice").
bool _VXIsAutomated();

// The registry's platform bundle "com.orvane.private.VeskaRegistry" (its alert
// texts in the "Localizable" table); none when it is not installed.
inline constexpr const char* VXRegistryPlatformBundlePath = "/System/Share/PrivateLibraries/VeskaRegistry.library";
std::shared_ptr<KQBundle> VXRegistryPlatformBundle();
