#pragma once

// The activity sharing framework's records: competitions, a friend's
// workouts and awards as the service sends them, the friend record itself
// (identity, contact, flags, competitions, daily snapshots, workouts and
// awards by snapshot index) with its "ks_" texts, the display contexts, the
// value texts of a day's summary, and the conversions of friend workouts and
// awards into the health and achievements records the screens draw.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/achievements/JEHAchievement.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/_XJFitnessFriendActivitySnapshot.h"
#include "platform/ui/UXAttributedString.h"

class KVUIFormattingManager;

enum class KSCompetitionStage : int64_t { Pending = 0, Active = 1, Complete = 2 };

class KSCompetition : public KQObject {
    KQ_CLASS(KSCompetition, KQObject)

public:
    struct Values {
        KQUUID UUID = KQUUID::random();
        KSCompetitionStage stage = KSCompetitionStage::Pending;
        std::optional<KQDate> startDate{};
        int64_t durationInDays = 7;
        // Points per day, first day first.
        std::vector<int64_t> myScores{}, opponentScores{};
    };
    static std::shared_ptr<const KSCompetition> competitionWithValues(Values values);
    const Values& values() const { return values_; }
    KSCompetitionStage stage() const { return values_.stage; }
    int64_t myTotalScore() const;
    int64_t opponentTotalScore() const;
    // Whole days left of an active competition at `now` (0 once over or not started).
    int64_t daysRemainingAtDate(const KQDate& now) const;

protected:
    KSCompetition() = default;

private:
    Values values_;
};
using KSCompetitionRef = std::shared_ptr<const KSCompetition>;

// One workout of a friend's day, as shared.
class KSFriendWorkout : public KQObject {
    KQ_CLASS(KSFriendWorkout, KQObject)

public:
    struct Values {
        KQUUID UUID = KQUUID::random();
        int64_t activityType = 0;
        KQDate startDate{}, endDate{};
        double totalEnergyBurnedInKilocalories = 0;
        double totalDistanceInMeters = 0;
        bool isIndoor = false;
    };
    static std::shared_ptr<KSFriendWorkout> friendWorkoutWithValues(Values values);
    const Values& values() const { return values_; }
    const KQUUID& UUID() const { return values_.UUID; }
    bool isWatchWorkout() const { return isWatchWorkout_; }
    void setIsWatchWorkout(bool watch) { isWatchWorkout_ = watch; }

protected:
    KSFriendWorkout() = default;

private:
    Values values_;
    bool isWatchWorkout_ = false;
};
using KSFriendWorkoutRef = std::shared_ptr<KSFriendWorkout>;

// The health workout record a friend workout is drawn as.
XJWorkoutRef KSWorkoutFromFriendWorkout(const KSFriendWorkout& workout);

// One award a friend earned, as shared.
class KSFriendAchievement : public KQObject {
    KQ_CLASS(KSFriendAchievement, KQObject)

public:
    struct Values {
        std::string templateUniqueName{};
        KQDateComponents earnedDateComponents{};
        std::optional<double> value{};
        std::string unit{};  // "" for none
    };
    static std::shared_ptr<const KSFriendAchievement> friendAchievementWithValues(Values values);
    const Values& values() const { return values_; }
    const std::string& templateUniqueName() const { return values_.templateUniqueName; }

protected:
    KSFriendAchievement() = default;

private:
    Values values_;
};
using KSFriendAchievementRef = std::shared_ptr<const KSFriendAchievement>;

// Competition-win awards are the competitions' own templates ("CompetitionWin…").
bool KSAchievementTemplateIsCompetitionWin(const std::string& templateUniqueName);
// A temporary competition-win achievement for a friend's award of that kind.
JEHAchievementRef KSCompetitionWinAchievementForFriendAchievement(const KSFriendAchievement& award);
// The achievement, earned once on the friend's day with the friend's value.
JEHAchievementRef KSEphemeralEarnedAchievementForFriendAchievement(const KSFriendAchievement& award,
                                                                   const JEHAchievementRef& achievement);

class KSFriend : public KQObject {
    KQ_CLASS(KSFriend, KQObject)

public:
    struct Values {
        KQUUID UUID = KQUUID::random();
        bool isMe = false;
        std::string displayName{}, fullName{};
        std::optional<std::string> contactIdentifier{};
        // The friend's addresses, the primary one first.
        std::vector<std::string> destinations{};
        bool isMuted = false;
        // Whether the friend sees my activity data (NO: I hide it from them).
        bool canSeeMyActivityData = true;
        bool isActivityDataCurrentlyVisibleToMe = true;
        bool isAwaitingInviteResponseFromMe = false;
        bool hasInvitedByMe = false;
        bool isAwaitingCompetitionResponseFromMe = false;
        bool hasPendingCompetitionRequestFromMe = false;
        bool supportsCompetitions = true;
        std::optional<KQDate> dateForLatestRelationshipStart{}, dateForLatestInvitation{};
        int64_t myTotalWins = 0, opponentTotalWins = 0;
        // The newest last.
        std::vector<KSCompetitionRef> competitions{};
        std::map<int64_t, _XJFitnessFriendActivitySnapshotRef> snapshots{};
        std::map<int64_t, std::vector<KSFriendWorkoutRef>> friendWorkouts{};
        std::map<int64_t, std::vector<KSFriendAchievementRef>> friendAchievements{};
        // From when the friend hides their activity from me; none while they show it.
        std::optional<KQDate> dateActivityDataHiddenFromMe{};
    };
    static std::shared_ptr<KSFriend> friendWithValues(Values values);
    const Values& values() const { return values_; }

    const KQUUID& UUID() const { return values_.UUID; }
    bool isMe() const { return values_.isMe; }
    const std::string& displayName() const { return values_.displayName; }
    const std::string& fullName() const { return values_.fullName; }
    const std::optional<std::string>& contactIdentifier() const { return values_.contactIdentifier; }
    std::optional<std::string> primaryDestination() const;
    const std::vector<std::string>& destinations() const { return values_.destinations; }
    bool isMuted() const { return values_.isMuted; }
    bool canSeeMyActivityData() const { return values_.canSeeMyActivityData; }
    bool isMyActivityDataCurrentlyHidden() const { return !values_.canSeeMyActivityData; }
    bool isActivityDataCurrentlyVisibleToMe() const { return values_.isActivityDataCurrentlyVisibleToMe; }
    bool isAwaitingInviteResponseFromMe() const { return values_.isAwaitingInviteResponseFromMe; }
    bool isAwaitingCompetitionResponseFromMe() const { return values_.isAwaitingCompetitionResponseFromMe; }
    bool hasPendingCompetitionRequestFromMe() const { return values_.hasPendingCompetitionRequestFromMe; }
    const std::optional<KQDate>& dateForLatestRelationshipStart() const { return values_.dateForLatestRelationshipStart; }
    // Whether the friend's activity of the day of `date` shows to me: always
    // without a hiding date, else only for days before it.
    bool isActivityDataVisibleToMeForDate(const KQDate& date) const;

    // The running competition; none when none runs.
    KSCompetitionRef currentCompetition() const;
    // A request not yet accepted, by either side.
    KSCompetitionRef competitionPendingAcceptance() const;
    bool isCompetitionActive() const { return currentCompetition() != nullptr; }
    bool hasCompetitionHistory() const;
    // Not me, sees my data, can compete, and no competition running or asked for.
    bool isEligibleToReceiveCompetitionRequest() const;

    const std::map<int64_t, std::vector<KSFriendWorkoutRef>>& friendWorkouts() const { return values_.friendWorkouts; }
    const std::map<int64_t, std::vector<KSFriendAchievementRef>>& friendAchievements() const { return values_.friendAchievements; }
    void setFriendAchievements(std::map<int64_t, std::vector<KSFriendAchievementRef>> achievements);
    // The newest snapshot; none without any.
    _XJFitnessFriendActivitySnapshotRef currentSnapshot() const;
    // The day's snapshot, or one carrying the goals of the nearest earlier
    // day forward; none without an earlier day.
    _XJFitnessFriendActivitySnapshotRef snapshotWithGoalsCarriedForwardForSnapshotIndex(int64_t index) const;

    // Texts.
    // "● <display name>": the dot in the key colour, all in `font`.
    UXAttributedStringRef ks_friendListNameStringWithDotPrefixKeyColor(const UXFontRef& font, const UXColorRef& keyColor) const;
    // The current competition's stage ("3 DAYS LEFT", "LAST DAY", "ENDED"); empty without one.
    std::string ks_competitionStageString() const;
    std::string ks_competitionStatusBreadcrumbString() const;
    std::string ks_invitedDurationString() const;
    // Since when we share ("SHARING_SINCE_%@" with the day); empty without a start.
    std::string ks_detailedSharingDurationString() const;
    // Since when the friend hides their activity ("SHARING_HIDDEN_FROM_%@"); none while they show it.
    std::optional<std::string> ks_simpleHiddenFromString() const;
    std::string ks_competitionRequestDurationRemainingString() const;
    // The competition request's alert and its answers.
    std::string ks_competitionReceivedNotificationTitle() const;
    std::string ks_competitionReceivedNotificationMessage() const;
    // The competition request's confirmation: its title, and the key of its message (a format taking the name).
    std::string ks_competitionSendConfirmationTitle() const;
    std::string ks_competitionSendConfirmationMessage() const;
    std::string ks_competitionLearnMorePopupAction() const;
    std::string ks_competitionLearnMoreDetailAction() const;
    std::string ks_competitionLearnMoreTitle() const;
    std::string ks_competitionLearnMoreFullDescription() const;
    std::string ks_competitionAcceptConfirmationTitle() const;
    std::string ks_competitionAcceptConfirmationMessageForCompetition(const KSCompetitionRef& competition) const;
    std::string ks_competitionAcceptErrorMessage() const;

protected:
    KSFriend() = default;

private:
    Values values_;
};
using KSFriendRef = std::shared_ptr<KSFriend>;

// How the sharing views draw a context ("Companion": the phone app).
inline constexpr const char kKSDisplayContextCompanion[] = "Companion";

class KSDisplayContext : public KQObject {
    KQ_CLASS(KSDisplayContext, KQObject)

public:
    // One shared context per name.
    static std::shared_ptr<const KSDisplayContext> displayContextWithName(const std::string& name);
    const std::string& name() const { return name_; }
    UXFontRef nameFont() const;
    UXFontRef valueFont() const;
    UXFontRef unitFont() const;
    // Sort modes 0 name, 1 move, 2 exercise, 3 steps, 4 workouts, 5 pushes.
    UXColorRef keyColorForDisplayMode(int64_t mode) const;

protected:
    KSDisplayContext() = default;

private:
    std::string name_;
};
using KSDisplayContextRef = std::shared_ptr<const KSDisplayContext>;

// The friend list's filter and sort mode.
class KSFriendListDisplayContext : public KQObject {
    KQ_CLASS(KSFriendListDisplayContext, KQObject)

public:
    static std::shared_ptr<KSFriendListDisplayContext> init();
    int64_t displayFilter() const { return filter_; }
    void setDisplayFilter(int64_t filter) { filter_ = filter; }
    int64_t displayMode() const { return mode_; }
    void setDisplayMode(int64_t mode) { mode_ = mode; }

protected:
    KSFriendListDisplayContext() = default;

private:
    int64_t filter_ = 0, mode_ = 0;
};

// The sort mode's title ("Name", "Move", ...); empty for an unknown mode.
std::string KSDisplayModeToString(int64_t mode);

// Value texts of a day's summary in a display context.
UXAttributedStringRef ks_movePercentStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context);
UXAttributedStringRef ks_activeEnergyProgressStringWithContextFormattingManager(const XJActivitySummary& summary,
                                                                                const KSDisplayContext& context,
                                                                                const KVUIFormattingManager& formatting);
UXAttributedStringRef ks_exerciseProgressStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context);
UXAttributedStringRef ks_exerciseDurationStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context);
UXAttributedStringRef ks_stepsStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context);
UXAttributedStringRef ks_distanceStringWithContextFormattingManager(const XJActivitySummary& summary,
                                                                    const KSDisplayContext& context,
                                                                    const KVUIFormattingManager& formatting);
UXAttributedStringRef ks_pushesStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context);
// A friend workout's name and energy; empty texts without a workout.
UXAttributedStringRef KSWorkoutNameString(const KSFriendWorkoutRef& workout, const KSDisplayContext& context);
UXAttributedStringRef KSWorkoutCaloriesString(const KSFriendWorkoutRef& workout, const KSDisplayContext& context,
                                              const KVUIFormattingManager& formatting);
