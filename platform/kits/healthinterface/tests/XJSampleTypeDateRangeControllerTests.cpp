// The date-range controller: none before its first computation, then the
// earliest start and latest end per sample type; later changes report only
// the types whose range moved.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJSampleTypeDateRangeController.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Keeps each reported map, so a test can check both how many reports came and which types each one
// held.
struct Observer : XJSampleTypeDateRangeControllerObserver {
    std::vector<std::map<std::string, XJValueRangeRef>> heard;
    bool onMain = true;
    void sampleTypeDateRangeControllerDidUpdateDateRanges(XJSampleTypeDateRangeController&,
                                                         const std::map<std::string, XJValueRangeRef>& changed) override {
        // Once one call arrives off the main queue the flag stays false, whatever later calls do.
        onMain = onMain && KQQueue::main()->isCurrent();
        heard.push_back(changed);
    }
};

class XJSampleTypeDateRangeControllerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
    XJQuantityTypeRef heart = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    XJQuantityTypeRef steps = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierStepCount);
    // Read once per fixture, so that the dates put into samples and those expected by at() are
    // counted from the same instant.
    KQDate day = KQDate::now();

    // Start and end are hours from day, negative for earlier. The quantity is fixed at 1 because
    // the ranges depend on dates alone.
    XJObjectRef sample(const XJQuantityTypeRef& type, const char* unit, double startHours, double endHours) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            type, XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), 1),
            day.dateByAddingTimeInterval(startHours * 3600), day.dateByAddingTimeInterval(endHours * 3600));
    }
    KQValue at(double hours) const { return KQValue(day.dateByAddingTimeInterval(hours * 3600)); }
};

TEST_F(XJSampleTypeDateRangeControllerTest, RangesAreKnownAfterTheFirstComputationAndOnlyChangedTypesAreReported) {
    // The expected range comes from two different samples: the second has the earliest start, -5,
    // and the third the latest end, 9.
    XJHealthStoreTesting::addObjects({sample(heart, "count/min", 1, 2), sample(heart, "count/min", -5, -4),
                                      sample(heart, "count/min", 3, 9)});
    auto controller = XJSampleTypeDateRangeController::initWithHealthStore(store);
    auto observer = std::make_shared<Observer>();
    // Added before the queues run, so the observer is in place when the first result is delivered.
    controller->addObserver(observer);
    // Before the first computation the whole map is absent, not empty. Asking for one type still
    // gives a range object, whose ends are nil, so callers need not check it for null.
    EXPECT_FALSE(controller->dateRangesBySampleType());
    EXPECT_TRUE(controller->dateRangeForSampleType(heart)->minValue().isNil());

    runUntilIdle();
    ASSERT_TRUE(controller->dateRangesBySampleType());
    auto range = controller->dateRangeForSampleType(heart);
    EXPECT_EQ(range->minValue(), at(-5));
    EXPECT_EQ(range->maxValue(), at(9));
    auto none = controller->dateRangeForSampleType(steps);
    EXPECT_TRUE(none->minValue().isNil() && none->maxValue().isNil()) << "nothing stored";
    ASSERT_EQ(observer->heard.size(), 1u);
    EXPECT_EQ(observer->heard[0].size(), 1u) << "only the type that has a range";
    EXPECT_TRUE(observer->onMain);

    // A sample inside the range moves nothing; one outside reports that type alone.
    store->saveObjectsWithCompletion({sample(heart, "count/min", 0, 1)}, nullptr);
    runUntilIdle();
    EXPECT_EQ(observer->heard.size(), 1u);
    // Steps had no range until now, so gaining one counts as a change. Heart rate is left out of
    // this report because its range did not move.
    store->saveObjectsWithCompletion({sample(steps, "count", 10, 12)}, nullptr);
    runUntilIdle();
    ASSERT_EQ(observer->heard.size(), 2u);
    ASSERT_EQ(observer->heard[1].size(), 1u);
    EXPECT_TRUE(observer->heard[1].contains(XJQuantityTypeIdentifierStepCount));
    EXPECT_EQ(controller->dateRangeForSampleType(steps)->maxValue(), at(12));
}

TEST_F(XJSampleTypeDateRangeControllerTest, RangesStayUnknownUntilTheFirstComputationEndsEvenWhenSamplesChange) {
    // Must be set before the controller is created, as creating it starts the first query. The
    // answer is set back right after, so later queries are answered at once and just the first one
    // stays held.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    auto controller = XJSampleTypeDateRangeController::initWithHealthStore(store);
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    // This change arrives while the first query is held. It must not make the ranges look known,
    // since they would then cover just part of the store.
    XJHealthStoreTesting::addObjects({sample(heart, "count/min", 1, 2)});
    runUntilIdle();
    EXPECT_FALSE(controller->dateRangesBySampleType()) << "the first computation is still held";
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Query);
    runUntilIdle();
    // The sample added during the wait is part of the result once the held query is released.
    EXPECT_EQ(controller->dateRangeForSampleType(heart)->maxValue(), at(2));
}

// Works on plain values, so it is a TEST without the environment fixture.
TEST(XJValueRangeTest, AUnionTakesTheOuterEndsAndAMissingEndTakesTheOther) {
    auto a = XJValueRange::valueRangeWithMinValueMaxValue(3, 5);
    // A default KQValue is nil and stands for an open end. In the union the lower end is the
    // smaller of 3 and 1, while the upper end has one known value, 5, and takes it.
    auto b = XJValueRange::valueRangeWithMinValueMaxValue(1, KQValue());
    auto u = a->unionRange(*b);
    EXPECT_EQ(u->minValue(), KQValue(1));
    EXPECT_EQ(u->maxValue(), KQValue(5));
    EXPECT_TRUE(a->isEqual(*XJValueRange::valueRangeWithMinValueMaxValue(3, 5)));
}

}  // namespace
