#pragma once

// What the watch shows of its sync with the phone: the running activity, a
// percentage and a state (XTYWatchSyncState), and the session's state, type
// and activity labels (XTYWatchSyncClientState). Both travel as property
// lists in the watch's synced domain XTYTwinSyncDomainName; their keys are
// the format the watch reads. Immutable.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// Keys of the synced domain.
inline constexpr const char XTYWatchSyncStateKey[] = "XTYWatchSyncState";
inline constexpr const char XTYWatchSyncClientStateKey[] = "XTYWatchSyncClientState";

enum class XTYWatchSyncProgressState : uint64_t { Unknown = 0, Inactive = 1, Active = 2, Complete = 3 };
enum class XTYWatchSyncSessionType : uint64_t { Full = 0, Reunion = 1 };

// "Unknown", "Inactive", "Active", "Complete"; empty for other values.
std::string XTYWatchSyncProgressStateName(uint64_t state);

class XTYWatchSyncState : public KQObject {
    KQ_CLASS(XTYWatchSyncState, KQObject)

public:
    static std::shared_ptr<XTYWatchSyncState> initWithActivityLabelGlobalProgressSyncProgressState(
        std::optional<std::string> activityLabel, int64_t globalProgress, uint64_t syncProgressState);
    // A missing key reads as 0 or none.
    static std::shared_ptr<XTYWatchSyncState> initWithPlistRepresentation(const KQDictionary& plist);
    KQDictionary plistRepresentation() const;

    uint64_t hash() const override;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

    const std::optional<std::string>& activityLabel() const { return activityLabel_; }
    int64_t globalProgress() const { return globalProgress_; }
    uint64_t syncProgressState() const { return syncProgressState_; }
    uint64_t version() const { return version_; }

protected:
    XTYWatchSyncState() = default;

private:
    std::optional<std::string> activityLabel_;
    int64_t globalProgress_ = 0;
    uint64_t syncProgressState_ = 0;
    uint64_t version_ = 0;
};

class XTYWatchSyncClientState : public KQObject {
    KQ_CLASS(XTYWatchSyncClientState, KQObject)

public:
    using Labels = std::optional<std::vector<std::string>>;

    static std::shared_ptr<XTYWatchSyncClientState> initWithSyncSessionStateSyncSessionTypeMigrationSyncActivitiesCompletedActivities(
        uint64_t syncSessionState, uint64_t syncSessionType, bool migrationSync, Labels activities,
        Labels completedActivities);
    static std::shared_ptr<XTYWatchSyncClientState> initWithPlistRepresentation(const KQDictionary& plist);
    KQDictionary plistRepresentation() const;

    // None when the array is none.
    std::optional<std::set<std::string>> completedActivityLabelsSet() const;
    std::optional<std::set<std::string>> activeActivityLabelsSet() const;

    uint64_t hash() const override;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

    uint64_t syncSessionState() const { return syncSessionState_; }
    uint64_t syncSessionType() const { return syncSessionType_; }
    bool migrationSync() const { return migrationSync_; }
    const Labels& activeActivityLabels() const { return active_; }
    const Labels& completedActivityLabels() const { return completed_; }
    uint64_t version() const { return version_; }

protected:
    XTYWatchSyncClientState() = default;

private:
    uint64_t syncSessionState_ = 0;
    uint64_t syncSessionType_ = 0;
    bool migrationSync_ = false;
    Labels active_;
    Labels completed_;
    uint64_t version_ = 0;
};
