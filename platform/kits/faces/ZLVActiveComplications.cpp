/*
 * Stores one process-wide list of bundle IDs behind a mutex. Readers get a copy, and the testing
 * setter replaces the list before announcing the change, so an observer that reads it in response
 * does not find the old one.
 */
#include "platform/kits/faces/ZLVActiveComplications.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/notify/KQKelpra.h"

namespace {

struct ActiveList {
    std::mutex mutex;
    std::vector<std::string> bundleIDs;
};

ActiveList& activeList() {
    static ActiveList* list = [] {
        auto* made = new ActiveList();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->bundleIDs.clear();
        });
        return made;
    }();
    return *list;
}

}  // namespace

std::vector<std::string> ZLVActiveComplicationsFromActivePairedDevice() {
    auto& list = activeList();
    std::lock_guard lock(list.mutex);
    return list.bundleIDs;
}

namespace ZLVActiveComplicationsTesting {

void setActiveComplications(std::vector<std::string> bundleIDs) {
    {
        auto& list = activeList();
        std::lock_guard lock(list.mutex);
        list.bundleIDs = std::move(bundleIDs);
    }
    // Posted outside the lock, since an observer run during the post may read the list and need
    // the same mutex.
    KQKelpra::post(ZLVActiveComplicationsFromActiveWatchChangedNotification);
}

// Empties the list without posting, so observers are not told of it.
void reset() {
    auto& list = activeList();
    std::lock_guard lock(list.mutex);
    list.bundleIDs.clear();
}

}  // namespace ZLVActiveComplicationsTesting
