#pragma once

// Test face of the health store: how a forced sync answers, and what was asked.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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

// How a directory-size request answers: by measuring the directory (the
// default), or with `bytes` and `error` as given, after `delaySeconds`
// (virtual time), or never.
struct XJDirectorySizeAnswer {
    bool answers = true;
    bool measures = true;
    double delaySeconds = 0;
    std::optional<uint64_t> bytes;
    KQErrorRef error;
};

namespace XJHealthStoreTesting {
// Reset between tests to measuring at once.
void setDirectorySizeAnswer(const XJDirectorySizeAnswer& answer);
size_t directorySizeRequestCount();
// The next obliteration fails with `error` and removes nothing.
void failNextObliteration(KQErrorRef error);
// The options of every obliteration, in order.
std::vector<int64_t> obliterationOptions();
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
