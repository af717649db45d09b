#pragma once

// Waiting on a restore of the user's health data from the cloud
// (XJHealthStore::waitOnHealthCloudSyncWithProgress): progress objects while
// it runs, then one status. The numbers are the store's own; −1 means the
// restore could not be judged yet and the caller should wait again.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQProgress.h"

inline constexpr int64_t XJCloudSyncWaitStatusWaitAgain = -1;
inline constexpr int64_t XJCloudSyncWaitStatusNothingToRestore = 0;
inline constexpr int64_t XJCloudSyncWaitStatusRestored = 1;
inline constexpr int64_t XJCloudSyncWaitStatusFailed = 2;

// "WaitAgain", "NothingToRestore", "Restored", "Failed", else "Unknown(<n>)".
std::string XJCloudSyncWaitStatusToString(int64_t status);

namespace XJHealthStoreTesting {
// Off (the default, reset between tests): a wait ends at once with
// NothingToRestore. On: waits stay open until the calls below end them.
void setHoldsCloudSyncWaits(bool holds);
size_t openCloudSyncWaitCount();
// Every open wait hears the progress object, on its store's queue.
void reportCloudSyncProgress(const std::shared_ptr<KQProgress>& progress);
// Every open wait ends with the status, on its store's queue, and is closed.
void finishCloudSyncWaits(int64_t status);
}  // namespace XJHealthStoreTesting
