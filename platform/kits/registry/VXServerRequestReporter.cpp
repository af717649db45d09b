/*
 * Collects request outcomes in one process-wide record. Making a reporter notes its type, and each
 * completion or timeout appends a report carrying that type. One mutex guards both lists, and
 * readers get copies, so they can go through them without holding it.
 */
#include "platform/kits/registry/VXServerRequestReporter.h"

#include <mutex>


KQ_REGISTER_CLASS(VXServerRequestReporter)

namespace {
struct Recorded {
    std::mutex mutex;
    std::vector<std::string> made;
    std::vector<VXServerRequestReport> reports;
};
Recorded& recorded() {
    // Built on first use, which C++ makes thread-safe, so it is ready even for a call made during
    // static initialisation.
    static Recorded r;
    return r;
}
void record(VXServerRequestReport report) {
    std::lock_guard lock(recorded().mutex);
    recorded().reports.push_back(std::move(report));
}
}  // namespace

std::shared_ptr<VXServerRequestReporter> VXServerRequestReporterWithType(const std::string& type) {
    auto reporter = std::shared_ptr<VXServerRequestReporter>(new VXServerRequestReporter());
    reporter->type_ = type;
    std::lock_guard lock(recorded().mutex);
    recorded().made.push_back(type);
    return reporter;
}

void VXServerRequestReporter::requestCompletedWithErrorCode(int64_t code) { record({type_, false, code}); }

// The 0 is only a filler: the flag, not the code, tells a timeout from a request that completed
// with code 0.
void VXServerRequestReporter::requestTimedOut() { record({type_, true, 0}); }

std::vector<std::string> VXServerRequestReporterTesting::reportersMade() {
    std::lock_guard lock(recorded().mutex);
    return recorded().made;
}

std::vector<VXServerRequestReport> VXServerRequestReporterTesting::reports() {
    std::lock_guard lock(recorded().mutex);
    return recorded().reports;
}

void VXServerRequestReporterTesting::reset() {
    std::lock_guard lock(recorded().mutex);
    recorded().made.clear();
    recorded().reports.clear();
}
