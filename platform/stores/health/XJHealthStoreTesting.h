#pragma once

// Test face of the health store: how a forced sync answers, and what was asked.

#include <cstddef>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"

enum class XJForcedSyncAnswer {
    AtOnce,  // success as soon as the store's queue runs
    Later,   // success after the scripted delay
    Never,   // the completion is never called
};

// How a last-chance sync answers: after `delaySeconds` (virtual time) with
// success or with `error`, or never (the wait's time-out answers then).
struct XJLastChanceSyncAnswer {
    bool answers = true;
    double delaySeconds = 0;
    KQErrorRef error;  // none: success
};

namespace XJHealthStoreTesting {
// Also reset between tests (at once, success).
void setLastChanceSyncAnswer(const XJLastChanceSyncAnswer& answer);
size_t lastChanceSyncCount();
// The pairing ID and time-out of the last wait.
std::optional<KQUUID> lastChanceSyncPairingID();
double lastChanceSyncTimeout();
// Also reset between tests (at once).
void setForcedSyncAnswer(XJForcedSyncAnswer answer, double delaySeconds = 0);
size_t forcedSyncCount();
// The pull-request flag of the last forced sync.
bool lastPullRequest();
void reset();
// The stored wheelchair use; caches tell their observers on the main queue
// when it changes. Reset between tests to no.
void setWheelchairUse(bool wheelchair);
}  // namespace XJHealthStoreTesting
