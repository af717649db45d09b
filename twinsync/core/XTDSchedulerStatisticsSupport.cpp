#include "twinsync/core/XTDSchedulerStatisticsSupport.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/kits/registry/VXErrorAdditions.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/fs/KQFileManager.h"
#include "platform/log/KQLog.h"
#include "twinsync/core/XTDFileManager.h"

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

KQDictionary XTDDecodeSessionStateDictionary(KQCoder& coder, const char* failure) {
    KQValue dictionary = coder.decodeObjectOfClassesForKey(
        {KQValueClasses::dictionary(), KQValueClasses::string(), KQValueClasses::date(), KQValueClasses::number()},
        "sessionState");
    if (dictionary.isDictionary()) return dictionary.dictionaryValue();
    KQLogError(XTYDaemonLogFacility(), "%{public}s", failure);
    return {};
}

void XTDSaveArchive(const KQValue& root, const KQURL& url) {
    KQErrorRef error;
    XTDFileManager::createParentDirectoryOfURL(url);
    auto data = KQKeyedArchiver::archivedDataWithRootObject(root, &error);
    if (!data || !KQFileManager::defaultManager()->writeData(*data, url.path(), KQDataWritingAtomic, &error))
        KQLogError(XTYDaemonLogFacility(), "Couldn't save session state to disk.");
}

void XTDRemoveArchive(const KQURL& url, const char* owner) {
    KQErrorRef error;
    if (!KQFileManager::defaultManager()->removeItemAtPath(url.path(), &error)) {
        KQLogError(XTYDaemonLogFacility(), "%{public}s - error clearing session state %{public}@", owner,
                   vx_safeDescription(error));
    }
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
