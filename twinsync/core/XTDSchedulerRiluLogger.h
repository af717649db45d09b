#pragma once

// Duration counters: per activity and for the whole session
// ("initialSyncSession") the dates it started, finished sending and
// finished, archived in "riluLogger.dat" so they survive a restart; each
// finish writes "twinsync.<name>.SyncTime.*" and ".SendTime.*" counters with
// a histogram bucket. Each date is set only when absent, so the first wins
// until the state is cleared at the end of a session. Runs on the
// scheduler's queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "twinsync/core/XTDScheduler.h"

inline constexpr const char XTDInitialSyncSessionRecordName[] = "initialSyncSession";

class XTDSchedulerRiluSessionState : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTDSchedulerRiluSessionState, KQObject)

public:
    // 0: finished sending; 1: finished.
    enum Milestone : int64_t { SendComplete = 0, End = 1 };

    static std::shared_ptr<XTDSchedulerRiluSessionState> init();
    static std::shared_ptr<XTDSchedulerRiluSessionState> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static bool supportsSecureCoding() { return true; }

    void noteActivityStarted(const std::string& name);
    void noteActivityCompletedSending(const std::string& name);
    void noteActivityFinished(const std::string& name);
    bool hasDurationForActivityMilestone(const std::string& name, int64_t milestone) const;
    // Seconds, never below 0; 0 when either date is missing.
    double durationForActivityMilestone(const std::string& name, int64_t milestone) const;

    const KQDictionary& stateDictionary() const { return stateDictionary_; }

private:
    static std::optional<std::string> _keyForMilestone(int64_t milestone);
    std::optional<KQDate> dateFor(const std::string& name, const std::string& key) const;
    void setDateIfAbsent(const std::string& name, const char* key);

    KQDictionary stateDictionary_;
};

class XTDSchedulerRiluLogger : public KQObject, public XTDSchedulerObserver {
    KQ_CLASS(XTDSchedulerRiluLogger, KQObject)

public:
    static std::shared_ptr<XTDSchedulerRiluLogger> initWithSessionStateURL(
        std::shared_ptr<XTDSchedulerRiluSessionState> state, KQURL url);
    // The state archived at `url`, or a new one when there is none.
    static std::shared_ptr<XTDSchedulerRiluLogger> loggerRestoredFromURL(const KQURL& url);
    // The process's logger: "riluLogger.dat" in the storage directory, restored.
    static std::shared_ptr<XTDSchedulerRiluLogger> defaultLogger();

    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                       const XTYSyncSessionRef& session) override;
    void schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>& scheduler,
                                                 const std::shared_ptr<XTYSyncSessionUpdate>& update) override;

    static const std::vector<int32_t>& activityBins();
    static const std::vector<int32_t>& sessionBins();
    static std::string binNameForDurationBins(double duration, const std::vector<int32_t>& bins);
    static std::string riluKeyForActivityIdentifier(const std::string& name);

    const std::shared_ptr<XTDSchedulerRiluSessionState>& sessionState() const { return sessionState_; }
    const KQURL& sessionStateURL() const { return sessionStateURL_; }

protected:
    XTDSchedulerRiluLogger(std::shared_ptr<XTDSchedulerRiluSessionState> state, KQURL url)
        : sessionState_(std::move(state)), sessionStateURL_(std::move(url)) {}

private:
    void didStartActivity(const XTYSyncSessionActivity& activity);
    void activityDidCompleteSending(const XTYSyncSessionActivity& activity);
    void didFinishActivity(const XTYSyncSessionActivity& activity);
    void didFinishSession();
    void saveSessionState();
    void clearSessionState();
    void logDurationForActivityWithIdentifierBins(const std::string& name, const std::vector<int32_t>& bins);

    std::shared_ptr<XTDSchedulerRiluSessionState> sessionState_;
    KQURL sessionStateURL_;
};
