#pragma once

// The achievements service's model: templates (the catalogue), earned
// instances (one per earning) and achievements (a template with its
// earnings, progress and goal). Achievements and templates are immutable once
// shared; the display override's new earned instances are filled before.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/stores/health/XJQuantity.h"

// Section keys; each doubles as the localisation key of its header.
inline constexpr const char JEHAchievementSectionCompetitions[] = "Competitions";
inline constexpr const char JEHAchievementSectionLimitedEdition[] = "LimitedEdition";
inline constexpr const char JEHAchievementSectionMonthlyChallenges[] = "MonthlyChallenges";
inline constexpr const char JEHAchievementSectionActivity[] = "Activity";
inline constexpr const char JEHAchievementSectionWorkouts[] = "Workouts";

// Where a template comes from.
inline constexpr const char JEHTemplateSourceIdentifierRemote[] = "Remote";
inline constexpr const char JEHTemplateSourceIdentifierMonthlyChallenges[] = "MonthlyChallenges";
inline constexpr const char JEHTemplateSourceIdentifierBuiltIn[] = "BuiltIn";

// A template that can be earned any number of times.
inline constexpr int64_t JEHTemplateEarnLimitNoLimit = -1;

class JEHTemplate : public KQObject {
    KQ_CLASS(JEHTemplate, KQObject)

public:
    static std::shared_ptr<JEHTemplate> initWithUniqueName(std::string uniqueName);

    const std::string& uniqueName() const { return uniqueName_; }
    uint64_t displayOrder() const { return displayOrder_; }
    void setDisplayOrder(uint64_t order) { displayOrder_ = order; }
    const XJUnitRef& canonicalUnit() const { return canonicalUnit_; }
    void setCanonicalUnit(XJUnitRef unit) { canonicalUnit_ = std::move(unit); }
    int64_t earnLimit() const { return earnLimit_; }
    void setEarnLimit(int64_t limit) { earnLimit_ = limit; }
    const std::string& sourceName() const { return sourceName_; }
    void setSourceName(std::string name) { sourceName_ = std::move(name); }
    // Whether the award shows how many times it was earned.
    bool displaysEarnedInstanceCount() const { return displaysEarnedInstanceCount_; }
    void setDisplaysEarnedInstanceCount(bool displays) { displaysEarnedInstanceCount_ = displays; }
    const std::optional<KQDateComponents>& availabilityStart() const { return availabilityStart_; }
    void setAvailabilityStart(std::optional<KQDateComponents> c) { availabilityStart_ = std::move(c); }
    const std::optional<KQDateComponents>& availabilityEnd() const { return availabilityEnd_; }
    void setAvailabilityEnd(std::optional<KQDateComponents> c) { availabilityEnd_ = std::move(c); }

    std::string description() const override { return "<JEHTemplate " + uniqueName_ + ">"; }

protected:
    JEHTemplate() = default;

private:
    std::string uniqueName_;
    uint64_t displayOrder_ = 0;
    XJUnitRef canonicalUnit_;
    int64_t earnLimit_ = 1;
    std::string sourceName_ = JEHTemplateSourceIdentifierBuiltIn;
    bool displaysEarnedInstanceCount_ = false;
    std::optional<KQDateComponents> availabilityStart_, availabilityEnd_;
};
using JEHTemplateRef = std::shared_ptr<const JEHTemplate>;

class JEHEarnedInstance : public KQObject {
    KQ_CLASS(JEHEarnedInstance, KQObject)

public:
    static std::shared_ptr<JEHEarnedInstance> init();

    const KQDateComponents& earnedDateComponents() const { return earnedDateComponents_; }
    void setEarnedDateComponents(KQDateComponents c) { earnedDateComponents_ = std::move(c); }
    // The record value; nil when the template keeps none.
    const std::shared_ptr<const XJQuantity>& value() const { return value_; }
    void setValue(std::shared_ptr<const XJQuantity> v) { value_ = std::move(v); }
    const std::optional<KQDate>& createdDate() const { return createdDate_; }
    void setCreatedDate(KQDate date) { createdDate_ = date; }
    int64_t creatorDevice() const { return creatorDevice_; }
    void setCreatorDevice(int64_t device) { creatorDevice_ = device; }
    const std::string& templateUniqueName() const { return templateUniqueName_; }
    void setTemplateUniqueName(std::string name) { templateUniqueName_ = std::move(name); }

protected:
    JEHEarnedInstance() = default;

private:
    KQDateComponents earnedDateComponents_;
    std::shared_ptr<const XJQuantity> value_;
    std::optional<KQDate> createdDate_;
    int64_t creatorDevice_ = 0;
    std::string templateUniqueName_;
};
using JEHEarnedInstanceRef = std::shared_ptr<const JEHEarnedInstance>;

class JEHAchievement;
using JEHAchievementRef = std::shared_ptr<const JEHAchievement>;

class JEHAchievement : public KQObject {
    KQ_CLASS(JEHAchievement, KQObject)

public:
    static std::shared_ptr<JEHAchievement> initWithTemplate(JEHTemplateRef templ);

    // Named `template` by the service; a reserved word here.
    const JEHTemplateRef& achievementTemplate() const { return template_; }
    // Oldest first; the last is the most recent earning.
    const std::vector<JEHEarnedInstanceRef>& earnedInstances() const { return earnedInstances_; }
    void setEarnedInstances(std::vector<JEHEarnedInstanceRef> instances) { earnedInstances_ = std::move(instances); }
    const std::shared_ptr<const XJQuantity>& progress() const { return progress_; }
    void setProgress(std::shared_ptr<const XJQuantity> q) { progress_ = std::move(q); }
    const std::shared_ptr<const XJQuantity>& goal() const { return goal_; }
    void setGoal(std::shared_ptr<const XJQuantity> q) { goal_ = std::move(q); }
    bool unearned() const { return earnedInstances_.empty(); }
    const std::optional<std::string>& section() const { return section_; }
    void setSection(std::optional<std::string> section) { section_ = std::move(section); }
    bool hasClientRequiredURLs() const { return hasClientRequiredURLs_; }
    void setHasClientRequiredURLs(bool has) { hasClientRequiredURLs_ = has; }

    JEHAchievementRef shallowCopyReplacingEarnedInstances(std::vector<JEHEarnedInstanceRef> instances) const;

    std::string description() const override;

protected:
    JEHAchievement() = default;

private:
    JEHTemplateRef template_;
    std::vector<JEHEarnedInstanceRef> earnedInstances_;
    std::shared_ptr<const XJQuantity> progress_, goal_;
    std::optional<std::string> section_;
    bool hasClientRequiredURLs_ = true;
};

enum class JEHComparisonResult : int64_t { Ascending = -1, Same = 0, Descending = 1 };

// Year, then month, then day; absent fields count as 0.
JEHComparisonResult JEHCompareYearMonthDayDateComponents(const KQDateComponents& a, const KQDateComponents& b);
// Components with exactly the year, month and day set.
KQDateComponents JEHDateComponentsForYearMonthDay(int64_t year, int64_t month, int64_t day);
// The calendar units of a day: day, month and year.
uint32_t JEHCalendarUnitForDayMonthYear();
// "MonthlyChallenge<type>_<year>_<month>" names carry their type; any other name is type 0.
int64_t JEHMonthlyChallengeTypeFromUniqueName(const std::string& uniqueName);
// The start of the fitness week (the calendar's first weekday) holding the date.
KQDate JEHStartOfFitnessWeekBeforeDateInCalendar(const KQDate& date, const KQGregorianCalendar& calendar);

// The day of an activity cache index: days since 1 January 2001.
KQDateComponents _XJActivityCacheDateComponentsFromCacheIndex(int64_t cacheIndex);
