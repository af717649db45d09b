#pragma once

// The activity sharing framework's friend list model: the user's own record,
// the friends, the day sections of the friend list, the competition section
// and the eight inbox sections, the flags and counts the sharing screens ask
// for, and the fetch of fresh friend data. Changes are announced with
// kKSFriendListChangedNotificationKey, always on the main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/kits/sharing/KSFriend.h"

class KSFriendListRow : public KQObject {
    KQ_CLASS(KSFriendListRow, KQObject)

public:
    static std::shared_ptr<const KSFriendListRow> rowWithFriendSnapshot(KSFriendRef record, _XJFitnessFriendActivitySnapshotRef snapshot);
    const KSFriendRef& friendRecord() const { return friend_; }
    // The friend's snapshot of the section's day; none without one.
    const _XJFitnessFriendActivitySnapshotRef& snapshot() const { return snapshot_; }

protected:
    KSFriendListRow() = default;

private:
    KSFriendRef friend_;
    _XJFitnessFriendActivitySnapshotRef snapshot_;
};
using KSFriendListRowRef = std::shared_ptr<const KSFriendListRow>;

class KSFriendListSection : public KQObject {
    KQ_CLASS(KSFriendListSection, KQObject)

public:
    static std::shared_ptr<const KSFriendListSection> sectionWithRowsStartDateEndDate(std::vector<KSFriendListRowRef> rows,
                                                                                    std::optional<KQDate> start,
                                                                                    std::optional<KQDate> end);
    const std::vector<KSFriendListRowRef>& rows() const { return rows_; }
    const std::optional<KQDate>& startDate() const { return start_; }
    const std::optional<KQDate>& endDate() const { return end_; }

protected:
    KSFriendListSection() = default;

private:
    std::vector<KSFriendListRowRef> rows_;
    std::optional<KQDate> start_, end_;
};
using KSFriendListSectionRef = std::shared_ptr<const KSFriendListSection>;

class KSFriendListSectionManager : public KQObject {
    KQ_CLASS(KSFriendListSectionManager, KQObject)

public:
    // The fitness model and the workouts data provider are kept, not read.
    static std::shared_ptr<KSFriendListSectionManager> initWithModelAndWorkoutDataProvider(std::shared_ptr<KQObject> model,
                                                                                          std::shared_ptr<KQObject> workoutDataProvider);

    KSFriendRef me() const;
    // None for a UUID of nobody the manager knows.
    KSFriendRef friendWithUUID(const KQUUID& uuid) const;
    bool hasAnyFriendsSetup() const;
    bool hasInitializedFriendData() const;
    bool hasReachedMaxNumberOfFriends() const { return numberOfNewFriendsAllowed() == 0; }
    // kKSMaxNumberOfFriends less the friends active or pending, never below 0.
    int64_t numberOfNewFriendsAllowed() const;
    // Invitations and competition requests waiting for the user's answer.
    uint64_t totalNumberOfPendingRequests() const;

    // The day sections, newest day first, rows ordered by the context's sort mode (me first).
    std::vector<KSFriendListSectionRef> sectionsForDisplayContext(const KSFriendListDisplayContext& context) const;
    KSFriendListSectionRef sectionForFriendsCompetingWithMe() const { return section("competing"); }
    KSFriendListSectionRef sectionForFriendsRequestingMeToCompete() const { return section("requestingMeToCompete"); }
    KSFriendListSectionRef sectionForFriendsRequestedToCompeteByMe() const { return section("requestedToCompeteByMe"); }
    KSFriendListSectionRef sectionForFriendsInvitingMe() const { return section("invitingMe"); }
    KSFriendListSectionRef sectionForFriendsWithNoHiding() const { return section("noHiding"); }
    KSFriendListSectionRef sectionForFriendsMyDataIsHiddenFrom() const { return section("myDataHiddenFrom"); }
    KSFriendListSectionRef sectionForFriendsHidingDataFromMe() const { return section("hidingDataFromMe"); }
    KSFriendListSectionRef sectionForFriendsInvitedByMe() const { return section("invitedByMe"); }
    // The sanitised addresses of every friend who is active or invited either way.
    std::set<std::string> destinationsOfActiveOrPendingFriends() const;
    // The primary addresses of the friends sharing with me (not me, no invitation open), in list order.
    std::vector<std::string> allActiveFriendsAsRecipients() const;
    // Modes 0 name, 1 move, 2 exercise, then 3 steps (5 pushes when the user
    // uses a wheelchair), then 4 workouts; the same for every filter.
    void enumerateValidDisplayModesForFilterUsingBlock(int64_t filter, const std::function<void(int64_t mode)>& block) const;
    // Fetches when no fetch ran yet or the last one is more than `seconds` old.
    void fetchFriendDataIfTimeSinceLastFetchIsGreaterThan(double seconds);
    // The same; the completion runs once on the main queue, whether a fetch ran or not.
    void fetchKinloopDataIfTimeSinceLastFetchIsGreaterThanCompletion(double seconds, std::function<void()> completion);

protected:
    KSFriendListSectionManager() = default;

private:
    friend struct KSSectionManagerAccess;
    KSFriendListSectionRef section(const std::string& name) const;
    void postChanged();

    std::shared_ptr<KQObject> model_, workoutDataProvider_;
    mutable std::mutex mutex_;
    struct Data {
        KSFriendRef me_;
        std::vector<KSFriendRef> friends_;
        std::vector<KSFriendListSectionRef> daySections_;
        std::map<std::string, KSFriendListSectionRef> sections_;
        bool hasAnyFriendsSetup_ = false, initialized_ = false;
        std::optional<int64_t> pendingOverride_;
        std::optional<KQDate> lastFetch_;
        std::vector<KQDate> fetches_;
    } data_;
};
