#pragma once

// Report metrics: for every completed session, one report per activity
// that ran to an end, one for the session ("initialSyncSession") and one
// per device-link service that carried traffic outside every activity
// ("service-<name>"). Durations, retries, errors and dropouts are kept per
// record; delivery statistics are summed segment by segment between
// activity completions. The whole state is archived in "OWDLogger.dat"
// after each step, so a session spanning daemon restarts is reported once,
// at its end. All work runs on the logger's own serial queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/diagnostics/OWDTwinSyncSyncReport.h"
#include "twinsync/core/XTDQLXServiceStatistics.h"
#include "twinsync/core/XTDScheduler.h"
#include "twinsync/core/XTDSchedulerStatisticsSupport.h"

inline constexpr uint32_t XTDSyncReportMetricIdentifier = 0x3E0000;
inline constexpr uint32_t XTDSyncReportComponent = 62;

class XTDSchedulerOWDSessionState : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTDSchedulerOWDSessionState, KQObject)

public:
    static std::shared_ptr<XTDSchedulerOWDSessionState> init();
    static std::shared_ptr<XTDSchedulerOWDSessionState> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static bool supportsSecureCoding() { return true; }

    // No activity: the session record, whose retry count then counts restarts.
    void noteActivityStartedSyncSession(const XTYSyncSessionActivity* activity, const XTYSyncSession& session);
    void noteActivityFinished(const XTYSyncSessionActivity* activity);
    void noteActivityInterrupted(const XTYSyncSessionActivity& activity) { noteActivityFinished(&activity); }
    void noteActivityDropout(const XTYSyncSessionActivity& activity);

    bool hasDurationForActivity(const std::string& name) const;
    bool wasDropoutForActivity(const std::string& name) const;
    bool hasErrorCodeForActivity(const std::string& name) const;
    // The stored numbers; nil when absent.
    KQValue errorCodeForActivity(const std::string& name) const;
    KQValue syncTypeForActivity(const std::string& name) const;
    KQValue retryCountForActivity(const std::string& name) const;
    // Seconds, never below 0.
    double durationForActivity(const std::string& name) const;
    void enumerateActivityNamesWithBlock(const std::function<void(const std::string&)>& block) const;
    // The named record; a missing one is stored empty first. An empty name has no record: none, nothing stored.
    std::optional<KQDictionary> stateDictionaryForActivity(const std::string& name);

    const KQDictionary& stateDictionary() const { return stateDictionary_; }

private:
    KQValue valueFor(const std::string& name, const char* key) const;

    KQDictionary stateDictionary_;
};

// A report record filled as the category of the report class does it:
// automation flag and the active watch's build and model first.
std::shared_ptr<OWDTwinSyncSyncReport> XTDMakeSyncReport(const std::string& activityName, double syncDuration,
                                                         uint32_t timeoutCount, uint32_t syncErrorCode,
                                                         uint64_t syncType, uint32_t recordCount,
                                                         uint32_t syncByteCount, uint32_t defaultByteCount,
                                                         uint32_t urgentByteCount, bool sawADropout);
// On one connection of component 62 per process.
bool XTDSubmitMetric(uint32_t identifier, const std::shared_ptr<WPCodable>& record);
// "_ShowInternalAutomationUI" of "com.orvane.veskapathmate.automationhelper", read once per process.
bool XTDIsAutomated();

class XTDSchedulerOWDLogger : public KQObject, public KQSecureCoding, public XTDSchedulerObserver {
    KQ_CLASS(XTDSchedulerOWDLogger, KQObject)

public:
    static std::shared_ptr<XTDSchedulerOWDLogger> init();
    static std::shared_ptr<XTDSchedulerOWDLogger> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static bool supportsSecureCoding() { return true; }

    // The logger archived at `url`, or a new one; it saves there.
    static std::shared_ptr<XTDSchedulerOWDLogger> loggerRestoredFromURL(
        const KQURL& url, XTDDeliveryStatisticsRequest request = XTDDefaultDeliveryStatisticsRequest());
    // The process's logger: "OWDLogger.dat" in the storage directory, restored.
    static std::shared_ptr<XTDSchedulerOWDLogger> defaultLogger();

    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                       const XTYSyncSessionRef& session) override;
    void schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>& scheduler,
                                                 const std::shared_ptr<XTYSyncSessionUpdate>& update) override;

    static std::string OWDKeyForActivityIdentifier(const std::string& name) { return "twinsync." + name; }

    const KQQueueRef& queue() const { return queue_; }
    void setQueue(KQQueueRef queue) { queue_ = std::move(queue); }
    // Work queue only.
    const std::shared_ptr<XTDSchedulerOWDSessionState>& sessionState() const { return sessionState_; }
    void setSessionState(std::shared_ptr<XTDSchedulerOWDSessionState> state) { sessionState_ = std::move(state); }

protected:
    XTDSchedulerOWDLogger();

private:
    using Collections = std::map<std::string, XTDQLXServiceStatisticsCollection::Ref>;

    void initialize();
    void saveSessionState();
    void clearSessionState();
    void logOWDDurationsForSync();
    void bookmarkCurrentStatistics(const KQDictionary& statistics);
    void accumulateStatisticsForSegment(const KQDictionary& statistics);
    void requestStatistics(std::function<void(const KQDictionary&)> then);
    std::shared_ptr<XTDSchedulerOWDLogger> self();

    Collections cumulativeStatisticsCollections_;
    Collections segmentStartingStatisticsCollections_;
    std::shared_ptr<XTDSchedulerOWDSessionState> sessionState_;
    KQQueueRef queue_;
    // Set by loggerRestoredFromURL; a logger without one keeps nothing on disk.
    std::optional<KQURL> url_;
    XTDDeliveryStatisticsRequest request_ = XTDDefaultDeliveryStatisticsRequest();
};
