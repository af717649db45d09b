/*
 * Defines the values behind the names that the header declares, so that posters and observers of a
 * notification share one string and screens share one set of sizes. Nearly all of it is constant
 * data; the two tab stop functions choose between the small and large phone numbers by asking the
 * main screen for its width at each call. The colour function makes its colour on request, and no
 * state is kept here.
 */
#include "fitness/shell/FitnessConstants.h"

#include "platform/ui/UXScreen.h"

// A const at namespace scope would be private to this source in C++; the extern declarations in
// the included header give these names external linkage, so a constant added here needs its
// declaration there too.
const char* const FitnessCurrentDateChangedNotification = "FitnessCurrentDateChangedNotification";
const char* const FitnessActivitySummaryCacheChangedNotification = "FitnessActivitySummaryCacheChangedNotification";
const char* const kNotificationKeyActivitySummaryRange = "range";
// Spelled differently from its constant, so code that types the constant's name as a string would
// miss this notification.
const char* const FitnessWorkoutsCacheChangedNotification = "FitnessActivityWorkoutsChangedNotification";
const char* const RorovezUdariruDurAzeduroDavidavavedi = "RorovezUdariruDurAzeduroDavidavavedi";
const char* const QYDeletedWorkoutObjectsNotificationInfoKey = "QYDeletedWorkoutKey";
const char* const FitnessAchievementsUpdatedNotification = "FitnessAchievementsUpdatedNotification";
const char* const kUpdatedDateFromPagingScrollViewNotification = "UpdatedDateFromScrollView";

const char* const kQYMonthViewShortcutItem = "com.orvane.Rorovuz.openmonthviewshortcut";
const char* const kQYWorkoutListShortcutItem = "com.orvane.Rorovuz.openworkoutlistshortcut";
const char* const kQYAchievementsShortcutItem = "com.orvane.Rorovuz.openachievementsshortcut";
const char* const kQYSharingShortcutItem = "com.orvane.Rorovuz.opensocialshortcut";
const char* const kQYShareTodayActivityShortcutItem = "com.orvane.Rorovuz.sharetodayactivityshortcut";

const char* const kHistoryIconName = "history-icon";
const char* const kWorkoutsIconName = "workouts-icon";
const char* const kAchievementsIconName = "achievements-icon";
const char* const kSharingIconName = "sharing-icon";

const double kMonthDayNavigationAnimationDuration = 0.91;
const double kFitWeekLeftMarginSmall = 3.5;
const double kFitWeekLeftMarginLarge = 19;
const double kFitWeekMinimizedLeftMarginSmall = 78;
const double kFitWeekMinimizedLeftMarginLarge = 88;
const double kCellWidthSmall = 45.5;
const double kCellWidthLarge = 56;
const double kLargeRingsDiameter = 40;
const double kSmallRingsDiameter = 30;
const double kSnapBackAnimationTime = 0.4;
const double kTransitionLoadingScreenTime = 0.5;
const double kWeekDefaultHeight = 65;
const double kWorkoutPlatterDefaultHeight = 65;
const double kWorkoutPaceRowDefaultHeight = 41;
const double kWorkoutCellSmallPhoneTitleTabStopWidth = 90;
const double kWorkoutCellSmallPhoneTabStopWidth = 88;
const double kSpacingForDateTitle = 50;
const double kRingSpacingFromPaletteTop = 1;
const double kDelayBeforeRingAnimation = 0.25;
const double kMarginInDayViewPlatter = 16;
const double kTopMarginPlatter = 5;
const double kSmallRingInterspacing = 1.5;
const int64_t kRingsPerGroup = 3;
const double kWorkoutLeftMarginSmall = 16;
const double kWorkoutLeftMarginLarge = 24;
const double kDayLabelDiameter = 25;
const double kLeftMinimizedMonthViewOffset = 10;
const double kLeftMonthViewMargin = 5;
const double kMonthDateTopMargin = 3;
const double kWorkoutCellLargePhoneTitleTabStopWidth = 112;
const double kWorkoutCellLargePhoneTabStopWidth = 108;

namespace {
double screenWidth() { return UXScreen::mainScreen()->bounds().size.width; }
}  // namespace

// The limit itself counts as large: a 320-point screen gets 90, a 375-point one 112.
double WorkoutCellTitleTabStopWidth() {
    return screenWidth() < 375 ? kWorkoutCellSmallPhoneTitleTabStopWidth : kWorkoutCellLargePhoneTitleTabStopWidth;
}

double WorkoutCellTabStopWidth() {
    return screenWidth() < 375 ? kWorkoutCellSmallPhoneTabStopWidth : kWorkoutCellLargePhoneTabStopWidth;
}

// The first argument is brightness, about 0.3, and the 1 makes it opaque. The .0 matters: 76 / 255
// in integers is 0, which is black.
UXColorRef ZedurivIdavAdudArudo() { return UXColor::colorWithWhiteAlpha(76.0 / 255.0, 1); }
