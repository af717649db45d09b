/*
 * Counts set-up events by number in one mutex-guarded map shared through KQShared, which the
 * testing functions copy and clear.
 */
#include "platform/kits/setupsupport/QDRCellularSetUpReporter.h"

#include <memory>
#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct Counts {
    std::mutex lock;
    std::map<int64_t, int> counts;
};

std::shared_ptr<Counts> counts() {
    return KQShared<Counts>::get([] { return std::make_shared<Counts>(); });
}

}  // namespace

void QDRCellularSetUpReporter::incrementSetUpEvent(int64_t event) {
    auto c = counts();
    std::lock_guard guard(c->lock);
    // A number not seen before starts at 0, so its first event makes 1.
    ++c->counts[event];
}

std::map<int64_t, int> QDRCellularSetUpReporterTesting::counts() {
    // The leading :: is needed: a plain counts() here would call this function itself.
    auto c = ::counts();
    std::lock_guard guard(c->lock);
    return c->counts;
}

void QDRCellularSetUpReporterTesting::reset() {
    auto c = ::counts();
    std::lock_guard guard(c->lock);
    c->counts.clear();
}
