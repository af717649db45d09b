// The store query helpers of the health app: most recent samples, averages
// and the body-mass index from whatever units were stored.

#include <gtest/gtest.h>

#include "health/Models/Categories/XJHealthStore+QVExtensions.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QVStoreQueryHelpersTest : public KQTestEnvironment {
protected:
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();

    static XJObjectRef quantity(const char* type, const char* unit, double value, double hoursAgo) {
        KQDate when = KQDate::now().dateByAddingTimeInterval(-hoursAgo * 3600);
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(type),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value), when, when);
    }
};

TEST_F(QVStoreQueryHelpersTest, TheBodyMassIndexComesFromTheLatestHeightAndWeightOnTheMainThread) {
    struct Case {
        const char* name;
        std::vector<XJObjectRef> samples;
        std::optional<double> bmi;
    };
    const Case cases[] = {
        {"no height", {quantity(XJQuantityTypeIdentifierBodyMass, "kg", 81, 1)}, std::nullopt},
        {"no weight", {quantity(XJQuantityTypeIdentifierHeight, "m", 1.8, 1)}, std::nullopt},
        {"metric", {quantity(XJQuantityTypeIdentifierHeight, "m", 1.8, 1), quantity(XJQuantityTypeIdentifierBodyMass, "kg", 81, 1)}, 25.0},
        {"feet and pounds",
         {quantity(XJQuantityTypeIdentifierHeight, "ft", 6, 1), quantity(XJQuantityTypeIdentifierBodyMass, "lb", 180, 1)},
         (180 * 0.45359237) / (1.8288 * 1.8288)},
        {"the latest of each",
         {quantity(XJQuantityTypeIdentifierHeight, "cm", 150, 48), quantity(XJQuantityTypeIdentifierHeight, "cm", 180, 2),
          quantity(XJQuantityTypeIdentifierBodyMass, "g", 81000, 3), quantity(XJQuantityTypeIdentifierBodyMass, "kg", 50, 30)},
         25.0},
        {"a zero height", {quantity(XJQuantityTypeIdentifierHeight, "m", 0, 1), quantity(XJQuantityTypeIdentifierBodyMass, "kg", 81, 1)},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XJHealthStoreTesting::addObjects(c.samples);
        int answers = 0;
        std::optional<double> bmi;
        calculateBMIWithCompletion(*store, [&](std::optional<double> value) {
            ++answers;
            bmi = value;
            EXPECT_EQ(KQQueue::current(), KQQueue::main());
        });
        runUntilIdle();
        EXPECT_EQ(answers, 1);
        ASSERT_EQ(bmi.has_value(), c.bmi.has_value());
        if (bmi) {
            EXPECT_NEAR(*bmi, *c.bmi, 1e-9);
        }
        store->deleteAllSamplesWithTypesSourceBundleIdentifierOptionsCompletion(
            {XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierHeight), XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierBodyMass)},
            std::nullopt, 0, nullptr);
        runUntilIdle();
    }
}

TEST_F(QVStoreQueryHelpersTest, TypedMostRecentSamplesAndAveragesPassTheQueryErrorOn) {
    auto heartRate = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    XJHealthStoreTesting::addObjects({quantity(XJQuantityTypeIdentifierHeartRate, "count/min", 60, 2),
                                      quantity(XJQuantityTypeIdentifierHeartRate, "count/min", 90, 1)});
    XJQuantitySampleRef latest;
    mostRecentQuantitySampleOfTypePredicateCompletion(*store, heartRate, std::nullopt, [&](XJQuantitySampleRef s, KQErrorRef) { latest = s; });
    std::optional<double> average;
    averageQuantityForTypeUnitPredicateCompletion(*store, heartRate, XJUnit::countPerMinuteUnit(), std::nullopt,
                                                  [&](std::optional<double> a, KQErrorRef) { average = a; });
    runUntilIdle();
    ASSERT_TRUE(latest);
    EXPECT_DOUBLE_EQ(latest->quantity()->doubleValueForUnit(*XJUnit::countPerMinuteUnit()), 90);
    ASSERT_TRUE(average);
    EXPECT_DOUBLE_EQ(*average, 75);

    auto failure = KQError::make("com.kq.test", 5);
    XJHealthStoreTesting::failNext(XJStoreCall::Query, failure);
    bool answered = false;
    averageQuantityForTypeUnitPredicateCompletion(*store, heartRate, XJUnit::countPerMinuteUnit(), std::nullopt,
                                                  [&](std::optional<double> a, KQErrorRef e) {
                                                      answered = true;
                                                      EXPECT_FALSE(a);
                                                      EXPECT_EQ(e, failure);
                                                  });
    average = 1;
    averageQuantityForTypeUnitPredicateCompletion(*store, heartRate, XJUnit::countPerMinuteUnit(),
                                                  XJQuery::predicateForObjectWithUUID(KQUUID::random()),
                                                  [&](std::optional<double> a, KQErrorRef) { average = a; });
    runUntilIdle();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(average) << "statistics without an average";
}

}  // namespace
