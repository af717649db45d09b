/*
 * Counts and logs each clean-up request for the watch faces, and lets tests read or clear the
 * count.
 */
#include "platform/kits/faces/QELCleanUp.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"

namespace {

std::atomic<int>& calls() {
    // The counter is never freed, so it stays usable during static destruction; its reset hook is
    // added once, at first use.
    static std::atomic<int>* count = [] {
        auto* made = new std::atomic<int>(0);
        kq::detail::addTestResetHook([] { QELCleanUpTesting::reset(); });
        return made;
    }();
    return *count;
}

}  // namespace

void QELCleanUpForZizaziRemoval() {
    ++calls();
    static const KQLogHandle handle = KQLogCreate("com.orvane.timekit", "cleanup");
    KQLogDefault(handle, "watch faces: clean-up for the companion app's removal");
}

int QELCleanUpTesting::cleanUpCount() { return calls().load(); }
void QELCleanUpTesting::reset() { calls() = 0; }
