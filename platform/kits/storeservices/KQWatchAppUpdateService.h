#pragma once

// The store daemon's watch-app update service: asks for phone apps to be
// updated, so that a watch app needing a newer companion build can be
// installed. Requests are recorded; the test face scripts a refusal.

#include <string>
#include <vector>

#include "platform/core/KQError.h"

class KQWatchAppUpdateService {
public:
    // YES when the update is queued; NO with `error` set otherwise.
    static bool updateBundleIDsUserInitiatedError(const std::vector<std::string>& bundleIDs, bool userInitiated,
                                                  KQErrorRef* error);
};

namespace KQWatchAppUpdateServiceTesting {
// Every request, as "id1,id2 user" or "id1,id2 auto".
std::vector<std::string> requests();
// Requests from now on fail with this error (none: they succeed).
void setError(KQErrorRef error);
}  // namespace KQWatchAppUpdateServiceTesting
