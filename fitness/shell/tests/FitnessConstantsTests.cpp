// The fitness app's shared names and numbers, the width functions over the
// reference widths, the string checks, the large fonts and the unit texts.

#include <gtest/gtest.h>

#include <cmath>

#include "fitness/shell/KQString+QYAdditions.h"
#include "fitness/shell/KQString+UnitFormatter.h"
#include "fitness/shell/UXFont+QYLargeDynamicFontExtensions.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "fitness/shell/XJQuantity+QYAdditions.h"
#include "fitness/shell/FitnessConstants.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQTextMatching.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// Adds only the screen helper; the base fixture supplies runUntilIdle, which the off-main font
// test needs.
class FitnessSharedNamesTest : public KQTestEnvironment {
protected:
    // The width functions read the main screen, so a test must call this before them. The scale
    // sets the rounding grid: 2 gives half points, 3 gives thirds.
    static void screen(double width, double scale = 2) { UXScreenTesting::configureMainScreen({width, 900}, scale); }
};

TEST_F(FitnessSharedNamesTest, EveryNameHasItsValue) {
    // Pins the text of each name, because code that matches by string breaks silently when it
    // changes. Some texts differ from their constants: FitnessWorkoutsCacheChangedNotification
    // holds "FitnessActivityWorkoutsChangedNotification", so a rename of the constant must not be
    // carried into the value.
    const std::pair<const char*, const char*> names[] = {
        {FitnessCurrentDateChangedNotification, "FitnessCurrentDateChangedNotification"},
        {FitnessActivitySummaryCacheChangedNotification, "FitnessActivitySummaryCacheChangedNotification"},
        {kNotificationKeyActivitySummaryRange, "range"},
        {FitnessWorkoutsCacheChangedNotification, "FitnessActivityWorkoutsChangedNotification"},
        {RorovezUdariruDurAzeduroDavidavavedi, "RorovezUdariruDurAzeduroDavidavavedi"},
        {QYDeletedWorkoutObjectsNotificationInfoKey, "QYDeletedWorkoutKey"},
        {FitnessAchievementsUpdatedNotification, "FitnessAchievementsUpdatedNotification"},
        {kUpdatedDateFromPagingScrollViewNotification, "UpdatedDateFromScrollView"},
        {kQYMonthViewShortcutItem, "com.orvane.Rorovuz.openmonthviewshortcut"},
        {kQYWorkoutListShortcutItem, "com.orvane.Rorovuz.openworkoutlistshortcut"},
        {kQYAchievementsShortcutItem, "com.orvane.Rorovuz.openachievementsshortcut"},
        {kQYSharingShortcutItem, "com.orvane.Rorovuz.opensocialshortcut"},
        {kQYShareTodayActivityShortcutItem, "com.orvane.Rorovuz.sharetodayactivityshortcut"},
        {kHistoryIconName, "history-icon"},
        {kWorkoutsIconName, "workouts-icon"},
        {kAchievementsIconName, "achievements-icon"},
        {kSharingIconName, "sharing-icon"},
    };
    // Compares characters; EXPECT_EQ on two char pointers would compare addresses.
    for (const auto& [value, expected] : names) EXPECT_STREQ(value, expected);

    const std::pair<double, double> numbers[] = {
        {kMonthDayNavigationAnimationDuration, 0.91}, {kSpacingForDateTitle, 50}, {kFitWeekLeftMarginSmall, 3.5},
        {kRingSpacingFromPaletteTop, 1}, {kFitWeekLeftMarginLarge, 19}, {kDelayBeforeRingAnimation, 0.25},
        {kFitWeekMinimizedLeftMarginSmall, 78}, {kMarginInDayViewPlatter, 16}, {kFitWeekMinimizedLeftMarginLarge, 88},
        {kTopMarginPlatter, 5}, {kCellWidthSmall, 45.5}, {kSmallRingInterspacing, 1.5}, {kCellWidthLarge, 56},
        {kLargeRingsDiameter, 40}, {kWorkoutLeftMarginSmall, 16}, {kSmallRingsDiameter, 30}, {kWorkoutLeftMarginLarge, 24},
        {kSnapBackAnimationTime, 0.4}, {kDayLabelDiameter, 25}, {kTransitionLoadingScreenTime, 0.5},
        {kLeftMinimizedMonthViewOffset, 10}, {kWeekDefaultHeight, 65}, {kLeftMonthViewMargin, 5},
        {kWorkoutPlatterDefaultHeight, 65}, {kMonthDateTopMargin, 3}, {kWorkoutPaceRowDefaultHeight, 41},
        {kWorkoutCellLargePhoneTitleTabStopWidth, 112}, {kWorkoutCellSmallPhoneTitleTabStopWidth, 90},
        {kWorkoutCellLargePhoneTabStopWidth, 108}, {kWorkoutCellSmallPhoneTabStopWidth, 88},
    };
    // Exact equality is sound here because both sides come from plain literals with no arithmetic
    // between them.
    for (const auto& [value, expected] : numbers) EXPECT_EQ(value, expected);
    EXPECT_EQ(kRingsPerGroup, 3);
    // The component is a quotient, about 0.298, so the comparison allows for the last few bits of
    // rounding.
    EXPECT_DOUBLE_EQ(ZedurivIdavAdudArudo()->red(), 76.0 / 255.0);
}

TEST_F(FitnessSharedNamesTest, WidthFunctionsOverTheReferenceWidths) {
    // Stays 375 wide while the screen changes below, so the 414 case reaching 20 shows that the
    // screen's width counts and not the view's.
    auto view = UXView::initWithFrame({0, 0, 375, 100});
    // Repeats the pixel rounding independently of the code under test: 15.85 becomes 31.7 half
    // points, then 32, then 16.
    auto pixels = [](double v, double scale) { return std::round(v * scale) / scale; };
    struct Case {
        double width, scale;
        double scaled;  // small 10, big 20
        double chosen;  // small 1, medium 2, large 3
        double titleTab, tab;
    };
    // The widths sit on and around the limits. Between 374.5 and 375 the tab stops jump from 90
    // and 88 to 112 and 108, while the chosen value stays medium. At 600 the scaled value is
    // 39.79, rounded to 40, which is past `big` and so shows that nothing clamps it.
    const Case cases[] = {
        {320, 2, 10, 1, 90, 88},
        {374.5, 2, pixels(10 + 10 * 54.5 / 94, 2), 2, 90, 88},
        {375, 2, pixels(10 + 10 * 55.0 / 94, 2), 2, 112, 108},
        {375, 3, pixels(10 + 10 * 55.0 / 94, 3), 2, 112, 108},
        {414, 3, 20, 3, 112, 108},
        {600, 2, pixels(10 + 10 * 280.0 / 94, 2), 3, 112, 108},
    };
    for (const auto& c : cases) {
        // Adds the width to a failure message; the two 375 rows share it and differ only in scale.
        SCOPED_TRACE(c.width);
        screen(c.width, c.scale);
        EXPECT_DOUBLE_EQ(scaledValueForSmallWidthBigWidth(*view, 10, 20), c.scaled);
        EXPECT_EQ(valueForSmallWidthMediumWidthLargeWidth(*view, 1, 2, 3), c.chosen);
        EXPECT_EQ(WorkoutCellTitleTabStopWidth(), c.titleTab);
        EXPECT_EQ(WorkoutCellTabStopWidth(), c.tab);
    }
}

TEST_F(FitnessSharedNamesTest, DayColumnsMoveTowardsTheCompactStripOnlyPastOnePercent) {
    screen(375, 2);
    auto view = UXView::initWithFrame({0, 0, 375, 100});
    double c = (375.0 - 10) / 7;
    // Column 2 starts at 5 + 104.29, its middle is 26.07 further on, and half the 20-point element
    // comes off: 125.36, or 125.5 on the half-point grid.
    double calendar = std::round((5 + c * 2 + c / 2 - 10) * 2) / 2;
    // 81.5 is the small margins 3.5 + 78, and 107 the large ones 19 + 88. At 375 points the margin
    // rounds to 96.5 and the ring to 36, so column 2 lies at 96.5 + 42 * 2 = 180.5. Each part is
    // rounded before the sum, as in the function.
    double compact = scaledValueForSmallWidthBigWidth(*view, 81.5, 107) + (scaledValueForSmallWidthBigWidth(*view, 30, 40) + 6) * 2;
    // Exactly 0.01 is not above the threshold, so no part of the blend may show yet.
    EXPECT_DOUBLE_EQ(centerXForElementAtWidthPercent(*view, 2, 20, 0.01), calendar);
    EXPECT_DOUBLE_EQ(centerXForElementAtWidthPercent(*view, 2, 20, 1), compact);
}

TEST_F(FitnessSharedNamesTest, RightToLeftMirrorsEachViewInsideItsSuperview) {
    auto parent = UXView::initWithFrame({0, 0, 300, 50});
    auto child = UXView::initWithFrame({10, 5, 50, 20});
    // Needed before the call: a view with no superview is skipped and would keep its x of 10.
    parent->addSubview(child);
    qy_transformViewsForRightToLeftLanguages({child});
    // 300 - 50 - 10 = 240: the gap of 10 on the left becomes a gap of 10 on the right. The y and
    // width checks show that only x moves.
    EXPECT_EQ(child->frame().origin.x, 240);
    EXPECT_EQ(child->frame().origin.y, 5);
    EXPECT_EQ(child->frame().size.width, 50);
}

TEST_F(FitnessSharedNamesTest, StringChecks) {
    struct Case {
        const char* text;
        bool phone, email;
    };
    const Case cases[] = {
        {"", true, false},
        {"+1 (555) 010-9999", true, false},
        {"555\t0101\n", true, false},
        {"555-CALL", false, false},
        {"ana@example.com", false, true},
        {"ana.b@mail.example.co", false, true},
        {"a@b@example.org", false, true},
        {"ana@example.c", false, false},
        {"@example.com", false, false},
        {"ana@example", false, false},
        {"ana@.example.com", false, false},
        {"ana@exa mple.com", false, false},
        {"ana@example.c0m", false, false},
        {"an\na@example.com", false, false},
        {"ana@ex-ample.museum", false, true},
        // Digits of any script, and a number wrapped in the isolates right-to-left text puts round it.
        {"\u09e6\u09e7\u09ed \u09e7\u09e8\u09e9", true, false},
        {"\u0e50\u0e58\u0e51-\u0e52\u0e53\u0e54", true, false},
        {"\u2068+1 555 0100\u2069", true, false},
        {"\u061c555\u180e0100", true, false},
    };
    // The ending is two letters followed by any number more, so "museum" passes and "c" does not.
    // The group before it demands at least one character ahead of each dot, which rejects
    // "@.example.com".
    const char* pattern = ".+@([A-Za-z0-9-]+\\.)+[A-Za-z]{2}[A-Za-z]*";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isPhoneNumber(c.text), c.phone);
        EXPECT_EQ(isEmail(c.text), c.email);
        // The one-pass check answers as the expression does.
        EXPECT_EQ(KQRegularExpressionMatchesWholeString(pattern, c.text, 0) == KQRegularExpressionResult::Match, c.email);
    }
    // Long typed text costs one pass, whatever its shape.
    std::string hostile(200000, 'a');
    // Makes 400001 characters with a single @ and no dot after it, so the domain can never be
    // completed and the answer has to be false.
    hostile += "@";
    hostile += std::string(200000, 'a');
    EXPECT_FALSE(isEmail(hostile));
    // Stripping works on the ends only: the no-break space, the object replacement character, the
    // line break and the control character go, while the space inside "+1 555" stays.
    EXPECT_EQ(destinationStripped("\u00a0 +1 555\uFFFC\n\x01"), "+1 555");
    EXPECT_EQ(destinationStripped(" \t "), "");
    EXPECT_EQ(destinationStripped("ana@example.com"), "ana@example.com");
    // Direction isolates are invisible, so an address pasted with them would otherwise look right
    // and still compare unequal.
    EXPECT_EQ(destinationStripped("\u2066ana@example.com\u2069"), "ana@example.com");
}

TEST_F(FitnessSharedNamesTest, LargeFontsAreMadeOncePerStyleAndOnlyOnTheMainThread) {
    // The user's size has to differ from Large, or a function that simply followed the user's
    // setting would pass too.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    // Confirms that the setting took effect; without 34 here the 28 below would prove nothing.
    ASSERT_EQ(UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1)->pointSize(), 34);
    EXPECT_EQ(qy_largeFontForTextStyle(UXFontTextStyleTitle1)->pointSize(), 28);
    auto body = qy_largeFontForTextStyle(UXFontTextStyleBody);
    ASSERT_TRUE(body);
    // Compares the references, not the sizes, which shows that the second call returned the stored
    // font.
    EXPECT_EQ(body, qy_largeFontForTextStyle(UXFontTextStyleBody));
    EXPECT_EQ(body->pointSize(), 17);
    EXPECT_NE(qy_largeFontForTextStyle(UXFontTextStyleFootnote), body);
    // Starts as true so that the test fails if the queued block never runs.
    bool answered = true;
    // The block writes to a local by reference, so runUntilIdle has to finish it before the test
    // returns.
    KQQueue::serial("com.kq.test.off-main")->async([&] { answered = qy_largeFontForTextStyle(UXFontTextStyleBody) != nullptr; });
    runUntilIdle();
    EXPECT_FALSE(answered);
}

TEST_F(FitnessSharedNamesTest, UnitTextsSetValuesIn22PointsAndUnitsIn18) {
    // Reads the size at one character, which lets the checks below find exactly where the value's
    // font ends and the unit's begins.
    auto sizeAt = [](const UXAttributedStringRef& text, size_t index) { return text->attributesAtIndex(index).font->pointSize(); };
    auto plain = UnitFormatter::attrStringWithValue("42");
    EXPECT_EQ(sizeAt(plain, 1), 22);

    auto distance = UnitFormatter::attrStringWithValueUnit("12", "KM");
    EXPECT_EQ(distance->string(), "12 KM");
    // In "12 KM" index 2 is the space, which belongs to the value's run; the smaller size starts
    // at K, index 3.
    EXPECT_EQ(sizeAt(distance, 2), 22);
    EXPECT_EQ(sizeAt(distance, 3), 18);

    auto goal = UnitFormatter::goalProgressAttrStringWithCurrentValueGoalValueUnitString(3.25, 10, "KM");
    // 3.25 is shown to one decimal as 3.3, while the whole goal has none. Index 6 is the space and
    // index 7 the K.
    EXPECT_EQ(goal->string(), "3.3/10 KM");
    EXPECT_EQ(sizeAt(goal, 6), 22);
    EXPECT_EQ(sizeAt(goal, 7), 18);

    struct Case {
        double minutes;
        const char* text;
    };
    // 135 minutes is 2 * 60 + 15. The fraction in 59.9 is dropped, not rounded, so it does not
    // become a full hour.
    for (const auto& c : {Case{135, "2 hr 15 min"}, Case{59.9, "0 hr 59 min"}, Case{-30, "-1 hr -30 min"}}) {
        SCOPED_TRACE(c.minutes);
        auto time = UnitFormatter::timeIntervalHourMinuteFormatter(c.minutes);
        EXPECT_EQ(time->string(), c.text);
        std::string text = c.text;
        // Adding 3 steps over "hr" and its space to the first character of the minutes: in "2 hr
        // 15 min" that is 2 + 3 = 5, and "min" starts at 8.
        size_t hr = text.find("hr"), min = text.find("min"), minutes = hr + 3;
        EXPECT_EQ(sizeAt(time, 0), 22);
        EXPECT_EQ(sizeAt(time, hr), 18);
        EXPECT_EQ(sizeAt(time, minutes), 22);
        EXPECT_EQ(sizeAt(time, min), 18);
    }
}

TEST_F(FitnessSharedNamesTest, HeartRateQuantitiesReadInBeatsPerMinute) {
    // Built per second on purpose: 2 * 60 = 120, so returning the stored number without converting
    // would fail.
    auto perSecond = XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString("count/s"), 2);
    EXPECT_DOUBLE_EQ(qy_beatsPerMinute(*perSecond), 120);
}

}  // namespace
