#include "twinsync/core/XTDSchedulerStatisticsSupport.h"

#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/log/KQLog.h"

XTDDeliveryStatisticsRequest XTDDefaultDeliveryStatisticsRequest() {
    return [](std::function<void(KQDictionary)> completion, KQQueueRef queue) {
        QLXGetDeliveryStatsWithCompletionBlock(std::move(completion), std::move(queue));
    };
}

void XTDAddAggregateValue(int64_t value, const std::string& key, bool clearBeforeAdding) {
    if (clearBeforeAdding) KQAggregateCounters::clear(key);
    KQAggregateCounters::addValue(key, value);
    KQLogDefault(XTYDaemonLogFacility(), "%{public}@: %lld", key, value);
}

bool XTDUpdateCompletesSession(const XTYSyncSessionUpdate& update) {
    const auto& before = update.originalSession();
    const auto& after = update.updatedSession();
    return after && after->syncSessionState() == XTYSyncSessionState::Complete &&
           (!before || before->syncSessionState() != XTYSyncSessionState::Complete);
}

void XTDEnumerateChangedActivities(
    const XTYSyncSessionUpdate& update,
    const std::function<void(const XTYSyncSessionActivityRef& before, const XTYSyncSessionActivityRef& after)>& block) {
    const auto& after = update.updatedSession();
    if (!after) return;
    const auto& before = update.originalSession();
    for (const auto& activity : after->activities())
        block(before ? before->activityForLabel(activity->label()) : nullptr, activity);
}
