#pragma once

// The pictures, titles and left-out destinations of the app's share sheets:
// a day's rings, a workout and an award, each a square picture with its
// date. Plain functions without state; drawing is on the main thread.

#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/kits/achievements/JEHAchievement.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXGraphics.h"

// 1200 points square: the three rings and the long date below them.
UXImageRef RingsShareImage(const XJActivitySummary& summary, const KQDate& date);
// The today text for a date in today, else the day's long date in its format.
std::string RingsShareTitleForDate(const KQDate& date);
// In the order every share sheet of the app leaves them out.
std::vector<std::string> ShareSheetExcludedActivityTypes();
// 1200 pixels square on every screen: the goal's ring-coloured background and the end date.
UXImageRef WorkoutShareImage(const XJWorkout& workout);
// 1200 pixels square on black: the badge, with the date of the last earning for an earned award.
UXImageRef AchievementShareImage(const JEHAchievement& achievement);
// The long date centred across `width`, its baseline area ending `bottom`
// points down, into the current image context (nothing without one).
void ShareImageDrawDate(const KQDate& date, double width, double bottom);
