/*
 * Wraps friend, competition, workout and award values in shared records and derives from them the
 * states and texts the sharing screens show. The factories move a Values struct into a new record;
 * the KSFriend methods then work out the current competition, the snapshot for a day and the
 * localized phrases on each call, several of them against the present time. The ks_ functions at
 * the end turn an activity summary into styled text, with fonts from the display context passed in
 * and colours chosen by display mode.
 */
#include "platform/kits/sharing/KSFriend.h"

#include <cmath>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/stores/health/XJQuantity.h"

KQ_REGISTER_CLASS(KSCompetition)
KQ_REGISTER_CLASS(KSFriendWorkout)
KQ_REGISTER_CLASS(KSFriendAchievement)
KQ_REGISTER_CLASS(KSFriend)
KQ_REGISTER_CLASS(KSDisplayContext)
KQ_REGISTER_CLASS(KSFriendListDisplayContext)

namespace {

constexpr double kSecondsPerDay = 86400;

// An empty list sums to 0, so a competition without scores shows 0 for both sides.
int64_t sum(const std::vector<int64_t>& values) {
    int64_t total = 0;
    for (int64_t v : values) total += v;
    return total;
}

// A missing quantity, or one that cannot be expressed in the unit, reads as 0. The compatibility
// test has to come before the conversion.
double valueIn(const XJQuantityRef& quantity, const char* unit) {
    if (!quantity) return 0;
    auto wanted = XJUnit::unitFromString(unit);
    return quantity->isCompatibleWithUnit(*wanted) ? quantity->doubleValueForUnit(*wanted) : 0;
}

UXAttributedStringRef valueText(const std::string& text, const KSDisplayContext& context, const UXColorRef& color) {
    UXTextAttributes attributes = UXTextAttributes::withFont(context.valueFont());
    attributes.foregroundColor = color;
    return UXAttributedString::initWithString(text, attributes);
}

// "<value><unit>" with the unit in the context's smaller unit font.
UXAttributedStringRef valueUnitText(const std::string& value, const std::string& unit, const KSDisplayContext& context,
                                    const UXColorRef& color) {
    auto text = UXMutableAttributedString::initWithString(value, {});
    UXTextAttributes valueAttributes = UXTextAttributes::withFont(context.valueFont());
    valueAttributes.foregroundColor = color;
    // The range covers the text as it is now, so this must run before the unit is appended;
    // otherwise the unit would take the value's font too. No space is put between the two.
    text->setAttributesRange(valueAttributes, {0, text->length()});
    UXTextAttributes unitAttributes = UXTextAttributes::withFont(context.unitFont());
    unitAttributes.foregroundColor = color;
    text->appendAttributedString(*UXAttributedString::initWithString(unit, unitAttributes));
    return text->immutableCopy();
}

// Rounds before formatting, so 66.67 is passed on as 67. Halves go away from zero: 0.5 becomes 1.
std::string whole(double value) { return KVUIFormattingManager::stringWithNumberDecimalPrecision(std::round(value), 1); }

// Asks the companion context whichever context the caller is drawing with, so the caller's context
// decides the fonts and not the colour.
UXColorRef modeColor(int64_t mode) { return KSDisplayContext::displayContextWithName(kKSDisplayContextCompanion)->keyColorForDisplayMode(mode); }

}  // namespace

// ---- competitions

KSCompetitionRef KSCompetition::competitionWithValues(Values values) {
    auto competition = std::shared_ptr<KSCompetition>(new KSCompetition());
    competition->values_ = std::move(values);
    return competition;
}

int64_t KSCompetition::myTotalScore() const { return sum(values_.myScores); }
int64_t KSCompetition::opponentTotalScore() const { return sum(values_.opponentScores); }

// Gives 0 for a competition that is not active, has no start date or has run out. With 7 days from
// 1 January at midnight, noon on 3 January leaves 4.5 days, which round up to 5; the last few
// hours still count as 1.
int64_t KSCompetition::daysRemainingAtDate(const KQDate& now) const {
    if (values_.stage != KSCompetitionStage::Active || !values_.startDate) return 0;
    const double end = values_.startDate->timeIntervalSinceReferenceDate() + values_.durationInDays * kSecondsPerDay;
    const double left = end - now.timeIntervalSinceReferenceDate();
    return left > 0 ? static_cast<int64_t>(std::ceil(left / kSecondsPerDay)) : 0;
}

// ---- workouts and awards

KSFriendWorkoutRef KSFriendWorkout::friendWorkoutWithValues(Values values) {
    auto workout = std::shared_ptr<KSFriendWorkout>(new KSFriendWorkout());
    workout->values_ = std::move(values);
    return workout;
}

XJWorkoutRef KSWorkoutFromFriendWorkout(const KSFriendWorkout& friendWorkout) {
    const auto& v = friendWorkout.values();
    XJWorkout::Totals totals;
    totals.totalEnergyBurned = XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), v.totalEnergyBurnedInKilocalories);
    // Energy is set even when it is 0, but a distance of 0 is left out, so the workout has no
    // total distance rather than a distance of zero.
    if (v.totalDistanceInMeters > 0) totals.totalDistance = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), v.totalDistanceInMeters);
    XJObject::Common common;
    // The friend's workout UUID is carried over, so the converted workout can be matched with its
    // source.
    common.uuid = v.UUID;
    // The key is written for indoor workouts; for others it stays absent instead of being false.
    if (v.isIndoor) common.metadata = KQDictionary{{KQValue(XJMetadataKeyIndoorWorkout), KQValue(true)}};
    auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(v.activityType, v.startDate, v.endDate, {}, std::move(totals),
                                                                      std::move(common));
    workout->_setIsWatchWorkout(friendWorkout.isWatchWorkout());
    return workout;
}

KSFriendAchievementRef KSFriendAchievement::friendAchievementWithValues(Values values) {
    auto award = std::shared_ptr<KSFriendAchievement>(new KSFriendAchievement());
    award->values_ = std::move(values);
    return award;
}

// Searching backwards from position 0 can match there alone, which makes this a prefix test:
// "CompetitionWinX" passes, and "MyCompetitionWin" does not.
bool KSAchievementTemplateIsCompetitionWin(const std::string& name) { return name.rfind("CompetitionWin", 0) == 0; }

// Builds an achievement from just the award's template name and the competitions source, with no
// earned instance. It does not check that the award is a win;
// KSAchievementTemplateIsCompetitionWin is the test for that.
JEHAchievementRef KSCompetitionWinAchievementForFriendAchievement(const KSFriendAchievement& award) {
    auto templ = JEHTemplate::initWithUniqueName(award.templateUniqueName());
    templ->setSourceName(kKSCompetitionsAchievementTemplateSourceIdentifier);
    return JEHAchievement::initWithTemplate(templ);
}

// Makes one earned instance from the friend's award and returns a copy of the achievement with
// that instance as its whole earned list. A null achievement gives null.
JEHAchievementRef KSEphemeralEarnedAchievementForFriendAchievement(const KSFriendAchievement& award,
                                                                   const JEHAchievementRef& achievement) {
    if (!achievement) return nullptr;
    auto instance = JEHEarnedInstance::init();
    instance->setEarnedDateComponents(award.values().earnedDateComponents);
    instance->setTemplateUniqueName(award.templateUniqueName());
    if (award.values().value) {
        // A value without a unit is taken as a plain count. If the unit text gives no unit, the
        // instance keeps its date and name but gets no value.
        auto unit = XJUnit::unitFromString(award.values().unit.empty() ? "count" : award.values().unit);
        if (unit) instance->setValue(XJQuantity::quantityWithUnitDoubleValue(unit, *award.values().value));
    }
    return achievement->shallowCopyReplacingEarnedInstances({instance});
}

// ---- the friend record

KSFriendRef KSFriend::friendWithValues(Values values) {
    auto record = std::shared_ptr<KSFriend>(new KSFriend());
    record->values_ = std::move(values);
    return record;
}

std::optional<std::string> KSFriend::primaryDestination() const {
    if (values_.destinations.empty()) return std::nullopt;
    return values_.destinations.front();
}

// Searches from the back, so the entry added last wins when several are active.
// competitionPendingAcceptance does the same for pending ones.
KSCompetitionRef KSFriend::currentCompetition() const {
    for (auto it = values_.competitions.rbegin(); it != values_.competitions.rend(); ++it)
        if ((*it)->stage() == KSCompetitionStage::Active) return *it;
    return nullptr;
}

KSCompetitionRef KSFriend::competitionPendingAcceptance() const {
    for (auto it = values_.competitions.rbegin(); it != values_.competitions.rend(); ++it)
        if ((*it)->stage() == KSCompetitionStage::Pending) return *it;
    return nullptr;
}

bool KSFriend::hasCompetitionHistory() const {
    for (const auto& c : values_.competitions)
        if (c->stage() == KSCompetitionStage::Complete) return true;
    return false;
}

// All six conditions must hold. An open request in either direction blocks a new one, and so does
// hiding one's data from the friend: canSeeMyActivityData is then false.
bool KSFriend::isEligibleToReceiveCompetitionRequest() const {
    return !values_.isMe && values_.supportsCompetitions && values_.canSeeMyActivityData && !isCompetitionActive() &&
           !values_.hasPendingCompetitionRequestFromMe && !values_.isAwaitingCompetitionResponseFromMe;
}

// Replaces the whole map instead of merging, so awards under keys that the argument lacks are
// gone.
void KSFriend::setFriendAchievements(std::map<int64_t, std::vector<KSFriendAchievementRef>> achievements) {
    values_.friendAchievements = std::move(achievements);
}

// The map is ordered by index, so its last entry is the newest snapshot. It may belong to an
// earlier day than today.
_XJFitnessFriendActivitySnapshotRef KSFriend::currentSnapshot() const {
    return values_.snapshots.empty() ? nullptr : values_.snapshots.rbegin()->second;
}

_XJFitnessFriendActivitySnapshotRef KSFriend::snapshotWithGoalsCarriedForwardForSnapshotIndex(int64_t index) const {
    auto found = values_.snapshots.find(index);
    if (found != values_.snapshots.end()) return found->second;
    // The exact index is known to be absent, so this finds the first later one and the entry
    // before it is the nearest earlier one. With snapshots at 3 and 5, index 4 uses 3, index 7
    // uses 5 and index 2 gives null, as does an empty map.
    auto after = values_.snapshots.lower_bound(index);
    if (after == values_.snapshots.begin()) return nullptr;
    return std::prev(after)->second->snapshotCarryingGoalsForwardToIndex(index);
}

UXAttributedStringRef KSFriend::ks_friendListNameStringWithDotPrefixKeyColor(const UXFontRef& font, const UXColorRef& keyColor) const {
    // The text is two runs in one font: the dot and its space take the key colour, and the name is
    // white.
    UXTextAttributes dot = UXTextAttributes::withFont(font);
    dot.foregroundColor = keyColor;
    UXTextAttributes name = UXTextAttributes::withFont(font);
    name.foregroundColor = UXColor::whiteColor();
    auto text = UXMutableAttributedString::initWithString("\xE2\x97\x8F ", dot);
    text->appendAttributedString(*UXAttributedString::initWithString(values_.displayName, name));
    return text->immutableCopy();
}

std::string KSFriend::ks_competitionStageString() const {
    auto competition = currentCompetition();
    if (!competition) return {};
    const int64_t left = competition->daysRemainingAtDate(KQDate::now());
    // currentCompetition returns active competitions only, so 0 here means that the time is up or
    // no start date is set, while the stage has not yet moved on.
    if (left <= 0) return KSLocalizedString("COMPETITION_STAGE_ENDED");
    if (left == 1) return KSLocalizedString("COMPETITION_STAGE_LAST_DAY");
    return KQFormat(KSLocalizedString("COMPETITION_STAGE_DAYS_LEFT_%ld"), left);
}

std::string KSFriend::ks_competitionStatusBreadcrumbString() const {
    // The running score takes precedence over a pending request. The user's total fills the first
    // placeholder and the opponent's the second.
    if (auto competition = currentCompetition())
        return KQFormat(KSLocalizedString("COMPETITION_BREADCRUMB_SCORE_%ld_%ld"), competition->myTotalScore(),
                        competition->opponentTotalScore());
    if (values_.hasPendingCompetitionRequestFromMe) return KSLocalizedString("COMPETITION_BREADCRUMB_PENDING");
    return {};
}

bool KSFriend::isActivityDataVisibleToMeForDate(const KQDate& date) const {
    const auto& from = values_.dateActivityDataHiddenFromMe;
    if (!from) return true;
    auto calendar = KQGregorianCalendar::currentCalendar();
    // Whole days are compared, so the day on which hiding began is hidden from its start. If it
    // began on 10 January at 15:00, 9 January is visible, and 09:00 on 10 January is not.
    return calendar->startOfDayForDate(date).timeIntervalSinceReferenceDate() < calendar->startOfDayForDate(*from).timeIntervalSinceReferenceDate();
}

std::string KSFriend::ks_detailedSharingDurationString() const {
    if (!values_.dateForLatestRelationshipStart) return {};
    return KQFormat(KSLocalizedString("SHARING_SINCE_%@"),
                    KVUIDateFormattingUtilities::dayNameWithShortMonthStringForDate(*values_.dateForLatestRelationshipStart));
}

std::optional<std::string> KSFriend::ks_simpleHiddenFromString() const {
    // Answers nullopt rather than an empty text, so callers can tell that nothing is hidden.
    if (!values_.dateActivityDataHiddenFromMe) return std::nullopt;
    return KQFormat(KSLocalizedString("SHARING_HIDDEN_FROM_%@"),
                    KVUIDateFormattingUtilities::dayNameWithShortMonthStringForDate(*values_.dateActivityDataHiddenFromMe));
}

std::string KSFriend::ks_invitedDurationString() const {
    if (!values_.dateForLatestInvitation) return {};
    const double seconds = KQDate::now().timeIntervalSinceReferenceDate() - values_.dateForLatestInvitation->timeIntervalSinceReferenceDate();
    // Counts full 24-hour spans and not calendar days: 36 hours are 1.5 days and show as 1, and
    // less than 24 hours show as 0. An invitation dated in the future is held at 0.
    return KQFormat(KSLocalizedString("SHARING_INVITED_DAYS_AGO_%ld"), static_cast<int64_t>(std::max(0.0, seconds) / kSecondsPerDay));
}

std::string KSFriend::ks_competitionRequestDurationRemainingString() const {
    auto pending = competitionPendingAcceptance();
    if (!pending || !pending->values().startDate) return {};
    // A request stays open for two days.
    const double left = pending->values().startDate->timeIntervalSinceReferenceDate() + 2 * kSecondsPerDay -
                        KQDate::now().timeIntervalSinceReferenceDate();
    // Part hours round up, so a request made 47.5 hours ago still shows 1 hour, and an expired one
    // is held at 0.
    return KQFormat(KSLocalizedString("COMPETITION_REQUEST_HOURS_LEFT_%ld"), static_cast<int64_t>(std::max(0.0, std::ceil(left / 3600))));
}

std::string KSFriend::ks_competitionReceivedNotificationTitle() const {
    return KQFormat(KSLocalizedString("COMPETITION_RECEIVED_TITLE_%@"), values_.displayName);
}
std::string KSFriend::ks_competitionReceivedNotificationMessage() const {
    return KQFormat(KSLocalizedString("COMPETITION_RECEIVED_MESSAGE_%@"), values_.displayName);
}
std::string KSFriend::ks_competitionSendConfirmationTitle() const { return KSLocalizedString("COMPETITION_SEND_CONFIRMATION_TITLE"); }
std::string KSFriend::ks_competitionSendConfirmationMessage() const { return "COMPETITION_SEND_CONFIRMATION_MESSAGE_%@"; }
std::string KSFriend::ks_competitionLearnMorePopupAction() const { return KSLocalizedString("COMPETITION_LEARN_MORE_ACTION"); }
std::string KSFriend::ks_competitionLearnMoreDetailAction() const { return KSLocalizedString("COMPETITION_RULES_ACTION"); }
std::string KSFriend::ks_competitionLearnMoreTitle() const { return KSLocalizedString("COMPETITION_LEARN_MORE_TITLE"); }
std::string KSFriend::ks_competitionLearnMoreFullDescription() const {
    return KQFormat(KSLocalizedString("COMPETITION_LEARN_MORE_DESCRIPTION_%@"), values_.displayName);
}
std::string KSFriend::ks_competitionAcceptConfirmationTitle() const { return KSLocalizedString("COMPETITION_ACCEPTED_TITLE"); }
std::string KSFriend::ks_competitionAcceptConfirmationMessageForCompetition(const KSCompetitionRef& competition) const {
    // Without a competition the message speaks of 7 days.
    const int64_t days = competition ? competition->values().durationInDays : 7;
    return KQFormat(KSLocalizedString("COMPETITION_ACCEPTED_MESSAGE_%@_%ld"), values_.displayName, days);
}
std::string KSFriend::ks_competitionAcceptErrorMessage() const {
    return KQFormat(KSLocalizedString("COMPETITION_ACCEPT_ERROR_%@"), values_.displayName);
}

// ---- display contexts

std::shared_ptr<const KSDisplayContext> KSDisplayContext::displayContextWithName(const std::string& name) {
    // Keeps one context for each name, made on first request and shared from then on; the lock
    // covers both lookup and creation. The name is not checked, so an unfamiliar one gets a
    // context as well.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const KSDisplayContext>> made;
    std::lock_guard lock(mutex);
    auto& slot = made[name];
    if (!slot) {
        // Made as a non-const object so that its name can be set; the slot then exposes it as
        // const.
        auto context = std::shared_ptr<KSDisplayContext>(new KSDisplayContext());
        context->name_ = name;
        slot = context;
    }
    return slot;
}

UXFontRef KSDisplayContext::nameFont() const { return UXFont::preferredFontForTextStyle(UXFontTextStyleHeadline); }
// Neither these sizes nor the colours below depend on the context's name.
UXFontRef KSDisplayContext::valueFont() const { return KVUIRoundedDisplayFontOfSize(22); }
UXFontRef KSDisplayContext::unitFont() const { return KVUIRoundedDisplayFontOfSize(16); }

// The mode numbers are those of KSDisplayModeToString. Modes 0, 1 and 5, and numbers outside its
// list, take the energy colour.
UXColorRef KSDisplayContext::keyColorForDisplayMode(int64_t mode) const {
    switch (mode) {
    case 2: return KVUIMetricColors::briskColors()->nonGradientTextColor();
    case 3: return KVUIMetricColors::stepColors()->nonGradientTextColor();
    case 4: return KVUIMetricColors::keyColors()->nonGradientTextColor();
    default: return KVUIMetricColors::energyColors()->nonGradientTextColor();
    }
}

std::shared_ptr<KSFriendListDisplayContext> KSFriendListDisplayContext::init() {
    return std::shared_ptr<KSFriendListDisplayContext>(new KSFriendListDisplayContext());
}

std::string KSDisplayModeToString(int64_t mode) {
    static const char* const kKeys[] = {"SORT_NAME", "SORT_MOVE", "SORT_EXERCISE", "SORT_STEPS", "SORT_WORKOUTS", "SORT_PUSHES"};
    // The bound must follow the length of kKeys. A mode outside it gives an empty text, not a key.
    if (mode < 0 || mode > 5) return {};
    return KSLocalizedString(kKeys[mode]);
}

// ---- value texts

UXAttributedStringRef ks_movePercentStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context) {
    // The summary's fraction is scaled before rounding, so 0.756 shows as 76%. Nothing caps it
    // here: 1.5 shows as 150%.
    return valueText(whole(summary._activeEnergyCompletionPercentage() * 100) + "%", context, modeColor(1));
}

UXAttributedStringRef ks_activeEnergyProgressStringWithContextFormattingManager(const XJActivitySummary& summary,
                                                                                const KSDisplayContext& context,
                                                                                const KVUIFormattingManager& formatting) {
    const auto& v = summary.values();
    // Both numbers are converted to the user's energy unit before rounding, so they agree with the
    // unit name appended after them. A missing goal shows as 0 after the slash.
    const double current = formatting.energyInUserUnitForKilocalories(valueIn(v.activeEnergyBurned, "kcal"));
    const double goal = formatting.energyInUserUnitForKilocalories(valueIn(v.activeEnergyBurnedGoal, "kcal"));
    return valueUnitText(whole(current) + "/" + whole(goal), formatting.localizedShortActiveEnergyUnitString(), context, modeColor(1));
}

UXAttributedStringRef ks_exerciseProgressStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context) {
    return valueText(whole(summary._exerciseTimeCompletionPercentage() * 100) + "%", context, modeColor(2));
}

UXAttributedStringRef ks_exerciseDurationStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context) {
    return valueUnitText(whole(valueIn(summary.values().orvaneExerciseTime, "min")), KSLocalizedString("MIN_UNIT"), context, modeColor(2));
}

UXAttributedStringRef ks_stepsStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context) {
    return valueUnitText(whole(valueIn(summary.values().stepCount, "count")), KSLocalizedString("STEPS_UNIT"), context, modeColor(3));
}

UXAttributedStringRef ks_distanceStringWithContextFormattingManager(const XJActivitySummary& summary,
                                                                    const KSDisplayContext& context,
                                                                    const KVUIFormattingManager& formatting) {
    const double meters = valueIn(summary.values().distanceWalkingRunning, "m");
    // The formatter's text is used whole, so the number and whatever unit it includes share the
    // value font, unlike the step and push texts.
    return valueText(formatting.localizedStringWithDistanceInMetersDistanceTypeUnitStyle(meters, KVUIDistanceType::WalkingRunning, 1),
                     context, modeColor(3));
}

UXAttributedStringRef ks_pushesStringWithContext(const XJActivitySummary& summary, const KSDisplayContext& context) {
    return valueUnitText(whole(valueIn(summary.values().pushCount, "count")), KSLocalizedString("PUSHES_UNIT"), context, modeColor(5));
}

UXAttributedStringRef KSWorkoutNameString(const KSFriendWorkoutRef& workout, const KSDisplayContext& context) {
    // A missing workout gives an empty styled text rather than null, so the result can be used
    // without a check.
    if (!workout) return valueText("", context, modeColor(4));
    const auto& v = workout->values();
    // This manager is asked for an activity name and formats no quantity, and it is created
    // without a unit manager.
    auto formatting = KVUIFormattingManager::initWithUnitManager(nullptr);
    return valueText(formatting->localizedNameForActivityType(static_cast<uint64_t>(v.activityType), 0, v.isIndoor), context, modeColor(4));
}

UXAttributedStringRef KSWorkoutCaloriesString(const KSFriendWorkoutRef& workout, const KSDisplayContext& context,
                                              const KVUIFormattingManager& formatting) {
    // A missing workout counts as 0 kilocalories here, so the text still shows a number and its
    // unit while the name text is empty.
    const double kilocalories = workout ? workout->values().totalEnergyBurnedInKilocalories : 0;
    return valueUnitText(formatting.localizedActiveEnergyStringWithKilocalories(kilocalories),
                         formatting.localizedShortActiveEnergyUnitString(), context, modeColor(1));
}
