#pragma once

// Sync session values: a session, its activities and an update between two
// sessions. All are immutable; every change makes a new value. Sessions and
// activities are archivable (the coordinator's resume context holds one).
//
// sessionProgress: the mean over the activities of each one's share, 1 for
// a finished activity and its progress clamped to [0, 1] otherwise; a
// session without activities has progress 1 when complete and 0 otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/twinsync/XTYActivityInfo.h"
#include "platform/kits/twinsync/XTYDefines.h"

class XTYSyncSessionActivity;
class XTYSyncSession;
using XTYSyncSessionActivityRef = std::shared_ptr<XTYSyncSessionActivity>;
using XTYSyncSessionRef = std::shared_ptr<XTYSyncSession>;

class XTYSyncSessionActivity : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTYSyncSessionActivity, KQObject)

public:
    static XTYSyncSessionActivityRef initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
        std::shared_ptr<XTYActivityInfo> activityInfo, double progress, KQErrorRef error,
        XTYSyncSessionActivityState state, bool finishedSending, uint64_t interruptionCount, uint64_t startDropoutCount,
        bool sawADropout);
    // Progress 0, no error, not started, nothing sent, no interruptions, no drop-out.
    static XTYSyncSessionActivityRef initWithActivityInfo(std::shared_ptr<XTYActivityInfo> activityInfo);
    static std::shared_ptr<XTYSyncSessionActivity> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::shared_ptr<XTYActivityInfo>& activityInfo() const { return info_; }
    const std::string& label() const;
    double activityProgress() const { return progress_; }
    const KQErrorRef& error() const { return error_; }
    XTYSyncSessionActivityState activityState() const { return state_; }
    bool isFinishedSending() const { return finishedSending_; }
    uint64_t interruptionCount() const { return interruptionCount_; }
    uint64_t startDropoutCount() const { return startDropoutCount_; }
    bool sawADropout() const { return sawADropout_; }
    bool isFinished() const { return state_ == XTYSyncSessionActivityState::Finished; }

    XTYSyncSessionActivityRef syncSessionActivityByUpdatingProgress(double progress) const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    XTYSyncSessionActivity() = default;

private:
    std::shared_ptr<XTYActivityInfo> info_;
    double progress_ = 0;
    KQErrorRef error_;
    XTYSyncSessionActivityState state_ = XTYSyncSessionActivityState::NotStarted;
    bool finishedSending_ = false;
    uint64_t interruptionCount_ = 0;
    uint64_t startDropoutCount_ = 0;
    bool sawADropout_ = false;
};

class XTYSyncSession : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTYSyncSession, KQObject)

public:
    using Activities = std::vector<XTYSyncSessionActivityRef>;

    static XTYSyncSessionRef initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        KQUUID pairingIdentifier, uint32_t switchIndex, KQUUID sessionIdentifier, XTYSyncSessionType type,
        bool supportsMigrationSync, Activities activities, XTYSyncSessionState state);
    static std::shared_ptr<XTYSyncSession> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const KQUUID& pairingIdentifier() const { return pairingIdentifier_; }
    uint32_t switchIndex() const { return switchIndex_; }
    const KQUUID& sessionIdentifier() const { return sessionIdentifier_; }
    XTYSyncSessionType syncSessionType() const { return type_; }
    bool supportsMigrationSync() const { return supportsMigration_; }
    const Activities& activities() const { return activities_; }
    XTYSyncSessionState syncSessionState() const { return state_; }

    // In session order.
    Activities incompleteActivities() const;
    Activities completedActivities() const;
    XTYSyncSessionActivityRef firstIncompleteActivity() const;
    XTYSyncSessionActivityRef activityForLabel(const std::string& label) const;
    double sessionProgress() const;

    XTYSyncSessionRef syncSessionByUpdatingSyncSessionState(XTYSyncSessionState state) const;
    // Replaces the activities with the same labels; nullptr when none of
    // them is in the session.
    XTYSyncSessionRef syncSessionByUpdatingActivities(const Activities& activities) const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    XTYSyncSession() = default;

private:
    KQUUID pairingIdentifier_;
    uint32_t switchIndex_ = 0;
    KQUUID sessionIdentifier_;
    XTYSyncSessionType type_ = XTYSyncSessionType::Initial;
    bool supportsMigration_ = false;
    Activities activities_;
    XTYSyncSessionState state_ = XTYSyncSessionState::NotStarted;
};

// Two sessions, before and after one change.
class XTYSyncSessionUpdate : public KQObject {
    KQ_CLASS(XTYSyncSessionUpdate, KQObject)

public:
    static std::shared_ptr<XTYSyncSessionUpdate> initWithOriginalSessionUpdatedSession(XTYSyncSessionRef original,
                                                                                       XTYSyncSessionRef updated);

    const XTYSyncSessionRef& originalSession() const { return original_; }
    const XTYSyncSessionRef& updatedSession() const { return updated_; }

    // Activities running in the updated session that were not running before.
    XTYSyncSession::Activities newlyRunningActivities() const;
    // Activities finished in the updated session that were not finished before.
    XTYSyncSession::Activities newlyCompletedActivities() const;
    void enumerateNewlyRunningActivitiesWithBlock(const std::function<void(const XTYSyncSessionActivityRef&)>& block) const;
    void enumerateNewlyCompletedActivitiesWithBlock(const std::function<void(const XTYSyncSessionActivityRef&)>& block) const;

    std::string description() const override;

protected:
    XTYSyncSessionUpdate() = default;

private:
    XTYSyncSessionRef original_;
    XTYSyncSessionRef updated_;
};

// Equal values, or both none.
bool XTYSessionsEqual(const XTYSyncSessionRef& a, const XTYSyncSessionRef& b);
