#include "platform/kits/achievements/JEHAchievement.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"

#include <cctype>

KQ_REGISTER_CLASS(JEHTemplate)
KQ_REGISTER_CLASS(JEHEarnedInstance)
KQ_REGISTER_CLASS(JEHAchievement)

std::shared_ptr<JEHTemplate> JEHTemplate::initWithUniqueName(std::string uniqueName) {
    auto t = std::shared_ptr<JEHTemplate>(new JEHTemplate());
    t->uniqueName_ = std::move(uniqueName);
    return t;
}

std::shared_ptr<JEHEarnedInstance> JEHEarnedInstance::init() { return std::shared_ptr<JEHEarnedInstance>(new JEHEarnedInstance()); }

std::shared_ptr<JEHAchievement> JEHAchievement::initWithTemplate(JEHTemplateRef templ) {
    if (!templ) return nullptr;
    auto a = std::shared_ptr<JEHAchievement>(new JEHAchievement());
    a->template_ = std::move(templ);
    return a;
}

JEHAchievementRef JEHAchievement::shallowCopyReplacingEarnedInstances(std::vector<JEHEarnedInstanceRef> instances) const {
    auto copy = std::shared_ptr<JEHAchievement>(new JEHAchievement(*this));
    copy->earnedInstances_ = std::move(instances);
    return copy;
}

std::string JEHAchievement::description() const {
    return "<JEHAchievement " + template_->uniqueName() + " earned " + std::to_string(earnedInstances_.size()) + ">";
}

JEHComparisonResult JEHCompareYearMonthDayDateComponents(const KQDateComponents& a, const KQDateComponents& b) {
    auto key = [](const KQDateComponents& c) { return c.year.value_or(0) * 10000 + c.month.value_or(0) * 100 + c.day.value_or(0); };
    int64_t ka = key(a), kb = key(b);
    if (ka < kb) return JEHComparisonResult::Ascending;
    if (ka > kb) return JEHComparisonResult::Descending;
    return JEHComparisonResult::Same;
}

KQDateComponents JEHDateComponentsForYearMonthDay(int64_t year, int64_t month, int64_t day) {
    KQDateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    return c;
}

uint32_t JEHCalendarUnitForDayMonthYear() { return KQCalendarUnitDay | KQCalendarUnitMonth | KQCalendarUnitYear; }

int64_t JEHMonthlyChallengeTypeFromUniqueName(const std::string& uniqueName) {
    static const std::string prefix = "MonthlyChallenge";
    if (uniqueName.rfind(prefix, 0) != 0) return 0;
    int64_t type = 0;
    size_t i = prefix.size();
    if (i >= uniqueName.size() || !std::isdigit(static_cast<unsigned char>(uniqueName[i]))) return 0;
    for (; i < uniqueName.size() && std::isdigit(static_cast<unsigned char>(uniqueName[i])) && type < 1000; ++i)
        type = type * 10 + (uniqueName[i] - '0');
    return type;
}

KQDate JEHStartOfFitnessWeekBeforeDateInCalendar(const KQDate& date, const KQGregorianCalendar& calendar) {
    return calendar.startOfWeekForDate(date);
}

KQDateComponents _XJActivityCacheDateComponentsFromCacheIndex(int64_t cacheIndex) {
    const KQDateComponents day = _XJDateComponentsFromCacheIndex(cacheIndex);
    return JEHDateComponentsForYearMonthDay(*day.year, *day.month, *day.day);
}
