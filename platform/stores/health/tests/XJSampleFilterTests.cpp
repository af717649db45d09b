// Single inserts into the sorted sample array, and the filter form of a
// predicate (exactly what a query with it would match).

#include <gtest/gtest.h>

#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/stores/health/XJSortedSampleArray.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Fixture of heart rate samples whose start and end are the same moment, placed a number of
// seconds after kStartWallTime. The value doubles as a label, so a test can read the order of an
// array from the numbers alone.
class XJSampleFilterTest : public KQTestEnvironment {
protected:
    static XJSampleRef beat(double endOffset, double value = 60, XJObject::Common common = {}) {
        KQDate end(kStartWallTime + endOffset);
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), value), end, end, std::move(common));
    }
    // Returns the counts per minute in array order. The static cast has no check of its own, so
    // the array may hold nothing but quantity samples here.
    static std::vector<double> values(const XJSortedSampleArray& array) {
        std::vector<double> out;
        for (const auto& s : array.allSamples())
            out.push_back(std::static_pointer_cast<const XJQuantitySample>(s)->quantity()->doubleValueForUnit(*XJUnit::countPerMinuteUnit()));
        return out;
    }
};

TEST_F(XJSampleFilterTest, SingleInsertsKeepTheOrderAndOnePerUUID) {
    auto array = XJSortedSampleArray::init();
    array->setSortDescriptor({XJSampleSortIdentifierEndDate, false});
    // c and tie end at the same second but are separate samples with their own UUIDs, so both are
    // kept.
    auto a = beat(10, 1), b = beat(30, 2), c = beat(20, 3), tie = beat(20, 4);
    EXPECT_TRUE(array->insertSample(a));
    EXPECT_TRUE(array->insertSamples({b, c, tie}));
    // Latest end first: 30, 20, 20, 10 gives the labels 2, 3, 4, 1. The two samples at 20 stay in
    // the order they were inserted.
    EXPECT_EQ(values(*array), (std::vector<double>{2, 3, 4, 1}));
    EXPECT_FALSE(array->insertSample(c)) << "a UUID it holds";
    // Two held UUIDs and a null add nothing, so the answer is false and the count stays at 4.
    EXPECT_FALSE(array->insertSamples({a, b, nullptr}));
    EXPECT_EQ(array->count(), 4u);

    // These land in the middle, at the tail and at the head: the ends become 40, 30, 25, 20, 20,
    // 10, 5.
    EXPECT_TRUE(array->insertSamples({beat(25, 5), beat(5, 6), beat(40, 7)}));
    EXPECT_EQ(values(*array), (std::vector<double>{7, 2, 5, 3, 4, 1, 6}));

    // A new descriptor sorts the held samples again. The result is not the old order reversed: 3
    // still comes before 4, since a tie keeps its order in both directions.
    array->setSortDescriptor({XJSampleSortIdentifierEndDate, true});
    EXPECT_EQ(values(*array), (std::vector<double>{6, 1, 3, 4, 5, 2, 7}));
    EXPECT_TRUE(XJUIObjectIsLarger(b, a));
    // c and tie end together, so c does not count as larger; b, which ends 20 seconds after a,
    // does.
    EXPECT_FALSE(XJUIObjectIsLarger(c, tie));
}

TEST_F(XJSampleFilterTest, AFilterAcceptsExactlyWhatTheQueryMatches) {
    auto store = XJHealthStore::init();
    XJSourceRef mine = XJSource::initWithNameBundleIdentifierIsApplication("Mine", "com.example.mine", true);
    XJSourceRef other = XJSource::initWithNameBundleIdentifierIsApplication("Other", "com.example.other", true);
    auto fromMine = beat(10, 70, {.source = mine});
    auto fromOther = beat(20, 80, {.source = other});
    auto systolic = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBloodPressureSystolic),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::millimeterOfMercuryUnit(), 120), KQDate(kStartWallTime),
        KQDate(kStartWallTime));
    auto diastolic = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBloodPressureDiastolic),
        XJQuantity::quantityWithUnitDoubleValue(XJUnit::millimeterOfMercuryUnit(), 80), KQDate(kStartWallTime),
        KQDate(kStartWallTime));
    // Systolic and diastolic reach the store as members of this correlation; they are not added by
    // themselves.
    auto pressure = XJCorrelation::correlationWithTypeStartDateEndDateObjects(
        XJCorrelationType::correlationTypeForIdentifier(XJCorrelationTypeIdentifierBloodPressure), KQDate(kStartWallTime),
        KQDate(kStartWallTime), {systolic, diastolic});
    XJHealthStoreTesting::addObjects({fromMine, fromOther, pressure});

    // In turn these match fromMine, fromOther, fromOther and both. The second compares across
    // units: 75 per minute is 1.25 per second, which 80 per minute (1.33) exceeds and 70 (1.17)
    // does not.
    const KQOptionalPredicate predicates[] = {
        XJQuery::predicateForObjectsFromSource(*mine),
        XJQuery::predicateForQuantitySamplesWithOperatorTypeQuantity(
            XJPredicateOperatorType::GreaterThan, *XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 75),
            *XJUnit::unitFromString("count/s")),
        KQPredicate::notPredicateWithSubpredicate(XJQuery::predicateForObjectsWithUUIDs({fromMine->UUID()})),
        std::nullopt,
    };
    for (const auto& predicate : predicates) {
        auto filter = xj_filterRepresentationForDataTypes(predicate, {fromMine->sampleType()});
        for (const auto& sample : {fromMine, fromOther}) {
            // Stays empty until the handler runs, so the assertion below tells a query that never
            // answered from one that answered with no match.
            std::optional<bool> queried;
            // The added UUID predicate narrows the query to this one sample, so a single result
            // means that the predicate under test matched it.
            auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
                sample->sampleType(), XJUIPredicateMatchingPredicates(predicate, XJQuery::predicateForObjectsWithUUIDs({sample->UUID()})),
                0, {}, [&queried](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> found, KQErrorRef) {
                    queried = found && found->size() == 1;
                });
            store->executeQuery(query);
            // The handler writes to a local of this loop pass, so it has to run before the pass
            // ends.
            runUntilIdle();
            ASSERT_TRUE(queried);
            EXPECT_EQ(_XJFilter::filterAcceptsDataObject(filter, *sample), *queried) << (predicate ? predicate->predicateFormat() : "none");
        }
    }
    // What the database knows of a stored member.
    auto members = _XJFilter::filterWithPredicate(XJQuery::predicateForObjectsWithNoCorrelation());
    // The sample object is the same one that went into the correlation, and the filter still knows
    // it as a member and turns it down. fromMine was added alone and passes.
    EXPECT_FALSE(_XJFilter::filterAcceptsDataObject(members, *systolic));
    EXPECT_TRUE(_XJFilter::filterAcceptsDataObject(members, *fromMine));
    // No filter at all and a filter made from no predicate both accept a sample.
    EXPECT_TRUE(_XJFilter::filterAcceptsDataObject(nullptr, *fromOther));
    EXPECT_TRUE(_XJFilter::filterAcceptsDataObject(_XJFilter::filterWithPredicate(std::nullopt), *fromOther));
}

}  // namespace
