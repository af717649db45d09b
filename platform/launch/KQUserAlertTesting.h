#pragma once

// Test face of user alerts: every alert shown, the ones still waiting, and
// a scripted responder.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/launch/KQUserAlert.h"

class KQUserAlertTesting {
public:
    // Every alert shown, in order.
    static std::vector<KQUserAlertRequest> alerts();
    static size_t pendingAlertCount();
    // Answers the waiting alert at `index` (in the order shown).
    static void respond(size_t index, KQUserAlertResponse response);
    // Asked for each new alert; a value answers it at once, nothing leaves it waiting.
    static void setResponder(std::function<std::optional<KQUserAlertResponse>(const KQUserAlertRequest&)> responder);
    // The next notification alert is not made: creation reports `error`.
    static void failNextCreation(int32_t error);
    // The next wait for a notification alert's response fails with `error`.
    static void failNextWait(int32_t error);
    static void reset();
};
