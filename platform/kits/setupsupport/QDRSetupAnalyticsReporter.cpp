/*
 * Records sign-in events in one mutex-guarded list, in the order they arrive, and logs each of
 * them. The three public recorders differ just in the place word they pass to record(). Named
 * timings never enter that list; they are handed on to QDRZizaziAggregateReporter.
 */
#include "platform/kits/setupsupport/QDRSetupAnalyticsReporter.h"

#include <mutex>

#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLog.h"

namespace {

struct Events {
    std::mutex mutex;
    std::vector<std::string> recorded;
};

Events& events() {
    static Events made;
    return made;
}

KQLogHandle log() { return KQLogCreate("com.orvane.zizazisupport", "analytics"); }

// The entry is place, space, code: "pair" with 1 is kept as "pair 1", the form
// recordedSigninEvents() returns.
void record(const char* place, int64_t event) {
    KQLogDefault(log(), "sign-in event %{public}@ %lld", std::string(place), static_cast<long long>(event));
    std::lock_guard lock(events().mutex);
    events().recorded.push_back(std::string(place) + " " + std::to_string(event));
}

}  // namespace

void QDRSetupAnalyticsReporter::recordSigninEventPair(int64_t event) { record("pair", event); }
void QDRSetupAnalyticsReporter::recordSigninEventPostPair(int64_t event) { record("postPair", event); }
void QDRSetupAnalyticsReporter::recordSigninEventFollowup(int64_t event) { record("followup", event); }

void QDRSetupAnalyticsReporter::pushTimingForTypeNamedWithValue(const std::string& name, double value) {
    QDRZizaziAggregateReporter::pushTimingNamedWithValue(name, value);
}

std::vector<std::string> QDRSetupAnalyticsReporter::recordedSigninEvents() {
    std::lock_guard lock(events().mutex);
    return events().recorded;
}

// Clears the sign-in events alone; timings already pushed stay with the aggregate reporter.
void QDRSetupAnalyticsReporter::resetForTesting() {
    std::lock_guard lock(events().mutex);
    events().recorded.clear();
}
