/*
 * Checks how a view size and a vertical size class select one of ten layout sets, which metrics
 * each set carries, and what makes two options equal. Creation picks the set and records its
 * number in uid; the metrics follow from it. Equality and the hash rest on that number alone,
 * which is why options made for different sizes can be equal.
 */
#include "weather/citypage/YBWeatherCityViewLayoutOptions.h"

#include "platform/kits/weather/WeatherServices.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class YBWeatherCityViewLayoutOptionsTests : public KQTestEnvironment {};

// Only the vertical size class is set; the other traits keep their defaults, as the choice of set
// is tested against this one.
UXTraitCollection vertical(UXUserInterfaceSizeClass sizeClass)
{
    UXTraitCollection traits;
    traits.verticalSizeClass = sizeClass;
    return traits;
}

constexpr auto kRegular = UXUserInterfaceSizeClass::Regular;
constexpr auto kCompact = UXUserInterfaceSizeClass::Compact;

}  // namespace

TEST_F(YBWeatherCityViewLayoutOptionsTests, TheSetFollowsTheSizeAndTheVerticalSizeClass)
{
    struct Case {
        double w, h;
        UXUserInterfaceSizeClass vertical;
        int64_t set;
    };
    // The sizes probe the edges of the ranges. In portrait a height of 480 gives set 0 and 481
    // gives set 1; 736 gives set 3 and 737 set 7. With a compact class the width decides in
    // landscape: 736 gives set 4, 812 and 896 set 9, 900 set 5 and 1100 set 6. The class counts
    // too, since 667 by 375 is set 4 when compact and set 5 when regular.
    const Case cases[] = {
        {500, 500, kRegular, 5},  // square is not portrait
        {320, 480, kRegular, 0},   {320, 481, kRegular, 1},  {320, 568, kRegular, 1},  {375, 667, kRegular, 2},
        {414, 736, kRegular, 3},   {375, 737, kRegular, 7},  {375, 812, kRegular, 7},  {414, 896, kRegular, 8},
        {768, 1024, kRegular, 5},  {1024, 768, kRegular, 6},  // a tablet both ways
        {667, 375, kCompact, 4},   {736, 414, kCompact, 4},  {812, 375, kCompact, 9},  {896, 414, kCompact, 9},
        {900, 414, kCompact, 5},   {1100, 414, kCompact, 6}, {667, 375, kRegular, 5},  {500, 500, kCompact, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " vertical " << int(c.vertical));
        auto options = YBWeatherCityViewLayoutOptions::initWithViewSize({c.w, c.h}, vertical(c.vertical));
        EXPECT_EQ(options->uid, c.set);
    }
}

TEST_F(YBWeatherCityViewLayoutOptionsTests, EverySetCarriesItsMetrics)
{
    using O = YBWeatherCityViewLayoutOptions;
    // One metric with its expected value in each set, indexed by uid. A row fills exactly one of
    // the two member pointers, length for a double field or integer for an int64_t field, and
    // leaves the other null.
    struct Row {
        const char* field;
        double O::* length;
        int64_t O::* integer;
        double values[10];
    };
    // Field by field across the ten sets; set 6's day-forecast width and divider padding are derived.
    const Row rows[] = {
        {"columnConfiguration", nullptr, &O::columnConfiguration, {0, 0, 0, 0, 1, 0, 1, 0, 0, 1}},
        {"basicInfoConfiguration", nullptr, &O::basicInfoConfiguration, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"detailInfoConfiguration", nullptr, &O::detailInfoConfiguration, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"pageScrollViewInset", &O::pageScrollViewInset, nullptr, {0, 0, 0, 0, 0, 0, 30, 0, 0, 0}},
        {"edgePadding", &O::edgePadding, nullptr, {20, 20, 20, 20, 32, 20, 20, 20, 20, 32}},
        {"pageFontSize", &O::pageFontSize, nullptr, {90, 90, 90, 100, 62, 138, 138, 100, 100, 62}},
        {"pageDegreeFontSize", &O::pageDegreeFontSize, nullptr, {33, 46, 45, 60, 25, 60, 60, 45, 45, 25}},
        {"conditionBaselineOffset", &O::conditionBaselineOffset, nullptr, {0, 0, 0, 0, 40, 0, 0, 0, 0, 40}},
        {"pageBaselineOffset", &O::pageBaselineOffset, nullptr, {31, 36, 36, 53, 34, 53, 53, 36, 36, 34}},
        {"pageCityNameFontSize", &O::pageCityNameFontSize, nullptr, {30, 30, 30, 42, 37, 42, 42, 30, 30, 37}},
        {"conditionBaseline", &O::conditionBaseline, nullptr, {70, 100, 129, 161, 40, 161, 121, 129, 129, 40}},
        {"temperatureFontSize", &O::temperatureFontSize, nullptr, {80, 100, 100, 100, 60, 138, 138, 100, 100, 60}},
        {"pageScrollViewOriginY", &O::pageScrollViewOriginY, nullptr, {100, 100, 125, 151, 90, 151, 131, 125, 125, 90}},
        {"headerMaximumScrollOffset", &O::headerMaximumScrollOffset, nullptr, {0, 30, 4, 27, 0, 60, 60, 64, 64, 0}},
        {"pageTemperatureFadeMultiplier", &O::pageTemperatureFadeMultiplier, nullptr,
         {3, 2.2, 2.2, 2.2, 0, 2.2, 0, 2.2, 2.2, 0}},
        {"pageDayInfoFadeMultiplier", &O::pageDayInfoFadeMultiplier, nullptr, {4, 2.2, 3, 3, 10, 10, 0, 3, 3, 10}},
        {"dayForecastLandscapeWidth", &O::dayForecastLandscapeWidth, nullptr, {0, 0, 0, 0, 316, 0, 452, 0, 0, 316}},
        {"verticalDividerLateralPadding", &O::verticalDividerLateralPadding, nullptr,
         {53, 53, 53, 53, 32, 53, 50, 53, 53, 32}},
        {"verticalDividerToHorizontalDividerPadding", &O::verticalDividerToHorizontalDividerPadding, nullptr,
         {0, 0, 0, 0, 12, 0, 12, 0, 0, 12}},
        {"topToFirstBaselinePadding", &O::topToFirstBaselinePadding, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"lastBaselineToBottomPadding", &O::lastBaselineToBottomPadding, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"interGroupPadding", &O::interGroupPadding, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"temperatureBaselineToFirstDayBaseline", &O::temperatureBaselineToFirstDayBaseline, nullptr,
         {40, 61, 52, 82, 43, 0, 0, 97, 110, 43}},
        {"pageCityNameBaselineY", &O::pageCityNameBaselineY, nullptr, {66, 91, 82, 109, 0, 0, 0, 141, 151, 0}},
        {"temperatureBaselineOffset", &O::temperatureBaselineOffset, nullptr, {90, 90, 90, 100, 0, 0, 0, 100, 100, 0}},
    };
    // One size per set.
    const std::pair<GRSize, UXUserInterfaceSizeClass> sizes[10] = {
        {{320, 480}, kRegular}, {{320, 568}, kRegular}, {{375, 667}, kRegular},  {{414, 736}, kRegular},
        {{667, 375}, kCompact}, {{768, 1024}, kRegular}, {{1024, 768}, kRegular}, {{375, 812}, kRegular},
        {{414, 896}, kRegular}, {{896, 414}, kCompact},
    };
    for (int set = 0; set < 10; ++set) {
        auto options = YBWeatherCityViewLayoutOptions::initWithViewSize(sizes[set].first, vertical(sizes[set].second));
        // A wrong set ends the test here, before its metrics are held against another set's
        // column. Sets 4 and 9 agree in every row of the table, so this number is what tells them
        // apart; sets 7 and 8 differ in just two rows.
        ASSERT_EQ(options->uid, set);
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "set " << set << " " << row.field);
            // The pointer that is not null says which type to read. The integers are small, so
            // turning them into doubles loses nothing.
            double value = row.length ? (*options).*row.length : double((*options).*row.integer);
            EXPECT_DOUBLE_EQ(value, row.values[set]);
        }
    }
}

TEST_F(YBWeatherCityViewLayoutOptionsTests, EqualityAndHashReadOnlyTheSet)
{
    auto a = YBWeatherCityViewLayoutOptions::initWithViewSize({375, 667}, vertical(kRegular));
    // A size of 360 by 600 falls into set 2 just as 375 by 667 does, so a and b are separate
    // objects of one set. Their hash is the set's number.
    auto b = YBWeatherCityViewLayoutOptions::initWithViewSize({360, 600}, vertical(kRegular));
    auto other = YBWeatherCityViewLayoutOptions::initWithViewSize({375, 812}, vertical(kRegular));
    EXPECT_TRUE(a->isEqual(*a));
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(a->hash(), 2u);
    b->edgePadding = 99;  // fields other than the set's identity do not count
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_FALSE(a->isEqual(*other));
    // An object of another class can be passed as well and compares as unequal.
    EXPECT_FALSE(a->isEqual(*City::init()));
}
