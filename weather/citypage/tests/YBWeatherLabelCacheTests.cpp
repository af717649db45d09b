/*
 * Exercises the cache of pre-drawn labels: weekdays kept in a store that outlives the shared
 * instance, and city names and precipitation texts whose images are handed out again as the same
 * object. Tests tell a fresh drawing from a stored one by its drawing record, and a cache hit by
 * pointer equality. Dropping the shared instance stands for a relaunch, after which the store is
 * reused only if its version still matches the environment. The rest covers rounding to the pixel
 * grid and the extra room that tall glyphs need.
 */
#include "weather/citypage/YBWeatherLabelCache.h"

#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

using Cache = YBWeatherLabelCache;

// Rendered images carry their drawing record; images read back from the store have pixels only.
bool rendered(const UXImageRef& image) { return image && !image->operations().empty(); }

constexpr const char* kThai = "\xE0\xB8\x81\xE0\xB8\xA3\xE0\xB8\xB8\xE0\xB8\x87";  // Krung

}  // namespace

class YBWeatherLabelCacheTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        // The build is part of what the store depends on, so it is pinned to keep relaunches from
        // discarding the store by accident.
        KQDeviceTesting::setAnswer("BuildVersion", KQValue(std::string("21A100")));
    }
    // As a new process: no shared instance yet.
    void relaunch() { Cache::_dropSharedInstanceForTesting(); }
};

TEST_F(YBWeatherLabelCacheTests, AWeekdayIsRenderedOnceThenServedFromTheStoreAlsoAfterARelaunch)
{
    auto first = Cache::imageForWeekday("Monday");
    ASSERT_TRUE(rendered(first));
    ASSERT_NE(first->bitmap(), nullptr);
    auto second = Cache::imageForWeekday("Monday");
    EXPECT_FALSE(rendered(second));
    ASSERT_NE(second->bitmap(), nullptr);
    EXPECT_EQ(second->bitmap()->pixels, first->bitmap()->pixels);
    // Read back, the image is its whole pixels at the screen's scale.
    EXPECT_EQ(second->size(), (GRSize{first->bitmap()->width / 2.0, first->bitmap()->height / 2.0}));

    KQLogCapture capture;
    relaunch();
    EXPECT_FALSE(rendered(Cache::imageForWeekday("Monday")));
    EXPECT_FALSE(capture.contains("Recreate Cache"));
    // Empty text has nothing to draw and gives null.
    EXPECT_EQ(Cache::imageForWeekday(""), nullptr);
}

TEST_F(YBWeatherLabelCacheTests, AChangedBuildLocaleLanguageTextSizeOrHeightRecreatesTheStore)
{
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"build", [] { KQDeviceTesting::setAnswer("BuildVersion", KQValue(std::string("21A200"))); }},
        {"locale", [] { KQIntlTesting::setCurrentLocaleIdentifier("de_DE"); }},
        {"language", [] { KQIntlTesting::setPreferredLanguages({"ja"}); }},
        {"text size", [] { UXApplication::sharedApplication()->_setPreferredContentSizeCategory("UXContentSizeCategoryXL"); }},
        {"height", [] { UXScreenTesting::configureMainScreen({375, 812}, 3); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        Cache::imageForWeekday("Tuesday");
        // Makes sure there is something to lose; otherwise the empty store checked below would
        // prove nothing.
        ASSERT_EQ(Cache::sharedUXLabelCache()->_store()->count(), 1u);
        // The instance is dropped before the change is applied, so the new one meets the
        // difference while it is being created, as after a real relaunch. The capture starts later
        // still, so it counts only that creation.
        relaunch();
        change.apply();
        KQLogCapture capture;
        auto cache = Cache::sharedUXLabelCache();
        EXPECT_EQ(capture.count("Recreate Cache"), 1u);
        EXPECT_EQ(cache->_store()->count(), 0u);
        EXPECT_EQ(cache->_store()->version(), Cache::currentStoreVersion());
        EXPECT_EQ(cache->_store()->options(), kYBWeatherLabelStoreOptions);
        EXPECT_TRUE(rendered(Cache::imageForWeekday("Tuesday")));
        // Changes pile up over the loop: the locale case already runs with the second build.
        // Starting again from a new instance leaves each case with one difference to detect.
        relaunch();
    }
}

TEST_F(YBWeatherLabelCacheTests, ATextSizeChangeWhileRunningEmptiesTheStore)
{
    Cache::imageForWeekday("Friday");
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory("UXContentSizeCategoryXL");
    // The running cache handles the change in queued work, so the store is looked at after that
    // has run.
    runUntilIdle();
    EXPECT_EQ(Cache::sharedUXLabelCache()->_store()->count(), 0u);
    EXPECT_TRUE(rendered(Cache::imageForWeekday("Friday")));
}

TEST_F(YBWeatherLabelCacheTests, OnlyStyleFourIsBold)
{
    Cache::imageForWeekday("Mon", 3);
    Cache::imageForWeekday("Mon", 4);
    auto store = Cache::sharedUXLabelCache()->_store();
    EXPECT_EQ(store->count(), 2u);
    // Bold and regular drawings of the same word have separate keys, so neither can be served for
    // the other.
    EXPECT_TRUE(store->copyImageForKey("weekday_Mon"));
    EXPECT_TRUE(store->copyImageForKey("bold_weekday_Mon"));
    auto bold = Cache::attributesForType(4);
    EXPECT_EQ(bold->font->weight(), UXFontWeight::Bold);
    EXPECT_EQ(Cache::_attributesForCreatingTemperatureImageWithLabelStyle(7)->font->weight(), UXFontWeight::Bold);
    EXPECT_EQ(Cache::_attributesForCreatingTemperatureImageWithLabelStyle(3)->font->features().size(), 1u);
    // Types run from 0 to 9; a number on either side gives no attributes.
    EXPECT_FALSE(Cache::attributesForType(10));
    EXPECT_FALSE(Cache::attributesForType(-1));
}

TEST_F(YBWeatherLabelCacheTests, CityNamesAreKeptPerRoundedWidthWithTheirBaselines)
{
    auto at200 = Cache::imageForCityCardNameWithMaxWidth("Reykjavik", 200.4);
    ASSERT_NE(at200, nullptr);
    // Widths are rounded before they are used as keys: 200.4 and 199.6 both become 200 and share
    // one image, while 200.5 becomes 201 and gets its own.
    EXPECT_EQ(Cache::imageForCityCardNameWithMaxWidth("Reykjavik", 199.6), at200);
    auto at201 = Cache::imageForCityCardNameWithMaxWidth("Reykjavik", 200.5);
    EXPECT_NE(at201, at200);
    // Title 1 at the default size is 28 points: the baseline one ascender (26.25) down, on the pixel grid.
    EXPECT_DOUBLE_EQ(Cache::baselineForCityCardNameWithWindowWidth("Reykjavik", 200), 26.5);
    // A baseline is known only for a name already drawn at that width; the lookup draws nothing
    // and answers 0.
    EXPECT_EQ(Cache::baselineForCityCardNameWithWindowWidth("Reykjavik", 150), 0);
    EXPECT_EQ(Cache::baselineForCityCardNameWithWindowWidth("Oslo", 200), 0);
    // A name wider than the width is drawn in the width.
    auto narrow = Cache::imageForCityCardNameWithMaxWidth("Reykjavik", 60);
    EXPECT_EQ(narrow->size().width, 60);
}

TEST_F(YBWeatherLabelCacheTests, AZeroSizeTextGivesNoImageAndOneLine)
{
    KQLogCapture capture;
    auto empty = UXAttributedString::initWithString("", *Cache::attributesForType(0));
    EXPECT_EQ(Cache::imageForPrecipitation(empty), nullptr);
    EXPECT_EQ(capture.count("Missing Precipitation Image for: "), 1u);
    auto chance = UXAttributedString::initWithString("40%", *Cache::attributesForType(7));
    auto image = Cache::imageForPrecipitation(chance);
    ASSERT_NE(image, nullptr);
    // A second string object with equal content finds the same image, so the content is the key
    // and not the object.
    EXPECT_EQ(Cache::imageForPrecipitation(UXAttributedString::initWithString("40%", *Cache::attributesForType(7))), image);
}

TEST_F(YBWeatherLabelCacheTests, OnlyTallGlyphsGetOutsetsAndABiggerCanvas)
{
    auto attributes = *Cache::attributesForType(0);
    // Ordinary letters fit their line, so the loop expects zero outsets for the whole range of
    // types.
    for (int64_t type = 0; type < 10; ++type) EXPECT_EQ(Cache::outsetsForStringWithLabelType("Sunday", type), UXEdgeInsets{});
    UXEdgeInsets outsets;
    double baseline = 0;
    auto plain = Cache::imageForStringAttributesSizeBaselineOffsetOutsets("Sunday", attributes, {80, 25}, &baseline, &outsets);
    EXPECT_EQ(plain->size(), (GRSize{80, 25}));
    EXPECT_EQ(outsets, UXEdgeInsets{});

    auto tall = Cache::imageForStringAttributesSizeBaselineOffsetOutsets(kThai, attributes, {80, 25}, &baseline, &outsets);
    // Title 3 at 20 points: 6.25 above, 3.75 below, 1.25 each side, on the pixel grid.
    EXPECT_EQ(outsets, (UXEdgeInsets{6.5, 1.5, 4, 1.5}));
    EXPECT_EQ(tall->size(), (GRSize{83, 35.5}));
    // Zero or negative sizes are raised to 1 × 1, so there is always a canvas to draw on.
    EXPECT_EQ(Cache::imageForStringAttributesSizeBaselineOffset(kThai, attributes, {0, -3}, nullptr)->size(),
              (GRSize{1, 1}));
}

TEST_F(YBWeatherLabelCacheTests, OutsetsArePerLabelTypeAndComputedAgainAfterAReset)
{
    EXPECT_EQ(Cache::outsetsForStringWithLabelType(kThai, 0), (UXEdgeInsets{6.5, 1.5, 4, 1.5}));
    // Entries are filled per type when first asked for, so type 6 is still zero after type 0 was
    // computed.
    EXPECT_EQ(Cache::_outsetsTableEntry(6), UXEdgeInsets{});
    EXPECT_EQ(Cache::outsetsForStringWithLabelType(kThai, 6), (UXEdgeInsets{9, 2, 5.5, 2}));  // Title 1, 28 points
    EXPECT_EQ(Cache::outsetsForStringWithLabelType(kThai, 12), UXEdgeInsets{});

    auto cache = Cache::sharedUXLabelCache();
    auto chance = UXAttributedString::initWithString("10%", *Cache::attributesForType(7));
    // Both images are held to the end, so a newly drawn one cannot reuse their addresses and
    // confuse the pointer comparisons.
    auto precipitation = Cache::imageForPrecipitation(chance);
    auto city = Cache::imageForCityCardNameWithMaxWidth("Bangkok", 200);
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory("UXContentSizeCategoryXL");
    cache->resetLocale();
    EXPECT_EQ(Cache::_outsetsTableEntry(0), UXEdgeInsets{});
    EXPECT_EQ(Cache::_outsetsTableEntry(6), UXEdgeInsets{});
    // Title 3 is 22 points at this size.
    EXPECT_EQ(Cache::outsetsForStringWithLabelType(kThai, 0), (UXEdgeInsets{7, 1.5, 4, 1.5}));
    // Only the temperature and precipitation caches are emptied.
    EXPECT_NE(Cache::imageForPrecipitation(chance), precipitation);
    EXPECT_EQ(Cache::imageForCityCardNameWithMaxWidth("Bangkok", 200), city);
}
