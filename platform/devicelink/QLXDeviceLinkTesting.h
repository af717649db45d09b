#pragma once
// Test face of the device link's local pairing record. Test targets only.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class QLXDeviceLinkTesting {
public:
    // Each local-pairing call as "<function> <argument>": the Bluetooth
    // identifier, the service list ("*" for every service) or nothing; and
    // "acknowledged switch <service>" when a delegate acknowledges a switch.
    static std::vector<std::string> journal();
    // The next call of `function` (its name, e.g. "QLXLocalPairingDeletePairedDevice")
    // answers `error` and changes nothing.
    static void failNextCall(const std::string& function, KQErrorRef error);
    // The next call of `function` is journaled, changes nothing and never answers.
    static void holdNextCall(const std::string& function);
    // The next send of any service is refused with `error` (none: refused without one).
    static void refuseNextSend(KQErrorRef error);
    // The options an accepted send was given (kept for the latest 256 sends).
    static std::optional<KQDictionary> sendOptions(const std::string& identifier);

    static std::optional<KQUUID> defaultPairedDevice();
    static bool isSetupCompleted(const KQUUID& device);
    // None when the device is unknown or no classifiers were set.
    static std::optional<std::set<std::string>> allowedTrafficClassifiers(const KQUUID& device);
    // Messages waiting for their device, and sends still waiting for their result.
    static size_t heldMessageCount();
    static size_t pendingResultCount();
    // What may wait for the watches, per service and in all (messages, frame bytes); the oldest
    // beyond goes. reset() puts back the defaults.
    static void setHeldMessageLimits(size_t serviceMessages, size_t serviceBytes, size_t totalMessages,
                                     size_t totalBytes);

    static void setAccountActive(bool active);
    // Clears every device's classifiers and tells the services.
    static void resetAllowedTrafficClassifiers();
    // Forgets everything; also run by the test environment between tests.
    static void reset();
};
