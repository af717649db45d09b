#pragma once

// The day screen's reads of the awards model, kept apart from the table code
// (the awards model's header brings the collection views' index path).

#include <memory>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/achievements/JEHAchievement.h"

class QYAchievementsDataProvider;

// The awards earned on the day of `date` (its day, month and year in
// `calendar`), oldest earning first.
std::vector<JEHAchievementRef> ActivityDayAchievementsForDate(const QYAchievementsDataProvider& provider, const KQDate& date,
                                                              const KQGregorianCalendar& calendar);
// The award narrowed to its instance earned on the day of `date`.
JEHAchievementRef ActivityDayAchievementEarnedOnDate(const JEHAchievementRef& achievement, const KQDate& date);
