#pragma once

// Test face of the health store: how a forced sync answers, and what was asked.

#include <cstddef>

enum class XJForcedSyncAnswer {
    AtOnce,  // success as soon as the store's queue runs
    Later,   // success after the scripted delay
    Never,   // the completion is never called
};

namespace XJHealthStoreTesting {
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
