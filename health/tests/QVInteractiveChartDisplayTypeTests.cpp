// A chart's own display type: its identifiers, its fixed answers and what
// it copies from a platform type.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QVInteractiveChartDisplayTypeTest : public KQTestEnvironment {
protected:
    // The data type code 63 is an arbitrary marker for the tests, which look for it again in the
    // type's dictionary representation.
    std::shared_ptr<QVInteractiveChartDisplayType> make(std::string name, std::string unit) {
        return QVInteractiveChartDisplayType::initWithGraphSeriesDisplayNameUnitNameValueFormatterDataTypeCode(
            XJGraphSeries::init(), std::move(name), std::move(unit), XJInteractiveChartDataFormatter::init(), 63);
    }
};

TEST_F(QVInteractiveChartDisplayTypeTest, IdentifiersCountUpFrom114WithoutDuplicates) {
    // The declarators are initialized from left to right, so the first type takes its identifier
    // before the second, and the check for the next number depends on that.
    auto first = make("Stand", "hr"), second = make("Move", "kcal");
    ASSERT_TRUE(first && second);
    // A lower bound and not an exact value, because the counter is shared and types made earlier
    // in the same process have already advanced it.
    EXPECT_GE(first->displayTypeIdentifier(), XJDisplayTypeIdentifierEnding);
    EXPECT_EQ(second->displayTypeIdentifier(), first->displayTypeIdentifier() + 1);

    std::vector<int64_t> a, b;
    // Each thread fills its own vector, so the counter is all they share. An increment that was
    // not atomic could hand both the same number, and the set would then hold fewer than 1000. The
    // vectors are read after both joins.
    std::thread one([&] { for (int i = 0; i < 500; ++i) a.push_back(QVInteractiveChartDisplayType::_internalDisplayTypeIdentifier()); });
    std::thread two([&] { for (int i = 0; i < 500; ++i) b.push_back(QVInteractiveChartDisplayType::_internalDisplayTypeIdentifier()); });
    one.join();
    two.join();
    std::set<int64_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), 1000u);
    EXPECT_GT(*all.begin(), second->displayTypeIdentifier());
}

TEST_F(QVInteractiveChartDisplayTypeTest, FixedNameUnitFormatterAndDescription) {
    auto type = make("Exercise Minutes", "min");
    EXPECT_EQ(type->displayName(), "Exercise Minutes");
    // Reads the name through the base type, as platform code does that knows nothing of the
    // chart's own class.
    EXPECT_EQ(static_cast<const XJDisplayType&>(*type).displayName(), "Exercise Minutes");
    EXPECT_EQ(type->categoryIdentifier(), 0);
    EXPECT_EQ(type->dictionaryRepresentation().get(XJDisplayTypeLookupKeyDataTypeCode).integerValue(), 63);
    auto units = XJUnitPreferenceController::initWithHealthStore(XJHealthStore::init());
    // The unit name is fixed, so neither the size of the value nor the unit preferences may alter
    // it.
    for (double value : {0.0, 1.0, 1e9}) EXPECT_EQ(type->unitNameForValueUnitPreferenceController(value, *units), "min");
    auto formatter = type->xj_interactiveChartsFormatterForTimeScope(XJTimeScopeYear);
    EXPECT_EQ(formatter, type->specifiedValueFormatter());
    EXPECT_EQ(type->xj_interactiveChartsFormatterForTimeScope(XJTimeScopeHour), formatter) << "one object for every scope";
    EXPECT_EQ(type->description(), "QVInteractiveChartInternalDisplayType(Exercise Minutes)");
}

TEST_F(QVInteractiveChartDisplayTypeTest, BaseTypeGivesNameRulesAndAnEmptyUnitName) {
    auto base = XJDisplayTypeController::sharedInstance()->displayTypeWithIdentifier(5);
    ASSERT_TRUE(base);
    auto type = QVInteractiveChartDisplayType::initWithGraphSeriesBaseDisplayTypeValueFormatterDataTypeCode(
        XJGraphSeries::init(), *base, XJInteractiveChartDataFormatter::init(), 5);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->displayName(), base->displayName());
    EXPECT_EQ(type->chartingRules(), base->chartingRules());
    EXPECT_EQ(type->specifiedUnitName(), "");
    EXPECT_EQ(type->unitNameForValueUnitPreferenceController(72, *XJUnitPreferenceController::initWithHealthStore(XJHealthStore::init())), "");
    // The name and charting rules are copied from the base type, but the identifier is newly
    // drawn, so the two can be told apart.
    EXPECT_NE(type->displayTypeIdentifier(), base->displayTypeIdentifier());
}

TEST_F(QVInteractiveChartDisplayTypeTest, ColourOverrideWinsOverTheCategoryColour) {
    auto type = make("Sleep", "hr");
    auto categories = XJDisplayCategoryController::sharedInstance();
    // The qualified call skips the override and asks the platform class directly, which gives the
    // category colour to compare with.
    auto categoryColour = type->XJDisplayType::colorWithDisplayCategoryController(*categories);
    auto seen = type->colorWithDisplayCategoryController(*categories);
    // Compared by description, with "nil" for null, so the check also works when there is no
    // colour or when equal colours are separate objects.
    EXPECT_EQ(seen ? seen->description() : "nil", categoryColour ? categoryColour->description() : "nil");
    auto teal = UXColor::colorWithRedGreenBlueAlpha(0, 0.5, 0.5, 1);
    type->setColor(teal);
    EXPECT_EQ(type->colorWithDisplayCategoryController(*categories), teal);
}

}  // namespace
