#pragma once

// Objects the state files hold but whose classes live in libraries that link
// this one (the pairing state machine, the recovery manager, the routing
// slip). They are archived and decoded by class name, and reached through
// the small interfaces below, which the real classes adopt.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQUUID.h"

inline constexpr const char VXStateMachineClassName[] = "VXStateMachine";
inline constexpr const char VXRecoveryManagerClassName[] = "VXRecoveryManager";
inline constexpr const char KWRoutingSlipClassName[] = "KWRoutingSlip";
inline constexpr const char VXLocalPropertyMonitorClassName[] = "VXLocalPropertyMonitor";

// A decoded state machine of the single-watch layout, given its watch.
class VXMigratableStateMachine {
public:
    virtual ~VXMigratableStateMachine() = default;
    // Sets the device ID of the machine's state record.
    virtual void setStateDeviceID(const KQUUID& pairingID) = 0;
};

// What moving a recovery database to its watch needs of the manager.
class VXMigratableRecoveryManager {
public:
    virtual ~VXMigratableRecoveryManager() = default;
    // The manager was read from `statePath`; it belongs to `deviceID`.
    virtual void adoptStatePath(const std::string& statePath, const std::optional<KQUUID>& deviceID) = 0;
    virtual bool shouldMigrateRecoveryManagerQS() = 0;
    virtual void migrateRecoveryManagerQSWithBTUUID(const KQUUID& bluetoothUUID) = 0;
    // Moves the database to `path` when steps are queued; a failed move
    // keeps the old path.
    virtual void setRecoveryStepsPath(const std::string& path) = 0;
};
