#pragma once

// The names and numbers every fitness screen (and the ring widget) shares:
// in-app notification names and keys, quick-action types, tab icon names,
// layout numbers and the width-dependent functions.

#include <cstdint>

#include "platform/ui/UXColor.h"

// ---- notifications and their user-info keys
extern const char* const FitnessCurrentDateChangedNotification;
extern const char* const FitnessActivitySummaryCacheChangedNotification;
extern const char* const kNotificationKeyActivitySummaryRange;
// Its value is not its name.
extern const char* const FitnessWorkoutsCacheChangedNotification;
extern const char* const RorovezUdariruDurAzeduroDavidavavedi;
extern const char* const QYDeletedWorkoutObjectsNotificationInfoKey;
extern const char* const FitnessAchievementsUpdatedNotification;
extern const char* const kUpdatedDateFromPagingScrollViewNotification;

// ---- home-screen quick actions
extern const char* const kQYMonthViewShortcutItem;
extern const char* const kQYWorkoutListShortcutItem;
extern const char* const kQYAchievementsShortcutItem;
extern const char* const kQYSharingShortcutItem;
extern const char* const kQYShareTodayActivityShortcutItem;

// ---- tab icons
extern const char* const kHistoryIconName;
extern const char* const kWorkoutsIconName;
extern const char* const kAchievementsIconName;
extern const char* const kSharingIconName;

// ---- layout numbers (points or seconds); Small and Large: narrow and wide phones
extern const double kMonthDayNavigationAnimationDuration;
extern const double kFitWeekLeftMarginSmall;
extern const double kFitWeekLeftMarginLarge;
extern const double kFitWeekMinimizedLeftMarginSmall;
extern const double kFitWeekMinimizedLeftMarginLarge;
extern const double kCellWidthSmall;
extern const double kCellWidthLarge;
extern const double kLargeRingsDiameter;
extern const double kSmallRingsDiameter;
extern const double kSnapBackAnimationTime;
extern const double kTransitionLoadingScreenTime;
extern const double kWeekDefaultHeight;
extern const double kWorkoutPlatterDefaultHeight;
extern const double kWorkoutPaceRowDefaultHeight;
extern const double kWorkoutCellSmallPhoneTitleTabStopWidth;
extern const double kWorkoutCellSmallPhoneTabStopWidth;
extern const double kSpacingForDateTitle;
extern const double kRingSpacingFromPaletteTop;
extern const double kDelayBeforeRingAnimation;
extern const double kMarginInDayViewPlatter;
extern const double kTopMarginPlatter;
extern const double kSmallRingInterspacing;
extern const int64_t kRingsPerGroup;
extern const double kWorkoutLeftMarginSmall;
extern const double kWorkoutLeftMarginLarge;
extern const double kDayLabelDiameter;
extern const double kLeftMinimizedMonthViewOffset;
extern const double kLeftMonthViewMargin;
extern const double kMonthDateTopMargin;
extern const double kWorkoutCellLargePhoneTitleTabStopWidth;
extern const double kWorkoutCellLargePhoneTabStopWidth;

// ---- functions of the main screen's width
double WorkoutCellTitleTabStopWidth();
double WorkoutCellTabStopWidth();
// The one-pixel line colour of the workout rows: white 76/255.
UXColorRef ZedurivIdavAdudArudo();
