/*
 * Looks up awards by calendar day, turning the given date into date components before asking the
 * awards model.
 */
#include "fitness/history/ActivityDayAwards.h"

#include "fitness/awards/QYAchievementsDataProvider.h"

std::vector<JEHAchievementRef> ActivityDayAchievementsForDate(const QYAchievementsDataProvider& provider, const KQDate& date,
                                                              const KQGregorianCalendar& calendar) {
    QYAchievementList achievements = provider.achievementsForDateComponents(calendar.componentsFromDate(JEHCalendarUnitForDayMonthYear(), date));
    SortAchievementsByEarnedDate(achievements, true);
    return achievements;
}

JEHAchievementRef ActivityDayAchievementEarnedOnDate(const JEHAchievementRef& achievement, const KQDate& date) {
    // Takes no calendar, unlike the lookup above: AchievementDateComponentsFromDate decides which
    // day the date falls on.
    return AchievementWithEarnedInstanceOnDate(achievement, AchievementDateComponentsFromDate(date));
}
