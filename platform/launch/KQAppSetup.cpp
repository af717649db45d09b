/*
 * Keeps launch-time requests in one process-wide record instead of acting on them. Setters
 * overwrite the category and options or append a pairing ID, and getters hand back copies, both
 * under the record's mutex. A test reset hook empties the record.
 */
#include "platform/launch/KQAppSetup.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Recorded {
    std::mutex mutex;
    std::string category;
    uint64_t options = 0;
    std::vector<std::string> retried;
};

// The hook is registered once, on first use. The record's mutex is not recursive, so callers lock
// it here and may call this again while holding it, because this function takes no lock.
Recorded& recorded() {
    static Recorded shared;
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(shared.mutex);
            shared.category.clear();
            shared.options = 0;
            shared.retried.clear();
        });
        return true;
    }();
    (void)hooked;
    return shared;
}

}  // namespace

bool KQAudioSession::setCategoryWithOptions(const std::string& category, uint64_t options, KQErrorRef* error) {
    std::lock_guard lock(recorded().mutex);
    recorded().category = category;
    recorded().options = options;
    if (error) *error = nullptr;
    return true;
}

std::string KQAudioSession::category() {
    std::lock_guard lock(recorded().mutex);
    return recorded().category;
}

uint64_t KQAudioSession::categoryOptions() {
    std::lock_guard lock(recorded().mutex);
    return recorded().options;
}

void KQWatchAppInstallation::retryPendingAppInstallationsForPairedDevice(const std::string& pairingID) {
    std::lock_guard lock(recorded().mutex);
    recorded().retried.push_back(pairingID);
}

std::vector<std::string> KQWatchAppInstallation::retriedPairingIDs() {
    std::lock_guard lock(recorded().mutex);
    return recorded().retried;
}
