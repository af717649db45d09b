/*
 * Turns scheduler callbacks into duration counters by stamping dates into a session state and
 * reading them back when an activity or the session finishes. The state is archived after each
 * start and finish, and a logger restored from the same URL continues with the dates already
 * noted. Finishing the session writes its own counters, then deletes the archive and swaps in an
 * empty state. Since a date already set is never replaced, that swap is what lets the next session
 * record new ones.
 */
#include "twinsync/core/XTDSchedulerRiluLogger.h"

#include <cmath>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/log/KQLog.h"
#include "twinsync/core/XTDFileManager.h"
#include "twinsync/core/XTDSchedulerStatisticsSupport.h"

KQ_REGISTER_SECURE_CODING(XTDSchedulerRiluSessionState)

// --- session state

std::shared_ptr<XTDSchedulerRiluSessionState> XTDSchedulerRiluSessionState::init() {
    return std::shared_ptr<XTDSchedulerRiluSessionState>(new XTDSchedulerRiluSessionState());
}

std::shared_ptr<XTDSchedulerRiluSessionState> XTDSchedulerRiluSessionState::initWithCoder(KQCoder& coder) {
    auto state = init();
    state->stateDictionary_ = XTDDecodeSessionStateDictionary(coder, "Failed unarchiving XTDSchedulerRiluSessionState");
    return state;
}

void XTDSchedulerRiluSessionState::encodeWithCoder(KQCoder& coder) const {
    // The key is part of the archive format: files already on disk hold the dictionary under this
    // name.
    coder.encodeObjectForKey(stateDictionary_, "sessionState");
}

// The start date is no milestone, as each duration is measured from it. An unknown number gives no
// key, which the callers turn into false or 0.
std::optional<std::string> XTDSchedulerRiluSessionState::_keyForMilestone(int64_t milestone) {
    if (milestone == SendComplete) return std::string("sendCompleteDate");
    if (milestone == End) return std::string("endDate");
    return std::nullopt;
}

// Keeps the first date noted for a name. If an activity starts at 10:00 and is noted as started
// again at 10:05 after a restart, 10:00 stays and the measured time includes the gap. A stored
// value that is not a date counts as absent and is replaced. An empty name stores nothing, so it
// never has a duration.
void XTDSchedulerRiluSessionState::setDateIfAbsent(const std::string& name, const char* key) {
    if (name.empty()) return;
    KQDictionary record = stateDictionary_.get(name).dictionaryValue();
    if (record.get(key).isDate()) return;
    record.set(key, KQDate::now());
    stateDictionary_.set(name, record);
}

void XTDSchedulerRiluSessionState::noteActivityStarted(const std::string& name) { setDateIfAbsent(name, "startDate"); }
void XTDSchedulerRiluSessionState::noteActivityCompletedSending(const std::string& name) {
    setDateIfAbsent(name, "sendCompleteDate");
}
void XTDSchedulerRiluSessionState::noteActivityFinished(const std::string& name) { setDateIfAbsent(name, "endDate"); }

std::optional<KQDate> XTDSchedulerRiluSessionState::dateFor(const std::string& name, const std::string& key) const {
    KQValue date = stateDictionary_.get(name).dictionaryValue().get(key);
    if (!date.isDate()) return std::nullopt;
    return date.dateValue();
}

bool XTDSchedulerRiluSessionState::hasDurationForActivityMilestone(const std::string& name, int64_t milestone) const {
    auto key = _keyForMilestone(milestone);
    return key && dateFor(name, "startDate") && dateFor(name, *key);
}

// A result of 0 can also mean a missing date or an unknown milestone, so ask
// hasDurationForActivityMilestone first where the difference matters.
double XTDSchedulerRiluSessionState::durationForActivityMilestone(const std::string& name, int64_t milestone) const {
    auto key = _keyForMilestone(milestone);
    if (!key) return 0;
    auto start = dateFor(name, "startDate");
    auto end = dateFor(name, *key);
    if (!start || !end) return 0;
    // The dates come from the wall clock, which can be set back between them: a start at 100 s and
    // an end at 95 s give 0, not -5.
    return std::max(0.0, end->timeIntervalSinceDate(*start));
}

// --- logger

std::shared_ptr<XTDSchedulerRiluLogger> XTDSchedulerRiluLogger::initWithSessionStateURL(
    std::shared_ptr<XTDSchedulerRiluSessionState> state, KQURL url) {
    return std::shared_ptr<XTDSchedulerRiluLogger>(new XTDSchedulerRiluLogger(std::move(state), std::move(url)));
}

std::shared_ptr<XTDSchedulerRiluLogger> XTDSchedulerRiluLogger::defaultLogger() {
    return KQShared<XTDSchedulerRiluLogger>::get([] {
        return loggerRestoredFromURL(
            XTDFileManager::defaultManager()->storageURL().URLByAppendingPathComponent("riluLogger.dat"));
    });
}

std::shared_ptr<XTDSchedulerRiluLogger> XTDSchedulerRiluLogger::loggerRestoredFromURL(const KQURL& url) {
    std::shared_ptr<XTDSchedulerRiluSessionState> state;
    // A missing file and one that yields no state object end the same way, with a new empty state.
    // The URL is kept in both cases, so the next save writes there.
    if (auto data = KQFileManager::defaultManager()->contentsAtPath(url.path())) {
        state = KQKeyedUnarchiver::unarchivedObjectOfClass(XTDSchedulerRiluSessionState::kqClass(), *data)
                    .objectAs<XTDSchedulerRiluSessionState>();
    }
    if (!state) {
        KQLogDefault(XTYDaemonLogFacility(), "No XTDSchedulerRiluSessionState at %{public}@.  Creating a new one.",
                     url.path());
        state = XTDSchedulerRiluSessionState::init();
    } else {
        KQLogDefault(XTYDaemonLogFacility(), "Succeeded at unarchiving XTDSchedulerRiluSessionState");
    }
    return initWithSessionStateURL(std::move(state), url);
}

// Upper bounds in seconds. They must ascend, because the lookup stops at the first one above the
// duration, and they become part of the counter names, so changing one starts different counters.
const std::vector<int32_t>& XTDSchedulerRiluLogger::activityBins() {
    static const std::vector<int32_t> bins{2, 5, 10, 20, 40, 60, 120, 300};
    return bins;
}

const std::vector<int32_t>& XTDSchedulerRiluLogger::sessionBins() {
    static const std::vector<int32_t> bins{60,   120,  180,  240,  300,  600,  900,  1200, 1500,
                                           1800, 2100, 2400, 2700, 3000, 3300, 3600, 7200, 18000};
    return bins;
}

// A bound belongs to the bucket above it. With the activity bins, 1.5 gives "<2", 2 gives "2-5",
// 299.9 gives "120-300", and 300 finds no larger bound and gives ">300". An empty list gives an
// empty name.
std::string XTDSchedulerRiluLogger::binNameForDurationBins(double duration, const std::vector<int32_t>& bins) {
    for (size_t i = 0; i < bins.size(); ++i) {
        if (static_cast<double>(bins[i]) > duration)
            return i == 0 ? KQFormat("<%d", bins[0]) : KQFormat("%d-%d", bins[i - 1], bins[i]);
    }
    return bins.empty() ? std::string() : KQFormat(">%d", bins.back());
}

std::string XTDSchedulerRiluLogger::riluKeyForActivityIdentifier(const std::string& name) { return "twinsync." + name; }

void XTDSchedulerRiluLogger::schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>&,
                                                           const XTYSyncSessionRef&) {
    // The session argument is not looked at, so a session of whatever type is timed under this one
    // record name.
    sessionState_->noteActivityStarted(XTDInitialSyncSessionRecordName);
    saveSessionState();
}

void XTDSchedulerRiluLogger::schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>&,
                                                                     const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    if (!update) return;
    // Starts are noted before completions so that an activity which starts and completes within
    // one update has a start date to measure from.
    update->enumerateNewlyRunningActivitiesWithBlock([&](const XTYSyncSessionActivityRef& a) { didStartActivity(*a); });
    XTDEnumerateChangedActivities(*update, [&](const XTYSyncSessionActivityRef& before,
                                               const XTYSyncSessionActivityRef& after) {
        // Acts only on the change to finished sending; an activity with no earlier version counts
        // as not finished before. This has to precede the completions below, which read the
        // sending date for the SendTime counters.
        if ((!before || !before->isFinishedSending()) && after->isFinishedSending()) activityDidCompleteSending(*after);
    });
    update->enumerateNewlyCompletedActivitiesWithBlock([&](const XTYSyncSessionActivityRef& a) { didFinishActivity(*a); });
    // Comes last because it clears the state that the steps above still write to and read from.
    if (XTDUpdateCompletesSession(*update)) didFinishSession();
}

void XTDSchedulerRiluLogger::didStartActivity(const XTYSyncSessionActivity& activity) {
    sessionState_->noteActivityStarted(activity.label());
    saveSessionState();
}

void XTDSchedulerRiluLogger::activityDidCompleteSending(const XTYSyncSessionActivity& activity) {
    // Does not save by itself; the date reaches the archive with the next start or finish.
    sessionState_->noteActivityCompletedSending(activity.label());
}

void XTDSchedulerRiluLogger::didFinishActivity(const XTYSyncSessionActivity& activity) {
    // The end date must be set before logging, which writes nothing without it.
    sessionState_->noteActivityFinished(activity.label());
    logDurationForActivityWithIdentifierBins(activity.label(), activityBins());
    saveSessionState();
}

void XTDSchedulerRiluLogger::didFinishSession() {
    sessionState_->noteActivityFinished(XTDInitialSyncSessionRecordName);
    logDurationForActivityWithIdentifierBins(XTDInitialSyncSessionRecordName, sessionBins());
    saveSessionState();
    clearSessionState();
}

void XTDSchedulerRiluLogger::saveSessionState() { XTDSaveArchive(KQValue(sessionState_), sessionStateURL_); }

// Both halves are needed: a file left behind would bring the old dates back at the next restore,
// and a state left in memory would keep them from being replaced in the next session.
void XTDSchedulerRiluLogger::clearSessionState() {
    XTDRemoveArchive(sessionStateURL_, "XTDSchedulerRiluLogger");
    sessionState_ = XTDSchedulerRiluSessionState::init();
}

void XTDSchedulerRiluLogger::logDurationForActivityWithIdentifierBins(const std::string& name,
                                                                      const std::vector<int32_t>& bins) {
    using Milestone = XTDSchedulerRiluSessionState::Milestone;
    // Also the outcome when the start was never noted, since a duration needs both dates.
    if (!sessionState_->hasDurationForActivityMilestone(name, Milestone::End)) {
        KQLogError(XTYDaemonLogFacility(),
                   "XTDSchedulerRiluLogger - asked to log duration for activity %{public}@ but didn't have one.", name);
        return;
    }
    std::string prefix = riluKeyForActivityIdentifier(name);
    double duration = sessionState_->durationForActivityMilestone(name, Milestone::End);
    // The counter takes whole seconds, rounded up, while the bucket is chosen from the unrounded
    // duration. An activity of 4.2 s adds 5 to the duration but lands in "2-5"; the rounded 5
    // would land in "5-10".
    XTDAddAggregateValue(static_cast<int64_t>(std::ceil(duration)), prefix + ".SyncTime.duration", true);
    // Counted next to the summed duration so that an average can be formed: 5 s and 7 s give a
    // duration of 12 over a count of 2, or 6 s each.
    XTDAddAggregateValue(1, prefix + ".SyncTime.activityCount", true);
    XTDAddAggregateValue(1, prefix + ".SyncTime.distribution." + binNameForDurationBins(duration, bins), true);
    // A sending date is optional, so its absence is logged as ordinary and the SyncTime counters
    // above stand.
    if (!sessionState_->hasDurationForActivityMilestone(name, Milestone::SendComplete)) {
        KQLogDefault(XTYDaemonLogFacility(),
                     "XTDSchedulerRiluLogger - no duration for sending complete milestone for activity %{public}@",
                     name);
        return;
    }
    // Measured from the same start date as SyncTime, so the two overlap and must not be added
    // together. No distribution is written for it.
    double sending = sessionState_->durationForActivityMilestone(name, Milestone::SendComplete);
    XTDAddAggregateValue(static_cast<int64_t>(std::ceil(sending)), prefix + ".SendTime.duration", true);
    XTDAddAggregateValue(1, prefix + ".SendTime.activityCount", true);
}
