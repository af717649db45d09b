#include "twinsync/core/XTDSchedulerWattbookger.h"

#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/launch/KQPowerLog.h"
#include "platform/log/KQLog.h"
#include "twinsync/core/XTDSchedulerStatisticsSupport.h"

namespace {
enum WattbookEvent { Start = 0, End = 1 };

const char* stringForWattbookEvent(int event) {
    if (event == Start) return "start";
    if (event == End) return "end";
    return nullptr;
}

void logEvent(const char* name, const KQDictionary& payload) {
    KQLogDefault(XTYDaemonLogFacility(), "Power log %{public}s %@", name, payload.description());
    KQPowerLog::logRegisteredEvent(XTDSchedulerWattbookger::kPowerLogAgent, name, payload);
}
}  // namespace

std::shared_ptr<XTDSchedulerWattbookger> XTDSchedulerWattbookger::init() {
    return std::shared_ptr<XTDSchedulerWattbookger>(new XTDSchedulerWattbookger());
}

void XTDSchedulerWattbookger::schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>&,
                                                            const XTYSyncSessionRef& session) {
    uint64_t count = 0;
    bool resuming = false;
    if (session) {
        for (const auto& a : session->activities())
            if (!a->isFinished()) ++count;
        resuming = session->syncSessionState() == XTYSyncSessionState::Running;
    }
    didStartSyncSessionWithActivityCountIsResuming(count, resuming);
}

void XTDSchedulerWattbookger::schedulerDidUpdateSyncSessionWithUpdate(
    const std::shared_ptr<XTDScheduler>&, const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    if (!update) return;
    update->enumerateNewlyRunningActivitiesWithBlock([&](const XTYSyncSessionActivityRef& a) { didStartActivity(*a); });
    update->enumerateNewlyCompletedActivitiesWithBlock([&](const XTYSyncSessionActivityRef& a) { didFinishActivity(*a); });
    if (XTDUpdateCompletesSession(*update)) didFinishSession();
}

void XTDSchedulerWattbookger::didStartActivity(const XTYSyncSessionActivity& activity) {
    logEvent("InitialSyncActivity", KQDictionary{{"state", stringForWattbookEvent(Start)}, {"activity", activity.label()}});
}

void XTDSchedulerWattbookger::didFinishActivity(const XTYSyncSessionActivity& activity) {
    KQDictionary payload{{"state", stringForWattbookEvent(End)}, {"success", !activity.error()}};
    if (activity.error()) {
        std::string description = activity.error()->localizedDescription();
        if (!description.empty()) payload.set("error", description);
    }
    logEvent("InitialSyncActivity", payload);
}

void XTDSchedulerWattbookger::didStartSyncSessionWithActivityCountIsResuming(uint64_t count, bool resuming) {
    KQDictionary payload{{"state", stringForWattbookEvent(Start)}, {"activityCount", count}};
    if (resuming) payload.set("resuming", true);
    logEvent("InitialSync", payload);
}

void XTDSchedulerWattbookger::didFinishSession() {
    logEvent("InitialSync", KQDictionary{{"state", stringForWattbookEvent(End)}});
}
