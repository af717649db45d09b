/*
 * Counts consent requests in one process-wide atomic and ignores the options; the counter and its
 * test reset hook are both set up on first use.
 */
#include "platform/motion/KQMotionConsent.h"

#include <atomic>

#include "platform/core/KQShared.h"

namespace {

std::atomic<size_t>& requests() {
    static std::atomic<size_t>* made = [] {
        auto* count = new std::atomic<size_t>(0);
        kq::detail::addTestResetHook([count] { count->store(0); });
        return count;
    }();
    return *made;
}

}  // namespace

void KQRequestMotionPrivacyConsent(const KQDictionary&) { ++requests(); }

size_t KQMotionConsentTesting::requestCount() { return requests().load(); }
