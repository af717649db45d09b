/*
 * Turns the changes of a sync session into metric reports: one for each record that has a
 * duration, the whole session's included, and one for each service with traffic that no activity
 * is mapped to. The observer callbacks hop to the logger's serial queue, where times, errors,
 * retries and drop-outs go into the session state. Delivery counters are measured in segments:
 * bookmarked when a segment starts, with the difference added to running totals when it ends. The
 * logger archives itself as it goes, so a restored one carries on with the same start dates and
 * totals. When the session completes, the last segment is added, the reports are submitted, and
 * then state and archive are cleared; that order matters, because clearing drops what the reports
 * read.
 */
#include "twinsync/core/XTDSchedulerOWDLogger.h"

#include <set>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "twinsync/core/XTDFileManager.h"
#include "twinsync/core/XTDSchedulerRiluLogger.h"

KQ_REGISTER_SECURE_CODING(XTDSchedulerOWDSessionState)
KQ_REGISTER_SECURE_CODING(XTDSchedulerOWDLogger)

namespace {

const KQLogHandle& log() { return XTYDaemonLogFacility(); }

// A null activity stands for the session as a whole. Its record sits in the same dictionary as
// those of the activities, so no activity may carry the label XTDInitialSyncSessionRecordName, or
// the two would overwrite each other.
std::string recordName(const XTYSyncSessionActivity* activity) {
    return activity ? activity->label() : std::string(XTDInitialSyncSessionRecordName);
}

// The automation flag, read once per process.
struct XTDAutomationFlag {
    bool value = false;
};

}  // namespace

// --- session state

std::shared_ptr<XTDSchedulerOWDSessionState> XTDSchedulerOWDSessionState::init() {
    return std::shared_ptr<XTDSchedulerOWDSessionState>(new XTDSchedulerOWDSessionState());
}

std::shared_ptr<XTDSchedulerOWDSessionState> XTDSchedulerOWDSessionState::initWithCoder(KQCoder& coder) {
    auto state = init();
    state->stateDictionary_ = XTDDecodeSessionStateDictionary(coder, "Failed unarchiving XTDSchedulerOWDSessionState");
    return state;
}

void XTDSchedulerOWDSessionState::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(stateDictionary_, "sessionState");
}

// Opens the record of an activity, or of the session when the activity is null. A start date that
// is already there is kept, so a session picked up again after a restart is timed from its first
// start and not from the latest one.
void XTDSchedulerOWDSessionState::noteActivityStartedSyncSession(const XTYSyncSessionActivity* activity,
                                                                 const XTYSyncSession& session) {
    std::string name = recordName(activity);
    KQDictionary record = stateDictionaryForActivity(name).value_or(KQDictionary{});
    KQValue start = record.get("startDate");
    if (!start.isDate()) {
        KQDate now = KQDate::now();
        record.set("startDate", now);
        // The type is stored only together with a new start date; an inherited start keeps the
        // type it was recorded with.
        record.set("syncType", static_cast<uint64_t>(session.syncSessionType()));
        KQLogDefault(log(), "Start datestamp for %{public}@: %f", name, now.timeIntervalSinceReferenceDate());
    } else {
        KQLogDefault(log(), "Inheriting start datestamp for %{public}@: %f", name,
                     start.dateValue().timeIntervalSinceReferenceDate());
    }
    // Counts how often the session itself was started: the first start finds no number and stores
    // 0, the next stores 1, then 2. Activities are left out because their count comes from
    // interruptionCount().
    if (!activity) {
        KQValue retries = record.get("retryCount");
        record.set("retryCount", retries.isNumber() ? retries.integerValue() + 1 : int64_t(0));
    }
    stateDictionary_.set(name, record);
}

// Closes a record by turning its start date into a duration. Without a start date no duration is
// written, and logOWDDurationsForSync skips records that have none.
void XTDSchedulerOWDSessionState::noteActivityFinished(const XTYSyncSessionActivity* activity) {
    std::string name = recordName(activity);
    KQDictionary record = stateDictionaryForActivity(name).value_or(KQDictionary{});
    KQValue start = record.get("startDate");
    if (start.isDate()) {
        double duration = KQDate::now().timeIntervalSinceDate(start.dateValue());
        record.set("duration", duration);
        // With the start date gone, a second finish leaves the duration as it is, and a later
        // start of the same name is timed afresh.
        record.remove("startDate");
        KQLogDefault(log(), "Duration for activity %{public}@ is %f", name, duration);
    }
    if (activity && activity->error()) {
        record.set("errorCode", activity->error()->code());
    } else {
        // Drops the code left by an earlier failed run, so a later success is not reported with an
        // old error.
        record.remove("errorCode");
    }
    // Overwrites whatever the record counted before. For the session that means 0, which lets the
    // session report add up the counts of all records without counting its own starts.
    record.set("retryCount", activity ? static_cast<int64_t>(activity->interruptionCount()) : int64_t(0));
    stateDictionary_.set(name, record);
}

// Sets a flag that noteActivityFinished leaves alone, so a drop-out is still reported when the
// activity recovers and finishes well.
void XTDSchedulerOWDSessionState::noteActivityDropout(const XTYSyncSessionActivity& activity) {
    KQDictionary record = stateDictionaryForActivity(activity.label()).value_or(KQDictionary{});
    record.set("dropout", true);
    stateDictionary_.set(activity.label(), record);
}

// Reads one field without creating a record, unlike stateDictionaryForActivity. Callers test the
// type of the result, since a field that was never noted has no number in it.
KQValue XTDSchedulerOWDSessionState::valueFor(const std::string& name, const char* key) const {
    return stateDictionary_.get(name).dictionaryValue().get(key);
}

bool XTDSchedulerOWDSessionState::hasDurationForActivity(const std::string& name) const {
    return valueFor(name, "duration").isNumber();
}
bool XTDSchedulerOWDSessionState::wasDropoutForActivity(const std::string& name) const {
    KQValue v = valueFor(name, "dropout");
    return v.isNumber() && v.boolValue();
}
bool XTDSchedulerOWDSessionState::hasErrorCodeForActivity(const std::string& name) const {
    return valueFor(name, "errorCode").isNumber();
}
KQValue XTDSchedulerOWDSessionState::errorCodeForActivity(const std::string& name) const {
    return valueFor(name, "errorCode");
}
KQValue XTDSchedulerOWDSessionState::syncTypeForActivity(const std::string& name) const {
    return valueFor(name, "syncType");
}
KQValue XTDSchedulerOWDSessionState::retryCountForActivity(const std::string& name) const {
    return valueFor(name, "retryCount");
}

// Returns seconds, 0 when no duration was noted. Implausible values are logged, but only negative
// ones are changed: -5 comes back as 0, while 1500 is logged as too long and still returned as
// 1500.
double XTDSchedulerOWDSessionState::durationForActivity(const std::string& name) const {
    KQValue v = valueFor(name, "duration");
    double duration = v.isNumber() ? v.doubleValue() : 0;
    if (duration < 0) KQLogError(log(), "Computed negative sync duration for activity %{public}@", name);
    if (duration > 1200)
        KQLogError(log(), "Computed sync duration greater than 20 minutes for activity %{public}@", name);
    return std::max(0.0, duration);
}

// Walks the live dictionary, so the block must not add or remove records. Nesting one walk in
// another is fine as long as both only read, as the session report does.
void XTDSchedulerOWDSessionState::enumerateActivityNamesWithBlock(
    const std::function<void(const std::string&)>& block) const {
    for (const auto& [name, record] : stateDictionary_)
        if (name.isString()) block(name.stringValue());
}

// Gets the record for a name, first storing an empty one if there is none. Callers change what
// they get and then set it back under the same name. An empty name yields nullopt, and the callers
// fall back to an empty dictionary, so nothing noted earlier is found.
std::optional<KQDictionary> XTDSchedulerOWDSessionState::stateDictionaryForActivity(const std::string& name) {
    if (name.empty()) return std::nullopt;
    KQValue record = stateDictionary_.get(name);
    if (!record.isDictionary()) {
        record = KQDictionary{};
        stateDictionary_.set(name, record);
    }
    return record.dictionaryValue();
}

// --- report record

bool XTDIsAutomated() {
    // The preference is looked up on first use and the result is shared from then on, so a change
    // made while the process runs is not noticed. A missing or non-numeric value counts as not
    // automated.
    return KQShared<XTDAutomationFlag>::get([] {
               auto flag = std::make_shared<XTDAutomationFlag>();
               bool exists = false;
               KQValue v = KQPreferences::sharedInstance()->valueForKey("com.orvane.veskapathmate.automationhelper",
                                                                         "_ShowInternalAutomationUI", &exists);
               flag->value = exists && v.isNumber() && v.boolValue();
               return flag;
           })->value;
}

std::shared_ptr<OWDTwinSyncSyncReport> XTDMakeSyncReport(const std::string& activityName, double syncDuration,
                                                         uint32_t timeoutCount, uint32_t syncErrorCode,
                                                         uint64_t syncType, uint32_t recordCount,
                                                         uint32_t syncByteCount, uint32_t defaultByteCount,
                                                         uint32_t urgentByteCount, bool sawADropout) {
    auto report = OWDTwinSyncSyncReport::init();
    report->setIsAutomated(XTDIsAutomated());
    // With no active paired device, build and hardware are reported as empty strings and the
    // report is still made.
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    report->setTrovikBuild(device ? device->valueForProperty(VXDevicePropertySystemBuildVersion).stringValue() : "");
    report->setTrovikHardware(device ? device->valueForProperty(VXDevicePropertyHWModelString).stringValue() : "");
    report->setActivityName(activityName);
    // The caller passes seconds and the report takes nanoseconds, cut to a whole number: 2.5
    // becomes 2500000000. The value must not be negative, as it is cast to an unsigned type;
    // durationForActivity clamps at 0 for this.
    report->setSyncDuration(static_cast<uint64_t>(syncDuration * 1000000000.0));
    report->setTimeoutCount(timeoutCount);
    report->setSyncErrorCode(syncErrorCode);
    report->setSyncType(syncType);
    report->setRecordCount(recordCount);
    report->setSyncByteCount(syncByteCount);
    report->setDefaultByteCount(defaultByteCount);
    report->setUrgentByteCount(urgentByteCount);
    report->setSawADropout(sawADropout);
    return report;
}

// Returns whether the metric was accepted. Both ways of failing, no container and a refused
// submission, are logged and end in false; nothing is queued here for another try.
bool XTDSubmitMetric(uint32_t identifier, const std::shared_ptr<WPCodable>& record) {
    // Made on the first call and kept for the life of the process, so later metrics reuse the same
    // connection.
    static const auto connection =
        OWDServerConnection::initWithComponentIdAndBlockOnConfiguration(XTDSyncReportComponent, true);
    auto container = connection->newMetricContainerWithIdentifier(identifier);
    if (!container) {
        KQLogError(log(), "Could not create report container for metric %{public}@", record->description());
        return false;
    }
    container->setMetric(record);
    bool submitted = connection->submitMetric(container);
    KQLogDefault(log(), "Metric submission %@ %{public}@", submitted ? "SUCCESS" : "FAILURE", record->description());
    return submitted;
}

// --- logger

XTDSchedulerOWDLogger::XTDSchedulerOWDLogger() { initialize(); }

// Serves both as construction and as reset. The queue is created once and survives a reset, so
// blocks already waiting on it and blocks added later still run one after another. The URL and the
// statistics request are not touched either, which lets a cleared logger save the next session.
void XTDSchedulerOWDLogger::initialize() {
    sessionState_ = XTDSchedulerOWDSessionState::init();
    cumulativeStatisticsCollections_.clear();
    segmentStartingStatisticsCollections_.clear();
    if (!queue_) queue_ = KQQueue::serial("com.orvane.TwinSync.owdLoggingQueue");
}

std::shared_ptr<XTDSchedulerOWDLogger> XTDSchedulerOWDLogger::init() {
    return std::shared_ptr<XTDSchedulerOWDLogger>(new XTDSchedulerOWDLogger());
}

std::shared_ptr<XTDSchedulerOWDLogger> XTDSchedulerOWDLogger::self() {
    return std::static_pointer_cast<XTDSchedulerOWDLogger>(shared_from_this());
}

namespace {
// The classes that may appear in the archived collections: the outer dictionary, its channel names
// and the collections themselves. A new kind of value in encodeCollections has to be added here
// too.
const KQClassSet& collectionClasses() {
    static const KQClassSet classes{KQValueClasses::dictionary(), KQValueClasses::string(),
                                    XTDQLXServiceStatisticsCollection::kqClass()};
    return classes;
}

// Fails only if the value is no dictionary at all; single entries of the wrong type are skipped.
// An empty dictionary therefore decodes well, as it must for a logger saved before any segment was
// added.
bool decodeCollections(const KQValue& value, std::map<std::string, XTDQLXServiceStatisticsCollection::Ref>& out) {
    if (!value.isDictionary()) return false;
    for (const auto& [channel, collection] : value.dictionaryValue()) {
        auto c = collection.objectAs<XTDQLXServiceStatisticsCollection>();
        if (channel.isString() && c) out[channel.stringValue()] = c;
    }
    return true;
}

KQDictionary encodeCollections(const std::map<std::string, XTDQLXServiceStatisticsCollection::Ref>& collections) {
    KQDictionary out;
    for (const auto& [channel, c] : collections) out.set(channel, KQValue(c));
    return out;
}
}  // namespace

std::shared_ptr<XTDSchedulerOWDLogger> XTDSchedulerOWDLogger::initWithCoder(KQCoder& coder) {
    auto logger = init();
    auto state = coder.decodeObjectOfClassForKey<XTDSchedulerOWDSessionState>("sessionState");
    KQValue cumulative = coder.decodeObjectOfClassesForKey(collectionClasses(), "cumulativeStatisticsCollections");
    KQValue segment = coder.decodeObjectOfClassesForKey(collectionClasses(), "segmentStartingStatisticsCollections");
    // The first map may already be filled when the second one fails to decode. The reset further
    // down empties it again, so the result is either fully restored or blank, never totals without
    // their bookmarks.
    if (state && decodeCollections(cumulative, logger->cumulativeStatisticsCollections_) &&
        decodeCollections(segment, logger->segmentStartingStatisticsCollections_)) {
        logger->sessionState_ = state;
        return logger;
    }
    // The addresses only say which parts decoded: a missing one shows as 0x0.
    auto decoded = [](const KQValue& value) { return value.isNil() ? nullptr : static_cast<const void*>(&value); };
    KQLogError(log(), "Failed unarchiving XTDSchedulerOWDLogger %p %p %p", state.get(), decoded(cumulative),
               decoded(segment));
    logger->initialize();
    return logger;
}

// The keys must match those read in initWithCoder. The URL and the statistics request are not
// archived; loggerRestoredFromURL sets them after loading.
void XTDSchedulerOWDLogger::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(sessionState_), "sessionState");
    coder.encodeObjectForKey(encodeCollections(cumulativeStatisticsCollections_), "cumulativeStatisticsCollections");
    coder.encodeObjectForKey(encodeCollections(segmentStartingStatisticsCollections_),
                             "segmentStartingStatisticsCollections");
}

// Yields a logger in every case: a file that is absent or cannot be unarchived leads to a new one.
// URL and request are set last because neither path above supplies them.
std::shared_ptr<XTDSchedulerOWDLogger> XTDSchedulerOWDLogger::loggerRestoredFromURL(const KQURL& url,
                                                                                    XTDDeliveryStatisticsRequest request) {
    std::shared_ptr<XTDSchedulerOWDLogger> logger;
    if (auto data = KQFileManager::defaultManager()->contentsAtPath(url.path()))
        logger = KQKeyedUnarchiver::unarchivedObjectOfClass(kqClass(), *data).objectAs<XTDSchedulerOWDLogger>();
    if (!logger) {
        KQLogDefault(log(), "No OWDLogger at %{public}@.  Creating a new one.", url.path());
        logger = init();
    } else {
        KQLogDefault(log(), "Succeeded at unarchiving OWDLogger");
    }
    logger->url_ = url;
    logger->request_ = std::move(request);
    return logger;
}

std::shared_ptr<XTDSchedulerOWDLogger> XTDSchedulerOWDLogger::defaultLogger() {
    return KQShared<XTDSchedulerOWDLogger>::get([] {
        return loggerRestoredFromURL(
            XTDFileManager::defaultManager()->storageURL().URLByAppendingPathComponent("OWDLogger.dat"));
    });
}

// The request is given the logger's queue along with the callback. The callbacks change the state
// without another hop, so they have to be delivered on that queue.
void XTDSchedulerOWDLogger::requestStatistics(std::function<void(const KQDictionary&)> then) {
    request_([then = std::move(then)](KQDictionary statistics) { then(statistics); }, queue_);
}

// The statistics taken here are the baseline of the first segment: traffic counted before the
// session started is later subtracted and does not show up in its reports. The block holds the
// logger strongly, so it stays alive until the work is done.
void XTDSchedulerOWDLogger::schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>&,
                                                          const XTYSyncSessionRef& session) {
    if (!session) return;
    auto s = self();
    queue_->async([s, session] {
        s->sessionState_->noteActivityStartedSyncSession(nullptr, *session);
        s->requestStatistics([s](const KQDictionary& statistics) {
            s->bookmarkCurrentStatistics(statistics);
            s->saveSessionState();
        });
    });
}

void XTDSchedulerOWDLogger::schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>&,
                                                                    const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    if (!update || !update->updatedSession()) return;
    auto s = self();
    queue_->async([s, update] {
        // Valid only while this block runs. clearSessionState puts a new object into
        // sessionState_, so the statistics callbacks, which may run later, go through the logger
        // instead of this reference.
        auto& state = *s->sessionState_;
        const auto& session = *update->updatedSession();
        update->enumerateNewlyRunningActivitiesWithBlock([&](const XTYSyncSessionActivityRef& a) {
            s->sessionState_->noteActivityStartedSyncSession(a.get(), session);
            s->saveSessionState();
        });
        XTDEnumerateChangedActivities(*update, [&](const XTYSyncSessionActivityRef& before,
                                                   const XTYSyncSessionActivityRef& after) {
            // An activity without an earlier state has nothing to compare with, so neither an
            // interruption nor a drop-out is noted for it here.
            if (!before) return;
            if (before->interruptionCount() != after->interruptionCount()) {
                state.noteActivityInterrupted(*after);
                s->saveSessionState();
            }
            // Only the change from false to true counts, so further updates with the flag still
            // set cause no new write.
            if (!before->sawADropout() && after->sawADropout()) {
                state.noteActivityDropout(*after);
                s->saveSessionState();
            }
        });
        update->enumerateNewlyCompletedActivitiesWithBlock([&](const XTYSyncSessionActivityRef& a) {
            // Noted before the statistics are asked for, so the time the request takes does not
            // add to the duration.
            s->sessionState_->noteActivityFinished(a.get());
            s->requestStatistics([s](const KQDictionary& statistics) {
                // Accumulate first, then bookmark: the difference is taken against the old
                // bookmark, and moving it first would make every segment zero. With a bookmark of
                // 100 bytes and a counter now at 160, 60 are added and 160 becomes the new
                // bookmark.
                s->accumulateStatisticsForSegment(statistics);
                s->bookmarkCurrentStatistics(statistics);
                s->saveSessionState();
            });
        });
        // The last activity may complete in this same update. Its request is made first and moves
        // the bookmark, so this one adds only what came after: if the counter went from 160 to
        // 165, just 5 more bytes are added. No new bookmark is needed, as the state is cleared at
        // the end.
        if (XTDUpdateCompletesSession(*update)) {
            s->sessionState_->noteActivityFinished(nullptr);
            s->requestStatistics([s](const KQDictionary& statistics) {
                s->accumulateStatisticsForSegment(statistics);
                s->logOWDDurationsForSync();
                s->clearSessionState();
            });
        }
    });
}

// Archives the whole logger, not just the session state. A logger without a URL lives in memory
// only.
void XTDSchedulerOWDLogger::saveSessionState() {
    if (url_) XTDSaveArchive(KQValue(self()), *url_);
}

// Removes the archive as well as the state in memory; otherwise the next launch would restore a
// session that has already been reported and inherit its start dates.
void XTDSchedulerOWDLogger::clearSessionState() {
    if (url_) XTDRemoveArchive(*url_, "XTDSchedulerOWDLogger");
    initialize();
}

void XTDSchedulerOWDLogger::bookmarkCurrentStatistics(const KQDictionary& statistics) {
    for (const auto& channel : XTDQLXServiceStatisticsCollection::knownChannelNames())
        segmentStartingStatisticsCollections_[channel] =
            XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary(
                channel, statistics.get(channel));
}

// Adds the traffic since the last bookmark to the totals, channel by channel and service by
// service: new total = current counter - bookmark + earlier total. The bookmark itself stays put
// unless the numbers are bogus, so callers that go on measuring must set a new one.
void XTDSchedulerOWDLogger::accumulateStatisticsForSegment(const KQDictionary& statistics) {
    for (const auto& channel : XTDQLXServiceStatisticsCollection::knownChannelNames()) {
        auto current = XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary(
            channel, statistics.get(channel));
        auto segmentStart = segmentStartingStatisticsCollections_[channel];
        auto cumulative = cumulativeStatisticsCollections_[channel];
        // The new totals are built apart from the old ones, so they can be dropped as a whole if a
        // later service in the channel turns out bogus.
        auto next = XTDQLXServiceStatisticsCollection::init();
        next->setChannelName(channel);
        bool bogus = false;
        current->enumerateServiceStatisticsWithBlock([&](const XTDQLXServiceStatistics::Ref& s, bool* stop) {
            auto base = segmentStart ? segmentStart->statisticsForServiceName(s->serviceName()) : nullptr;
            auto difference = s->statisticsByDiffingStatistics(base.get());
            if (difference->statisticsAreBogus()) {
                bogus = true;
                *stop = true;
                return;
            }
            auto earlier = cumulative ? cumulative->statisticsForServiceName(s->serviceName()) : nullptr;
            auto total = difference->statisticsBySummingStatistics(earlier.get());
            // Services with nothing to show are left out, which keeps the archive small and spares
            // the reports empty entries.
            if (!total->statisticsAreZero()) next->addServiceStatistics(total);
        });
        if (bogus) {
            KQLogError(log(), "Bogus delivery statistics on %{public}@; restarting the segment", channel);
            bookmarkCurrentStatistics(statistics);
            // The lookup above with operator[] has put a null entry in the map for a channel that
            // had no totals yet. It is taken out again here so that no null collection gets
            // archived.
            if (!cumulative) cumulativeStatisticsCollections_.erase(channel);
        } else {
            cumulativeStatisticsCollections_[channel] = next;
        }
    }
}

// Submits the reports from the finished state and the running totals, changing neither. It must
// run after the last segment was added and before the state is cleared.
void XTDSchedulerOWDLogger::logOWDDurationsForSync() {
    const KQDictionary map = XTYCopyActivityServiceMap();
    const auto& channels = XTDQLXServiceStatisticsCollection::knownChannelNames();
    std::optional<uint64_t> lastSessionType;
    const auto& state = *sessionState_;
    // Fields that were never noted, such as the error code of a successful activity, become 0 in
    // the report.
    auto number = [](const KQValue& v) { return v.isNumber() ? v.integerValue() : int64_t(0); };
    // Uses find and not operator[], so that asking for a channel without totals does not add a
    // null entry.
    auto collectionFor = [&](const std::string& channel) {
        auto it = cumulativeStatisticsCollections_.find(channel);
        return it == cumulativeStatisticsCollections_.end() ? nullptr : it->second;
    };
    // Delivered bytes per channel, in the order of the known channels.
    struct Sums {
        int64_t records = 0;
        // Indexed by the position of the channel in knownChannelNames(), so that list may hold at
        // most three names, and its order decides which count of the report each sum ends up in.
        int64_t bytes[3] = {0, 0, 0};
        void add(size_t channel, const XTDQLXServiceStatistics& s) {
            records += s.deliveredMessageCount();
            bytes[channel] += s.deliveredBytes();
        }
    };
    // The retries are what the report carries as its timeout count. A failed submission is logged
    // and the remaining reports still go out.
    auto submit = [](const std::string& name, double duration, int64_t retries, int64_t error, uint64_t type,
                     const Sums& sums, bool dropout) {
        // Known channels: urgent, default, sync.
        auto report = XTDMakeSyncReport(name, duration, static_cast<uint32_t>(retries), static_cast<uint32_t>(error),
                                        type, static_cast<uint32_t>(sums.records), static_cast<uint32_t>(sums.bytes[2]),
                                        static_cast<uint32_t>(sums.bytes[1]), static_cast<uint32_t>(sums.bytes[0]),
                                        dropout);
        if (!XTDSubmitMetric(XTDSyncReportMetricIdentifier, report))
            KQLogError(log(), "Could not submit the report for %{public}@", name);
    };

    state.enumerateActivityNamesWithBlock([&](const std::string& name) {
        // Leaves out activities that never finished, for instance one that only got as far as a
        // start date.
        if (!state.hasDurationForActivity(name)) return;
        double duration = state.durationForActivity(name);
        int64_t retries = number(state.retryCountForActivity(name));
        uint64_t type = static_cast<uint64_t>(number(state.syncTypeForActivity(name)));
        int64_t error = number(state.errorCodeForActivity(name));
        bool dropout = state.wasDropoutForActivity(name);
        lastSessionType = type;
        Sums sums;
        // The session's report covers everything: the traffic of every service on every channel,
        // mapped to an activity or not, and the retries and drop-outs of all records. Two
        // activities with 2 and 1 retries give 3, and one drop-out anywhere marks the session.
        if (name == XTDInitialSyncSessionRecordName) {
            for (size_t i = 0; i < channels.size(); ++i)
                if (auto c = collectionFor(channels[i]))
                    c->enumerateServiceStatisticsWithBlock([&](const XTDQLXServiceStatistics::Ref& s, bool*) { sums.add(i, *s); });
            // Starts again from zero because the walk below also visits the session's own record,
            // which would otherwise be counted twice.
            retries = 0;
            state.enumerateActivityNamesWithBlock([&](const std::string& other) {
                dropout = dropout || state.wasDropoutForActivity(other);
                retries += number(state.retryCountForActivity(other));
            });
        } else {
            // An activity is charged with the traffic of the services the map lists for it. A
            // service listed under two activities counts in full for both, so activity reports
            // need not add up to the session's.
            for (const auto& service : map.get(name).arrayValue()) {
                if (!service.isString()) continue;
                for (size_t i = 0; i < channels.size(); ++i)
                    if (auto c = collectionFor(channels[i]))
                        if (auto s = c->statisticsForServiceName(service.stringValue())) sums.add(i, *s);
            }
        }
        submit(name, duration, retries, error, type, sums, dropout);
    });

    // Collects every service with traffic, then strikes out those that the map assigns to some
    // activity. What is left would otherwise appear only inside the session's sums.
    std::set<std::string> unmapped;
    for (const auto& channel : channels)
        if (auto c = collectionFor(channel))
            c->enumerateServiceStatisticsWithBlock([&](const XTDQLXServiceStatistics::Ref& s, bool*) {
                // Tests the same bytes() that is summed for these services further down, so one
                // with queued but undelivered data is reported too.
                if (s->bytes() > 0) unmapped.insert(s->serviceName());
            });
    for (const auto& [label, services] : map)
        for (const auto& service : services.arrayValue())
            if (service.isString()) unmapped.erase(service.stringValue());
    for (const auto& service : unmapped) {
        Sums sums;
        for (size_t i = 0; i < channels.size(); ++i) {
            auto c = collectionFor(channels[i]);
            if (auto s = c ? c->statisticsForServiceName(service) : nullptr) {
                sums.records += s->deliveredMessageCount();
                sums.bytes[i] += s->bytes();  // queued bytes, not delivered ones
            }
        }
        // These reports have no record behind them, so duration, retries and error are 0. The type
        // is borrowed from the last record reported above, or 0 if there was none, and the prefix
        // keeps service names apart from activity labels.
        submit("service-" + service, 0, 0, 0, lastSessionType.value_or(0), sums, false);
    }
}
