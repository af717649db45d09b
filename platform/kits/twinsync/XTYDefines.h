#pragma once

// The paired-sync framework's constants and small functions, shared by the
// coordinator daemon and its clients.

#include <cstdint>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/log/KQLog.h"

enum class XTYSyncSessionType : uint64_t { Initial = 0, Reunion = 1, Migration = 2 };
enum class XTYSyncSessionState : uint64_t { NotStarted = 0, Running = 1, Complete = 2 };
enum class XTYSyncSessionActivityState : uint64_t { NotStarted = 0, Running = 1, Finished = 2 };

inline constexpr const char XTYErrorDomain[] = "com.orvane.twinsync.XTYErrorDomain";
// Codes of XTYErrorDomain.
inline constexpr int64_t XTYErrorTimedOut = 2;
inline constexpr int64_t XTYErrorMissingEntitlement = 3;
inline constexpr int64_t XTYErrorTimedOutAfterDropout = 4;
// A client that ended its session as failed without saying why (5 is the coordinator's abort).
inline constexpr int64_t XTYErrorFailedWithoutReason = 6;

// An error of XTYErrorDomain with the code's description.
KQErrorRef XTYErrorForCode(int64_t code);

// "Initial", "Reunion", "Migration"; "Unknown (n)" otherwise.
std::string KQStringfromXTYSyncSessionType(XTYSyncSessionType type);

// Where sync clients install their registration files (resolved under the root).
std::string XTYGetClientListDirectory();
// Activity labels in the order sessions prefer (the "preferredActivityOrdering"
// array of XTYTwinSyncDomainName; empty when unset).
KQArray XTYGetPreferredActivityOrdering();
// The kit's resource "activity-service.plist" (its "activity-service"
// dictionary: activity label to the device-link services the activity
// sends on), read at each call; without a readable resource the kit's
// default, which maps no activity.
KQDictionary XTYCopyActivityServiceMap();
std::string XTYActivityServiceMapPath();

// The coordinator's phone-side preference domain; each watch's synced domain
// has the same name.
inline constexpr const char XTYTwinSyncDomainName[] = "com.orvane.twinsync";
inline constexpr const char XTYPairingIDMigrationCountDictionaryKey[] = "pairingIDMigrationCountDictionary";

// Connection services, and the boolean entitlements their clients need.
inline constexpr const char XTYInitialSyncStateConnServiceName[] = "com.orvane.twinsyncd.initialsyncstate";
inline constexpr const char XTYToolConnServiceName[] = "com.orvane.twinsyncd.tool";
inline constexpr const char XTYClientConnServiceName[] = "com.orvane.twinsyncd.connection";
inline constexpr const char XTYProgressConnServiceName[] = "com.orvane.twinsyncd.progress";
inline constexpr const char XTYToolEntitlement[] = "com.orvane.twinsync.tool";
inline constexpr const char XTYClientEntitlement[] = "com.orvane.twinsync.client";
inline constexpr const char XTYProgressObserverEntitlement[] = "com.orvane.twinsync.progressObserver";
// The paired-sync daemon's own: only it may begin or abort a client's sync.
inline constexpr const char XTYCoordinatorEntitlement[] = "com.orvane.twinsync.coordinator";

// System-wide notifications.
inline constexpr const char XTYDaemonDidLaunchKelpraNotification[] = "com.orvane.twinsyncd.daemondidlaunch";
inline constexpr const char XTYDeviceSyncDidCompleteKelpraNotification[] = "com.orvane.twinsyncd.devicesyncdidcomplete";
inline constexpr const char XTYLastSyncSwitchIDNotification[] = "com.orvane.twinsyncd.lastsyncswitchid";

// The two log handles the framework supplies.
const KQLogHandle& XTYLogFacility();        // ("com.orvane.twinsync", "framework")
const KQLogHandle& XTYDaemonLogFacility();  // ("com.orvane.twinsync", "daemon")
