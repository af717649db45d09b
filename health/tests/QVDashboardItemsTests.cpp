// Dashboard value sources: the summary item's formatter by presentation
// options, the blood pressure pair, and the live chart item with its chart
// switches, forwarding and withdrawn calls.

#include <gtest/gtest.h>

#include "health/Models/Data/QVDashboardChartItem.h"
#include "health/Models/Data/QVDashboardSummaryItem.h"
#include "health/QVProfile.h"
#include "platform/core/KQException.h"
#include "platform/core/KQNumber.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObject.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Exercises two kinds of dashboard value source: one built from finished summaries, whose text can
// be read at once, and one that loads from the health store and tells its delegate when something
// arrives. Small helpers build quantities, summaries and display types, and the fixture gives each
// test its own store and profile object. The chart items receive the same store as the profile,
// and their results appear only after runUntilIdle has let the pending work finish. Counting
// delegate calls separates the item that announces its loads from those that stay silent.
struct Cell : QVDashboardCellPrimaryValueSourceDelegate {
    int updates = 0;
    void primaryValueSourceDidUpdate(QVDashboardCellPrimaryValueSource&) override { ++updates; }
};

XJQuantityRef quantity(const char* unit, double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value); }

// Summaries carry a numeric type code, so tests name the type by its identifier and look the code
// up here.
int64_t codeOf(const char* identifier) { return XJObjectType::typeForIdentifier(identifier)->code(); }

// The value may be null, as for the activity summary, which is recognised by its code.
XJSummaryRef summary(int64_t code, std::shared_ptr<const KQObject> value, KQDate date) {
    return _XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(code, std::move(value), date, nullptr);
}

// The options are a set of bits. The styles hold one chart style per time scope, so the position
// in the list is the scope, 0 to 4.
XJDisplayTypeRef typeWith(int64_t options, std::vector<int64_t> styles = {3, 3, 3, 3, 3}) {
    KQArray chart;
    // Copied one by one because the dictionary takes a KQArray and not a vector.
    for (int64_t style : styles) chart.add(style);
    return XJDisplayType::initFromDictionary(KQDictionary{{XJDisplayTypeLookupKeyIdentifier, 200},
                                                          {XJDisplayTypeLookupKeyDisplayName, "Pulse"},
                                                          {XJDisplayTypeLookupKeyCategory, 11},
                                                          {XJDisplayTypeLookupKeyObjectType, XJQuantityTypeIdentifierHeartRate},
                                                          {XJDisplayTypeLookupKeyKind, "quantity"},
                                                          {XJDisplayTypeLookupKeyUnits, KQArray{"count/min"}},
                                                          {XJDisplayTypeLookupKeyChartStyles, chart},
                                                          {XJDisplayTypeLookupKeyPresentationOptions, options}});
}

class QVDashboardItemsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        store = XJHealthStore::init();
        // The profile is built on the same store that tests save to and hand to chart items; a
        // second store object here would separate the two.
        profile = QVProfile::_initWithHealthStore(store);
    }
    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<QVProfile> profile;
    // Read once per fixture, so the dates put in and the dates expected are the same instant and
    // can be compared for equality.
    const KQDate when = KQDate::now();
};

TEST_F(QVDashboardItemsTest, TheSummaryFormatterFollowsTheFirstSetOptionBitWithBitTwoTestedFirst) {
    const int64_t heartRate = codeOf(XJQuantityTypeIdentifierHeartRate);
    const int64_t sleep = codeOf(XJCategoryTypeIdentifierSleepAnalysis);
    const int64_t pressure = codeOf(XJCorrelationTypeIdentifierBloodPressure);
    // The dated field says whether the chosen formatter carries a date, which the summary's own
    // date does not guarantee: the sleep and no-data formatters drop it.
    struct Case {
        int64_t options, code;
        std::string formatter;
        bool dated;
    } cases[] = {
        {2 | 1, sleep, "XJGenericQuantityDataProviderCurrentValue", true},
        {1, heartRate, "XJGenericQuantityDataProviderCurrentValue", true},
        {1, sleep, "XJGenericQuantityDataProviderCurrentValue", true},  // a category's day total of time is a quantity
        {1, pressure, "XJDataProviderNoDataCurrentValue", false},
        {4 | 16 | 8, heartRate, "XJGenericDataProviderCurrentValue", true},
        {16 | 8, heartRate, "XJGenericDataProviderCurrentValue", true},
        {8, heartRate, "XJSleepDataProviderCurrentValue", false},
        {0, heartRate, "XJLastUpdatedTimeDataProviderCurrentValue", true},
    };
    // The rows with several bits show the order. Both 4|16|8 and 16|8 are settled before bit 8,
    // which alone would choose the undated sleep formatter. Under bit 1 the summary's type matters
    // too: a correlation gets the no-data formatter although it was given a quantity. With no bit
    // set, the time of the last update is shown.
    for (const auto& c : cases) {
        auto formatter = QVDashboardSummaryItem::valueFormatterForSummaryDisplayTypeLastUpdated(
            *summary(c.code, quantity("count/min", 72), when), *typeWith(c.options), when);
        ASSERT_TRUE(formatter);
        // The formatter is held through an interface, so it is cast to KQObject to reach its class
        // name. A cast to a reference throws on failure, where a pointer would come back null.
        EXPECT_EQ(dynamic_cast<const KQObject&>(*formatter).className(), c.formatter) << c.options;
        EXPECT_EQ(formatter->date().has_value(), c.dated) << c.options;
    }
    // A category's plain value (a level, a result) is a number.
    auto level = QVDashboardSummaryItem::valueFormatterForSummaryDisplayTypeLastUpdated(
        *summary(sleep, KQNumber::numberWithLongLong(2), when), *typeWith(1), when);
    EXPECT_EQ(dynamic_cast<const KQObject&>(*level).className(), "XJGenericDataProviderCurrentValue");
    // Bit 2 comes before bit 1 even for that number, which bit 1 alone shows as a plain value.
    auto forced = QVDashboardSummaryItem::valueFormatterForSummaryDisplayTypeLastUpdated(
        *summary(sleep, KQNumber::numberWithLongLong(2), when), *typeWith(2 | 1), when);
    EXPECT_EQ(dynamic_cast<const KQObject&>(*forced).className(), "XJGenericQuantityDataProviderCurrentValue");
    // Seconds and counts are the value read in those units; seconds come first (a count of minutes reads 0).
    auto seconds = QVDashboardSummaryItem::valueFormatterForSummaryDisplayTypeLastUpdated(
        *summary(heartRate, quantity("min", 2), when), *typeWith(4 | 16 | 8), when);
    // Bits 4 and 16 choose the same class, so only the value tells them apart: two minutes are 120
    // seconds.
    EXPECT_EQ(std::dynamic_pointer_cast<const XJGenericDataProviderCurrentValue>(seconds)->value(), 120);
}

TEST_F(QVDashboardItemsTest, CurrentValueTextsReadLabelsDurationsAndNoDataAndOnlyDatedOnesHaveAContextLine) {
    auto sleep = profile->displayTypeController()->displayTypeWithIdentifier(58);
    const auto& units = *profile->unitController();
    const auto& cache = *profile->dateCache();
    // Value 1 has a label in the sleep type, while 7 has none and is shown as a number. 65 minutes
    // are 3900 seconds. A null sleep result reads as a duration of zero, but a null quantity reads
    // as no data.
    const struct {
        XJDataProviderValueRef value;
        XJDisplayTypeRef type;
        std::string text;
        bool context;
    } cases[] = {
        {XJGenericDataProviderCurrentValue::initWithValue(1, when), sleep, "Asleep", true},
        {XJGenericDataProviderCurrentValue::initWithValue(7, when), sleep, "7", true},
        {XJSleepDataProviderCurrentValue::dataProviderValueWithSleepQueryResult(quantity("min", 65)), sleep, XJDurationString(3900), false},
        {XJSleepDataProviderCurrentValue::dataProviderValueWithSleepQueryResult(nullptr), sleep, XJDurationString(0), false},
        {XJDataProviderNoDataCurrentValue::init(), sleep, XJNoDataString(), false},
        {XJLastUpdatedTimeDataProviderCurrentValue::initWithDate(when), sleep, XJLastUpdatedTextWithOptions(when, 0, cache), false},
        {XJGenericQuantityDataProviderCurrentValue::initWithQuantity(nullptr, when), sleep, XJNoDataString(), true},
    };
    for (const auto& c : cases) {
        // The fonts are null because only the characters are compared here.
        EXPECT_EQ(c.value->attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(c.type, units, nullptr, nullptr, cache)->string(),
                  c.text);
        // Having a context line depends on the kind of formatter and not on its content: the
        // generic quantity has one even when its quantity is null.
        EXPECT_EQ(c.value->respondsToContextualDescription(), c.context) << c.text;
    }
}

TEST_F(QVDashboardItemsTest, ASummaryItemShowsItsValueTypeCategoryAndContextAndNeverCallsItsDelegate) {
    auto item = QVDashboardSummaryItem::initWithSummaryProfile(summary(codeOf(XJQuantityTypeIdentifierStepCount),
                                                                       quantity("count", 1234), when),
                                                               profile);
    // The test keeps the cell alive to its end, so a count of zero means no calls were made and
    // not that the delegate had gone.
    auto cell = std::make_shared<Cell>();
    item->setPrimaryValueSourceDelegate(cell);
    ASSERT_TRUE(item->displayType());
    EXPECT_EQ(item->displayType()->displayName(), "Steps");
    EXPECT_EQ(item->displayCategory()->displayName(), "Activity");
    EXPECT_EQ(item->lastUpdated(), when);
    EXPECT_FALSE(item->containsActivitySummary());
    // A quantity's row presents its current value: the count itself, dated by the context line.
    const std::string date = XJLastUpdatedTextWithOptions(when, 0, *profile->dateCache());
    // The item chose this formatter itself, as none has been set yet; the text has a thousands
    // separator and no unit.
    EXPECT_EQ(item->mostRecentValueWithValueFontUnitFont(nullptr, nullptr)->string(), "1,234");
    EXPECT_EQ(item->primaryValueContextualText(), date);

    // Replaces the item's own formatter; the next request for the value uses the new one.
    item->setValueFormatter(XJGenericQuantityDataProviderCurrentValue::initWithQuantity(quantity("count", 1234), when));
    auto value = item->mostRecentValueWithValueFontUnitFont(UXFont::systemFontOfSize(30), UXFont::systemFontOfSize(15));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what follows the first digit is left open.
    EXPECT_EQ(value->string().rfind("1", 0), 0u) << value->string();
    EXPECT_EQ(value->attributesAtIndex(0).font->pointSize(), 30);
    EXPECT_EQ(item->primaryValueContextualText(), date);
    // Zero even after the formatter was replaced, so a cell has to read this item again by itself.
    EXPECT_EQ(cell->updates, 0);

    auto activity = QVDashboardSummaryItem::initWithSummaryProfile(summary(QVActivitySummaryTypeCode, nullptr, when), profile);
    EXPECT_TRUE(activity->containsActivitySummary());
}

TEST_F(QVDashboardItemsTest, BloodPressureHalvesGoOnlyToThePairInitialiserWhichDatesItByTheLaterSample) {
    // The systolic sample is ten minutes older, so the two dates differ and the later one can be
    // recognised.
    const auto systolic = summary(QVSystolicBloodPressureTypeCode, quantity("mmHg", 120), when.dateByAddingTimeInterval(-600));
    const auto diastolic = summary(QVDiastolicBloodPressureTypeCode, quantity("mmHg", 80), when);
    // Each half is tried alone. ADD_FAILURE records a missing exception without leaving the loop,
    // so the second half is still tried.
    for (const XJSummaryRef& half : std::vector<XJSummaryRef>{systolic, diastolic}) {
        try {
            QVDashboardSummaryItem::initWithSummaryProfile(half, profile);
            ADD_FAILURE() << "a blood pressure half was accepted alone";
        } catch (const KQException& failure) {
            EXPECT_NE(std::string(failure.what()).find("Invalid parameter not satisfying"), std::string::npos);
        }
    }
    // Swapped halves are refused as well: the initialiser checks which type stands in which place.
    EXPECT_THROW(QVDashboardSummaryItem::initWithSystolicSummaryDiastolicSummaryProfile(diastolic, systolic, profile), KQException);

    auto item = QVDashboardSummaryItem::initWithSystolicSummaryDiastolicSummaryProfile(systolic, diastolic, profile);
    // This is the diastolic date, the later of the two.
    EXPECT_EQ(item->lastUpdated(), when);
    EXPECT_EQ(item->summaries().size(), 2u);
    EXPECT_EQ(item->displayType()->displayTypeIdentifier(), 13);
    auto value = item->mostRecentValueWithValueFontUnitFont(UXFont::systemFontOfSize(30), UXFont::systemFontOfSize(15));
    EXPECT_EQ(value->string(), "120/80 mmHg");
    // The first character has the value font and the last, part of the unit, has the unit font.
    EXPECT_EQ(value->attributesAtIndex(0).font->pointSize(), 30);
    EXPECT_EQ(value->attributesAtIndex(value->length() - 1).font->pointSize(), 15);
    // The formatter has to carry the same date as the item, so the two cannot disagree about the
    // age of the reading.
    EXPECT_EQ(std::dynamic_pointer_cast<const XJBloodPressureDataProviderCurrentValue>(item->valueFormatter())->date(), when);
}

TEST_F(QVDashboardItemsTest, ChartStylesFiveToSevenAndNineHideMinimumAndMaximumAndEightShowsThem) {
    auto category = profile->displayCategoryController()->categoryWithID(11);
    auto item = QVDashboardChartItem::initWithDisplayTypeUseAlternateCurrentValueDisplayCategoryProfileHealthStore(
        typeWith(0, {5, 6, 7, 8, 9}), false, category, profile, store);
    // Lines up with the styles above by position: scope 3 has style 8 and is the one that shows
    // the minimum and maximum.
    const bool hidden[] = {true, true, true, false, true};
    for (int scope = 0; scope < 5; ++scope) EXPECT_EQ(item->shouldHideMinMaxOnBackgroundForTimeScope(scope), hidden[scope]) << scope;
    EXPECT_FALSE(item->shouldHideAverageLineForTimeScope(0));
    EXPECT_EQ(item->description(), "QVDashboardChartItem{" + item->displayType()->description() + " Heart}");
    // The state of a new item, before anything has activated it or given it a time scope.
    EXPECT_FALSE(item->isActive());
    EXPECT_EQ(item->timeScope(), 0);
    EXPECT_FALSE(item->secondaryValue());
}

TEST_F(QVDashboardItemsTest, AChartItemForwardsItsProvidersLoadsAndShowsTheNewestSample) {
    auto steps = profile->displayTypeController()->displayTypeWithIdentifier(15);
    auto item = QVDashboardChartItem::initWithDisplayTypeUseAlternateCurrentValueDisplayCategoryProfileHealthStore(
        steps, false, profile->displayCategoryController()->categoryWithID(2), profile, store);
    auto cell = std::make_shared<Cell>();
    item->setPrimaryValueSourceDelegate(cell);
    // Before the first load finishes the text is empty, which differs from the no-data text shown
    // once a load has found nothing.
    EXPECT_EQ(item->mostRecentValueWithValueFontUnitFont(nullptr, nullptr)->string(), "");
    EXPECT_FALSE(item->lastUpdated());
    runUntilIdle();
    // A load that finds no samples is announced too; otherwise the cell would keep its empty text.
    EXPECT_EQ(cell->updates, 1);
    EXPECT_EQ(item->mostRecentValueWithValueFontUnitFont(nullptr, nullptr)->string(), XJNoDataString());

    // The lookup returns the general object type. The unchecked cast holds because step count is a
    // quantity type.
    auto type = std::static_pointer_cast<const XJQuantityType>(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierStepCount));
    store->saveObjectsWithCompletion({XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(type, quantity("count", 500), when, when)},
                                     nullptr);
    // Lets the save finish before the chart is invalidated, so the reload can find the new sample.
    runUntilIdle();
    item->invalidateChart();
    runUntilIdle();
    // A lower bound, because the test leaves open how many updates the save and the invalidation
    // cause between them.
    EXPECT_GE(cell->updates, 2);
    EXPECT_EQ(item->mostRecentValueWithValueFontUnitFont(nullptr, nullptr)->string().rfind("500", 0), 0u);
    // The sample starts and ends at the same instant, so this does not show which end supplies the
    // date.
    EXPECT_EQ(item->lastUpdated(), when);
    EXPECT_TRUE(item->primaryValueContextualText());
}

TEST_F(QVDashboardItemsTest, AnActivityChartItemHasNoCurrentValueProviderAndNeverCallsItsDelegate) {
    auto activity = profile->displayTypeController()->displayTypeWithIdentifier(9);
    // Stops here if the type is not an activity summary, since everything below depends on it.
    ASSERT_TRUE(activity->isActivitySummary());
    auto item = QVDashboardChartItem::initWithDisplayTypeUseAlternateCurrentValueDisplayCategoryProfileHealthStore(
        activity, true, profile->displayCategoryController()->categoryWithID(2), profile, store);
    auto cell = std::make_shared<Cell>();
    item->setPrimaryValueSourceDelegate(cell);
    // There is no such provider even though the alternate current value was requested; the
    // activity summary provider takes its place.
    EXPECT_FALSE(item->currentValueDataProvider());
    ASSERT_TRUE(item->activitySummaryProvider());
    // Loading is already under way right after construction, and the question can be asked without
    // a renderer.
    EXPECT_TRUE(item->activitySummaryDataSourceIsLoadingForRenderer(nullptr));
    runUntilIdle();
    EXPECT_FALSE(item->activitySummaryDataSourceIsLoadingForRenderer(nullptr));
    EXPECT_EQ(item->mostRecentValueWithValueFontUnitFont(nullptr, nullptr)->string(), "");
    EXPECT_FALSE(item->primaryValueContextualText());
    // The load has finished by now, yet unlike the step count item this one does not announce it.
    EXPECT_EQ(cell->updates, 0);
}

TEST_F(QVDashboardItemsTest, WithdrawnAndUndesignatedCallsFailWithTheirLines) {
    try {
        QVDashboardChartItem::init();
        ADD_FAILURE();
    } catch (const KQException& failure) {
        // Looks for part of the message, so text around the sentence may change without breaking
        // the test.
        EXPECT_NE(std::string(failure.what()).find("Use designated initializer"), std::string::npos);
    }
    // Built through the designated initialiser, and outside the try block, so the exception caught
    // below can come only from the withdrawn accessor. A null category is accepted here.
    auto item = QVDashboardChartItem::initWithDisplayTypeUseAlternateCurrentValueDisplayCategoryProfileHealthStore(
        typeWith(0), false, nullptr, profile, store);
    try {
        (void)item->unitController();
        ADD_FAILURE();
    } catch (const KQException& failure) {
        EXPECT_NE(std::string(failure.what()).find("unitController method on QVDashboardChartItem is deprecated"), std::string::npos);
    }
}

}  // namespace
