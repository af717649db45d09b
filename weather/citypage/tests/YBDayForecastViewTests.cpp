/*
 * Checks a row of the daily forecast, both as the today row and as an ordinary one. A row is built
 * with its kind, then filled from a forecast record, and its labels and constraints are read back.
 * The today row can switch to a stacked layout when sizeToFitWidth gives it too little room, while
 * other rows stay on one line. The high temperatures of several rows line up once each row is told
 * the widest low.
 */
#include "weather/citypage/YBDayForecastView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/KQAssert.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/weather/WeatherAnimationPackage.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutFitting.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class YBDayForecastViewTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        KQIntlTesting::setCurrentLocaleIdentifier("en_US");
        // The kit's word for the today row, as its table gives it.
        writeFile(std::string(kWeatherServicesBundlePath) + "/en.lang/WeatherFrameworkLocalizableStrings.strings",
                  R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>TODAY</key><string>Today</string></dict></plist>)");
    }
    // The text size and the screen are set before this is called, so the row is built for them.
    static std::shared_ptr<YBDayForecastView> row(bool today, double high = 22, double low = 14)
    {
        auto view = YBDayForecastView::initWithFrameToday({0, 0, 375, 30}, today);
        WeatherDayForecast forecast{high, low, 4, 30};  // Wednesday
        view->setForecastTemperatureUnit(&forecast, kWeatherUnitCelsius);
        return view;
    }
};

}  // namespace

TEST_F(YBDayForecastViewTests, AccessibilitySizesUseShortWeekdayNames)
{
    const auto& categories = UXContentSizeCategories();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(categories[6]);  // XXXL
    EXPECT_EQ(row(false)->dayNameLabel()->text(), "Wednesday");
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(categories[7]);  // the first accessibility size
    EXPECT_EQ(row(false)->dayNameLabel()->text(), "Wed");
    auto today = row(true);
    // The table holds "Today", and the row shows it in capitals.
    EXPECT_EQ(today->dayDescriptionLabel()->text(), "TODAY");
    // The today row has no condition image, so code that handles both kinds of row must expect
    // null here.
    EXPECT_EQ(today->conditionImageView(), nullptr);
    EXPECT_EQ(WeatherConditionImageName(row(false)->conditionImageView()->image()), "condition-30");
    EXPECT_EQ(row(false)->highTempLabel()->text(), "22°");
    EXPECT_EQ(row(false)->lowTempLabel()->text(), "14°");
}

TEST_F(YBDayForecastViewTests, TheTodayRowStacksWhenItsLineDoesNotFitAndOtherRowsNever)
{
    auto today = row(true);
    // Title 3 "Wednesday" + 8 + bold Subheadline "TODAY" + 8 + "22°" + spacing 25, each text as its font measures it.
    auto width = [](const std::shared_ptr<UXLabel>& label) { return label->font()->widthOfText(label->text().value_or("")); };
    EXPECT_EQ(today->dayNameLabel()->text(), "Wednesday");
    EXPECT_EQ(today->dayDescriptionLabel()->text(), "TODAY");
    EXPECT_EQ(today->highTempLabel()->text(), "22°");
    const double fitting = width(today->dayNameLabel()) + 8 + width(today->dayDescriptionLabel()) + 8 +
                           width(today->highTempLabel()) + 25;
    EXPECT_DOUBLE_EQ(UXCompressedFittingWidth(*today), fitting);
    double line = today->dayNameLabel()->font()->lineHeight();
    today->sizeToFitWidth(std::ceil(fitting));
    // The sum need not be a whole number, so it is rounded up: at that width the line fits, and
    // one point less is too narrow.
    EXPECT_FALSE(today->_isStackedLayout());
    EXPECT_DOUBLE_EQ(today->rowHeight(), line);
    today->sizeToFitWidth(std::ceil(fitting) - 1);
    EXPECT_TRUE(today->_isStackedLayout());
    EXPECT_TRUE(today->useStackedConstraints());
    // Stacked, the row is two lines high: the day name's line and the high temperature's line
    // below it.
    EXPECT_DOUBLE_EQ(today->rowHeight(), line + today->highTempLabel()->font()->lineHeight());
    EXPECT_DOUBLE_EQ(today->frame().height(), today->rowHeight());
    // Stacking is decided afresh for each width, so a wide row goes back to one line and has to
    // release the stacked constraints.
    today->sizeToFitWidth(400);
    EXPECT_FALSE(today->_isStackedLayout());
    for (const auto& c : today->stackedConstraints()) {
        // This constraint is listed with the stacked ones, but the one-line layout uses it too, so
        // it may stay active.
        if (c == today->highTempTrailingConstraint()) continue;
        EXPECT_FALSE(c->isActive()) << c->identifier();
    }

    auto other = row(false);
    other->sizeToFitWidth(40);
    EXPECT_FALSE(other->_isStackedLayout());
}

TEST_F(YBDayForecastViewTests, HighsLineUpOnTheWidestLowAndTheSpacingFollowsTheDevice)
{
    auto narrow = row(false, 5, 1), wide = row(false, 30, -12);
    double widest = std::max(narrow->lowTempWidth(), wide->lowTempWidth());
    EXPECT_DOUBLE_EQ(widest, wide->lowTempWidth());
    for (const auto& r : {narrow, wide}) {
        r->setHighTempPadding(widest);
        // The high ends 25 points before the space kept for the low. With the same `widest` in
        // both rows, the highs share one right edge even though the lows 1 and -12 differ in
        // width.
        EXPECT_DOUBLE_EQ(r->highTempTrailingConstraint()->constant(), -(25 + widest));
    }
    EXPECT_EQ(narrow->_minimumHighLowSpacing(), 25);
    UXScreenTesting::configureMainScreen({320, 568}, 2);
    auto small = row(false);
    EXPECT_EQ(small->_minimumHighLowSpacing(), 20);
    // No padding has been set on this row, so the constant is the smaller spacing alone.
    EXPECT_DOUBLE_EQ(small->highTempTrailingConstraint()->constant(), -20);
    EXPECT_EQ(small->dayNameLabel()->font()->fontDescriptor().textStyle, UXFontTextStyleBody);
}

TEST_F(YBDayForecastViewTests, AMissingForecastIsAProgrammingError)
{
    // Makes a failed assertion throw, so that the test can catch it and read its message.
    setAssertionsThrow(true);
    auto view = YBDayForecastView::initWithFrameToday({}, false);
    try {
        view->setForecastTemperatureUnit(nullptr, kWeatherUnitCelsius);
        FAIL() << "no assertion";
    } catch (const KQAssertionFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("Invalid parameter not satisfying: forecast"), std::string::npos);
    }
    // The description must work on a row that never received a forecast.
    EXPECT_NE(view->debugDescription().find(", today = NO, day = <UXLabel"), std::string::npos);
}
