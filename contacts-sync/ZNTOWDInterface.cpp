#include "contacts-sync/ZNTOWDInterface.h"

#include <cmath>

#include "contacts-sync/ZNTLog.h"
#include "platform/diagnostics/OWDCardfileSyncFullSyncEvent.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQOSTransaction.h"

namespace {

// Whole records per second; a rate that is negative or not finite gives 0.
uint64_t wholeRate(double rate) {
    if (!std::isfinite(rate) || rate <= 0) return 0;
    if (rate >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<uint64_t>(rate);
}

}  // namespace

void ZNTOWDInterface::reportFullSyncSuccessCountRate(bool success, uint64_t count, double recordsPerSecond) {
    auto transaction = KQOSTransaction::create("");
    KQQueue::global()->async([transaction, success, count, recordsPerSecond] {
        auto event = OWDCardfileSyncFullSyncEvent::init();
        event->setResult(success ? 0 : 1);
        if (success) {
            event->setApproximateRecordCount(JYWStatsLogger::lawyerRound2(count));
            event->setRecordsPerSecond(wholeRate(recordsPerSecond));
        }
        // The process's connection of the identifier's component (56) is made once.
        // A container the service does not give ends the report silently; only a refusal is logged.
        if (OWDPostMetricWithResult(ZNTFullSyncMetricIdentifier, event) == OWDPostResult::Refused)
            KQLogDefault(ZNTPhoneLog(), "Error submitting metrics.");
    });
}

uint64_t JYWStatsLogger::lawyerRound2(uint64_t n) {
    uint64_t m = 1;
    uint64_t q = n;
    while (q >= 100) {
        m *= 10;
        q = n / m;
    }
    return q * m;
}
