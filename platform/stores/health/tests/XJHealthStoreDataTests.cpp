// The health store's database: units, saves, queries, deletions, change
// records, sources, orders, authorization, defaults and badges.

#include <gtest/gtest.h>

#include "platform/core/KQException.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Drives a real store object through its asynchronous calls and checks what comes back. The tests
// share one rhythm: build samples with the helpers, hand the store a call whose handler writes
// into local variables by reference, drain the queues with runUntilIdle, then look at the locals.
// Nothing may be read before that drain, because handlers run inside it. SetUp makes a new store
// for each test, while XJHealthStoreTesting reaches behind it to seed objects, script failures and
// read journals.
class XJHealthStoreDataTest : public KQTestEnvironment {
protected:
    // The base environment comes first because XJHealthStore::init depends on it: the fixture-file
    // tests further down show init reading fixtures/health.json and comparing its dates with the
    // clock.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        store = XJHealthStore::init();
    }
    std::shared_ptr<XJHealthStore> store;
    // These members are built with the fixture object, before SetUp runs, so looking up a type
    // must work without a store.
    XJQuantityTypeRef heartRate = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
    XJQuantityTypeRef steps = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierStepCount);
    XJSourceRef app = XJSource::initWithNameBundleIdentifierIsApplication("Runner", "com.example.runner", true);

    // Turns hours after the run's starting clock into a date, so at(0.1) is 360 seconds after
    // kStartWallTime. Fractions are fine, as KQDate takes seconds.
    static KQDate at(double hours) { return KQDate(kStartWallTime + hours * 3600); }
    // Builds a heart rate sample without checking its dates: bpm(60, 2, 1), with its end before
    // its start, is made on purpose by the all-or-nothing test and refused only at the save. A
    // source is passed on only when the test cares who wrote the sample.
    XJQuantitySampleRef bpm(double value, double startHour, double endHour, XJSourceRef source = nullptr) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            heartRate, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), value), at(startHour), at(endHour),
            {nullptr, {}, std::move(source), std::nullopt});
    }
    // Takes dates instead of hours, since its callers reckon from a local midnight that at()
    // cannot express.
    XJQuantitySampleRef stepSample(double count, KQDate start, KQDate end) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            steps, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), count), start, end);
    }
    // Runs a sample query to its answer.
    std::vector<XJSampleRef> fetch(const XJObjectTypeRef& type, KQOptionalPredicate predicate, int64_t limit = 0,
                                   std::vector<KQSortDescriptor> sort = {{XJSampleSortIdentifierEndDate, false}}) {
        // A failed query and one that matches nothing both leave this empty, so a test that must
        // tell them apart has to run its own query and look at the error.
        std::vector<XJSampleRef> out;
        store->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, std::move(predicate), limit, std::move(sort),
            [&](const auto&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef) { out = results.value_or(out); }));
        // The handler holds `out` by reference, so the queues must be drained before the function
        // returns it.
        runUntilIdle();
        return out;
    }
    // Saves and insists on success. A fatal assertion leaves only the function it stands in, so
    // after a failed save the calling test still goes on and may report further failures that stem
    // from this one.
    void save(std::vector<XJObjectRef> objects) {
        bool saved = false;
        store->saveObjectsWithCompletion(std::move(objects), [&](bool ok, KQErrorRef) { saved = ok; });
        runUntilIdle();
        ASSERT_TRUE(saved);
    }
};

// Converts through pairs of unit strings, then checks that bad strings give no unit and that
// mixing dimensions throws.
TEST_F(XJHealthStoreDataTest, UnitsConvertByExactFactorsAndRefuseOtherDimensions) {
    struct Case {
        const char* from;
        double value;
        const char* to;
        double expected;
    };
    // The pairs cover plain factors, offsets, prefixes and compound units. For example 6 ft is 6 ×
    // 0.3048 = 1.8288 m, and 212 degF is (212 − 32) × 5/9 = 100 degC. For the compound one, 1
    // kcal/(kg*hr) is 4184 J over 1000 g × 3600 s, which equals 4.184/3600 J/(g*s).
    const Case cases[] = {
        {"ft", 6, "m", 1.8288},           {"lb", 1, "kg", 0.45359237},   {"st", 1, "lb", 14},
        {"degF", 212, "degC", 100},       {"degF", 32, "K", 273.15},     {"count/min", 90, "count/s", 1.5},
        {"kcal", 1, "kJ", 4.184},         {"Cal", 1, "kcal", 1},         {"mg/dL", 100, "g/L", 1},
        {"mmHg", 1, "Pa", 133.322387415}, {"hr", 1.5, "min", 90},        {"%", 50, "count/count", 0.5},
        {"mi", 1, "km", 1.609344},        {"kcal/(kg*hr)", 1, "J/(g*s)", 4.184 / 3600},
        {"m/s^2", 1, "cm*s^-2", 100},     {"mcg", 1000, "mg", 1},
    };
    for (const auto& c : cases) {
        auto from = XJUnit::unitFromString(c.from), to = XJUnit::unitFromString(c.to);
        // Fatal, because the next statement dereferences both units.
        ASSERT_TRUE(from && to) << c.from << " " << c.to;
        // The tolerance is relative above 1 and absolute below it: 133.322387415 Pa may be off by
        // about 1.3e-7, while 0.5 may be off by 1e-9.
        EXPECT_NEAR(XJQuantity::quantityWithUnitDoubleValue(from, c.value)->doubleValueForUnit(*to), c.expected,
                    1e-9 * std::max(1.0, std::abs(c.expected)))
            << c.value << " " << c.from << " in " << c.to;
    }
    // An unparsable string yields a null unit and does not throw. Among the cases are a prefix on
    // a unit that takes none (kmin), a missing or zero exponent, an unclosed bracket and an
    // operator with nothing after it.
    for (const char* bad : {"", "furlong", "kmin", "m^", "m^0", "(m", "m//s", "count/"}) EXPECT_FALSE(XJUnit::unitFromString(bad)) << bad;

    auto metres = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 1);
    // Converting, comparing and adding each have to check the dimension themselves, so each is
    // tried with a foreign one: length against mass, time and a count.
    EXPECT_THROW(metres->doubleValueForUnit(*XJUnit::poundUnit()), KQException);
    EXPECT_THROW(metres->compare(*XJQuantity::quantityWithUnitDoubleValue(XJUnit::secondUnit(), 1)), KQException);
    EXPECT_THROW(metres->_quantityByAddingQuantity(*XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), 1)), KQException);
    // Comparison must bring both sides to one unit first: 3 ft is 0.9144 m, so the metre is
    // greater, although the bare number 1 is less than 3.
    EXPECT_EQ(metres->compare(*XJQuantity::quantityWithUnitDoubleValue(XJUnit::footUnit(), 3)), 1);
    EXPECT_NEAR(metres->_quantityByAddingQuantity(*XJQuantity::quantityWithUnitDoubleValue(XJUnit::footUnit(), 1))
                    ->doubleValueForUnit(*XJUnit::meterUnit()),
                1.3048, 1e-12);
    // Units with an offset are the trap in addition. Turning 1 K into degC first gives −272.15,
    // and 20 plus that would be −252.15. Read as a difference, 1 K adds one degree and gives 21.
    auto twenty = XJQuantity::quantityWithUnitDoubleValue(XJUnit::degreeCelsiusUnit(), 20);
    EXPECT_NEAR(twenty->_quantityByAddingQuantity(*XJQuantity::quantityWithUnitDoubleValue(XJUnit::kelvinUnit(), 1))
                    ->doubleValueForUnit(*XJUnit::degreeCelsiusUnit()),
                21, 1e-9)
        << "a temperature plus a difference";
}

// Walks the whole type table and checks that code, identifier and type lead to one another.
TEST_F(XJHealthStoreDataTest, TheCodeTableNamesEachTypeOnce) {
    std::set<std::string> identifiers;
    for (const auto& type : XJObjectType::allTypes()) {
        // Inserting into a set reports false for a value already there, so a repeated identifier
        // fails here and is named in the message.
        EXPECT_TRUE(identifiers.insert(type->identifier()).second) << type->identifier();
        // The comparison is between pointers, so both lookups have to return the very instance
        // held in the table, not an equal copy.
        EXPECT_EQ(XJObjectType::dataTypeWithCode(type->code()), type);
        EXPECT_EQ(XJObjectType::typeForIdentifier(type->identifier()), type);
        // The cast is null for types that are not quantities, and those are passed over, because
        // the canonical unit belongs to quantity types.
        if (auto q = std::dynamic_pointer_cast<const XJQuantityType>(type)) {
            EXPECT_TRUE(q->canonicalUnit()) << type->identifier();
        }
    }
    // These pin particular codes to their types. The loop above only proves that the table agrees
    // with itself, and it would still pass if two types swapped codes.
    EXPECT_EQ(XJObjectType::dataTypeWithCode(5)->identifier(), XJQuantityTypeIdentifierHeartRate);
    EXPECT_EQ(XJObjectType::dataTypeWithCode(63)->kind(), XJObjectKind::Category);
    EXPECT_EQ(XJObjectType::dataTypeWithCode(100)->kind(), XJObjectKind::ActivitySummary);
    // An unknown code gives null, so callers have to test the result before using it.
    EXPECT_FALSE(XJObjectType::dataTypeWithCode(9999));
    EXPECT_EQ(steps->aggregationStyle(), XJQuantityAggregationStyle::Cumulative);
    EXPECT_EQ(_XJWorkoutDistanceTypeForActivityType(XJWorkoutActivityTypeSwimming)->identifier(),
              XJQuantityTypeIdentifierDistanceSwimming);
    EXPECT_EQ(_XJWorkoutActivityNameForActivityType(XJWorkoutActivityTypeOther), "Other");
}

// Saves a valid sample together with an invalid one, three times over, and expects nothing to be
// stored.
TEST_F(XJHealthStoreDataTest, ASaveIsAllOrNothingAndNamesTheBadObject) {
    // The same valid sample goes into every attempt. Were it kept even once, the object count
    // would stop being 0.
    auto good = bpm(60, 0, 0.1);
    auto sleep = XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSleepAnalysis);
    struct Case {
        const char* name;
        XJObjectRef bad;
    };
    // Each object can be constructed despite its flaw, which leaves the save as the place where
    // dates, unit and category value are checked.
    const Case cases[] = {
        {"end before start", bpm(60, 2, 1)},
        {"a unit foreign to the type",
         XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
             heartRate, XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 1), at(0), at(1))},
        {"a value the category lacks", XJCategorySample::categorySampleWithTypeValueStartDateEndDate(sleep, 9, at(0), at(1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept apart from the result, so that a completion that never runs is not mistaken for a
        // refusal.
        bool answered = false;
        KQErrorRef error;
        store->saveObjectsWithCompletion({good, c.bad}, [&](bool ok, KQErrorRef e) {
            answered = true;
            EXPECT_FALSE(ok);
            error = e;
        });
        runUntilIdle();
        ASSERT_TRUE(answered && error);
        // With several objects in one save, the UUID in the message is what tells the caller which
        // of them was refused.
        EXPECT_NE(error->localizedDescription().find(c.bad->UUID().UUIDString()), std::string::npos) << error->localizedDescription();
        EXPECT_EQ(XJHealthStoreTesting::objectCount(), 0u);
    }
}

// Checks filtering and order first, then pages through seven samples two at a time, the way a list
// that loads more on scrolling would.
TEST_F(XJHealthStoreDataTest, SampleQueriesHonourLimitSortAndPredicateAndPageThroughASharedEndDate) {
    // Five samples end at hour 3, so a page of two must continue inside them.
    std::vector<XJObjectRef> objects;
    // These have the values 60 to 64 and one common end date. With the 100 ending at hour 5 and
    // the 50 ending at hour 1, seven samples are stored.
    for (int i = 0; i < 5; ++i) objects.push_back(bpm(60 + i, 2, 3));
    objects.push_back(bpm(100, 4, 5));
    objects.push_back(bpm(50, 0, 1));
    save(objects);

    // At least 63 matches 63, 64 and 100, hence the three results below. The 100 ends at hour 5
    // and so comes first.
    auto fast = XJQuery::predicateForQuantitySamplesWithOperatorTypeQuantity(
        XJPredicateOperatorType::GreaterThanOrEqualTo, *XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), 63),
        *heartRate->canonicalUnit());
    auto fastOnes = fetch(heartRate, fast);
    ASSERT_EQ(fastOnes.size(), 3u);
    EXPECT_EQ(fastOnes.front()->endDate(), at(5)) << "newest end date first";

    // Collects what has been loaded, with its end date. The pages hold the 100 and one sample of
    // hour 3, then two of hour 3, then the last two of hour 3, then the 50, and the fifth query
    // comes back empty.
    std::map<KQUUID, KQDate> seen;
    std::vector<XJSampleRef> page = fetch(heartRate, std::nullopt, 2);
    size_t pages = 0;
    // The bound of ten ends the test if a continuation keeps returning the same page.
    while (!page.empty() && pages++ < 10) {
        for (const auto& s : page) EXPECT_TRUE(seen.emplace(s->UUID(), s->endDate()).second) << "no repeat";
        // Continue at the last end date, leaving out what was loaded with that end date.
        KQDate last = page.back()->endDate();
        std::vector<KQUUID> boundary;
        // The whole of `seen` is searched, not just the last page. After the second page three
        // samples of hour 3 are loaded, and leaving out only the latest two would bring the first
        // one back.
        for (const auto& [uuid, end] : seen)
            if (end == last) boundary.push_back(uuid);
        // The comparison has to include the last end date itself. A strict one would jump from
        // hour 3 to hour 1 and lose the samples of hour 3 not yet loaded.
        auto continuation = XJUIPredicateMatchingPredicates(
            KQPredicate::predicateWithFormat("%K <= %@", {XJPredicateKeyPathEndDate, last}),
            KQPredicate::notPredicateWithSubpredicate(XJQuery::predicateForObjectsWithUUIDs(boundary)));
        page = fetch(heartRate, continuation, 2);
    }
    EXPECT_EQ(seen.size(), objects.size()) << "no gap";
}

// Reads in pages by passing each answer's anchor to the next query, then deletes a sample that was
// already read and expects to hear of it through the same anchor.
TEST_F(XJHealthStoreDataTest, AnchoredQueriesAnswerInAnchorOrderThenReportDeletions) {
    auto a = bpm(60, 0, 1), b = bpm(61, 1, 2), c = bpm(62, 2, 3);
    save({a, b, c});
    std::vector<XJSampleRef> samples;
    std::vector<XJDeletedObject> deleted;
    std::optional<XJQueryAnchor> anchor;
    // The anchor comes in by value, so the handler can overwrite the outer `anchor` while the
    // query still holds the old one. Samples and deletions are replaced on every run, with empty
    // lists when the answer has none, so nothing is left over from the run before.
    auto run = [&](std::optional<XJQueryAnchor> from, int64_t limit) {
        store->executeQuery(XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(
            heartRate, std::nullopt, from, limit, [&](const auto&, auto s, auto d, auto next, KQErrorRef) {
                samples = s.value_or(std::vector<XJSampleRef>{});
                deleted = d.value_or(std::vector<XJDeletedObject>{});
                anchor = next;
            }));
        runUntilIdle();
    };
    // No anchor means starting from the beginning. A limit of 2 returns a and b in the order they
    // were saved, unlike the newest-first order that fetch asks for.
    run(std::nullopt, 2);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0]->UUID(), a->UUID());
    EXPECT_EQ(samples[1]->UUID(), b->UUID());
    run(anchor, 2);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0]->UUID(), c->UUID());

    bool deletedOk = false;
    store->deleteObjectOptionsWithCompletion(b, 0, [&](bool ok, KQErrorRef) { deletedOk = ok; });
    runUntilIdle();
    ASSERT_TRUE(deletedOk);
    // The anchor already lies past a, b and c, so there are no new samples, and the deletion of b
    // is all there is to report. A limit of 0 does not mean an empty answer.
    run(anchor, 0);
    EXPECT_TRUE(samples.empty());
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].UUID, b->UUID());
}

// Mixes generated series with stored samples and reads them all through an anchored query with a
// limit of 2000.
TEST_F(XJHealthStoreDataTest, ASyntheticSeriesIsReadInBatchesBetweenStoredSamples) {
    XJHealthStoreTesting::addSyntheticQuantitySeries(XJQuantityTypeIdentifierHeartRate, 2000, at(1), 1, 80, XJUnit::countPerMinuteUnit());
    save({bpm(50, 0, 1)});
    XJHealthStoreTesting::addSyntheticQuantitySeries(XJQuantityTypeIdentifierHeartRate, 2500, at(1), 1, 80, XJUnit::countPerMinuteUnit());
    save({bpm(90, 9, 10)});
    std::vector<size_t> batches;
    std::set<KQUUID> seen;
    std::optional<XJQueryAnchor> anchor;
    // Repeats until a batch is empty, because a short batch does not show that the end was
    // reached. The bound of ten stops a query that never runs dry.
    do {
        size_t before = batches.size();
        store->executeQuery(XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(
            heartRate, std::nullopt, anchor, 2000, [&](const auto&, auto samples, auto, auto next, KQErrorRef) {
                batches.push_back(samples->size());
                for (const auto& s : *samples) EXPECT_TRUE(seen.insert(s->UUID()).second);
                anchor = next;
            }));
        runUntilIdle();
        // Demands exactly one answer per query. It also guards the loop condition, which calls
        // back() and needs at least one batch.
        ASSERT_EQ(batches.size(), before + 1);
    } while (batches.back() > 0 && batches.size() < 10);
    // There are 2000 + 1 + 2500 + 1 = 4502 samples. Taken in the order added, the first batch is
    // the first series, the second is the stored 50 plus 1999 of the next series, and the third is
    // the remaining 501 plus the stored 90, which makes 502.
    EXPECT_EQ(batches, (std::vector<size_t>{2000, 2000, 502, 0}));
    // Only the two saved samples count as objects, as the series are not stored sample by sample.
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 2u);
}

// Puts three kinds of listener on the store and counts their calls: a running query, a type
// observer and a notification for the source list. One change has to mean one call to each.
TEST_F(XJHealthStoreDataTest, ChangesReachRunningQueriesObserversAndTheSourceListOnceEach) {
    int updates = 0, observed = 0, sourceNotices = 0;
    std::vector<KQUUID> removedSeen;
    auto query = XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(heartRate, std::nullopt, std::nullopt, 0,
                                                                                      [](auto&&...) {});
    // The first answer goes to the empty results handler above, so this counter sees later changes
    // alone.
    query->setUpdateHandler([&](const auto&, auto, auto d, auto, KQErrorRef) {
        ++updates;
        for (const auto& del : d.value_or(std::vector<XJDeletedObject>{})) removedSeen.push_back(del.UUID);
    });
    store->executeQuery(query);
    store->addObserverForTypeHandler(heartRate, [&](const auto&, const auto&, const auto&) { ++observed; });
    KQKelpra::registerDispatch(kXJSourceListDidChangeNotification, KQQueue::main(), [&](int) { ++sourceNotices; });
    // Lets the query's first answer and the registrations settle before anything changes, so the
    // counts below belong to the save and the deletion.
    runUntilIdle();

    auto sample = bpm(70, 0, 1, app);
    save({sample});
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(sourceNotices, 1) << "a new source joins the list";

    bool done = false;
    // Deleting a source takes its samples along. The three listeners therefore hear a second time,
    // and the running query is told the UUID of the removed sample.
    store->deleteSourceWithBundleIdentifierCompletion(app->bundleIdentifier(), [&](bool ok, KQErrorRef) { done = ok; });
    runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(observed, 2);
    EXPECT_EQ(sourceNotices, 2);
    EXPECT_EQ(removedSeen, std::vector<KQUUID>{sample->UUID()});
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 0u);
}

// Covers three deletions in turn: one refused for want of a predicate, one that takes a workout's
// samples with it, and one whose predicate matches nothing.
TEST_F(XJHealthStoreDataTest, DeletionsByPredicateNeedOneAndAssociatedSamplesGoOnlyWhenAsked) {
    auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(XJWorkoutActivityTypeRunning, at(0), at(1));
    save({workout});
    auto during = bpm(120, 0.2, 0.3);
    bool added = false;
    // Adding to the workout also stores the sample, although it was never saved by itself. That
    // accounts for the count of 2 checked further down.
    store->addSamplesToWorkoutCompletion({during}, workout, [&](bool ok, KQErrorRef) { added = ok; });
    runUntilIdle();
    ASSERT_TRUE(added);

    // Starts empty, so that a completion that never ran differs from one that reported false.
    std::optional<bool> success;
    int64_t count = -1;
    store->deleteObjectsOfTypePredicateOptionsWithCompletion(heartRate, std::nullopt, 0, [&](bool ok, int64_t n, KQErrorRef e) {
        success = ok;
        count = n;
        EXPECT_TRUE(e);
    });
    runUntilIdle();
    EXPECT_EQ(success, false);
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 2u) << "nothing deleted without a predicate";

    store->deleteObjectOptionsWithCompletion(workout, XJHealthStore::XJDeleteOptionAssociatedSamples, [](bool, KQErrorRef) {});
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 0u) << "the workout took its samples";
    // The journal records requests, including the one that was refused: entry 0 is the deletion
    // without a predicate and entry 1 the workout's, with its options.
    auto journal = XJHealthStoreTesting::deletions();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].kind, "type");
    EXPECT_EQ(journal[1].options, XJHealthStore::XJDeleteOptionAssociatedSamples);

    auto kept = bpm(60, 3, 4);
    save({kept});
    // The kept sample spans hours 3 to 4 and the predicate asks for 5 to 6. Matching nothing is a
    // success with a count of 0, unlike the missing predicate above, which is an error.
    store->deleteObjectsOfTypePredicateOptionsWithCompletion(
        heartRate, XJQuery::predicateForSamplesWithStartDateEndDateOptions(at(5), at(6), 0), 0,
        [&](bool ok, int64_t n, KQErrorRef) {
            success = ok;
            count = n;
        });
    runUntilIdle();
    EXPECT_EQ(success, true);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 1u);
}

// Asks for average, minimum and maximum twice, once over data and once over an interval without
// any.
TEST_F(XJHealthStoreDataTest, StatisticsLeaveEmptyIntervalsWithoutMinimumOrMaximum) {
    // Both samples last an hour, so the average is (60 + 90) / 2 = 75 whether or not it is
    // weighted by time.
    save({bpm(60, 0, 1), bpm(90, 1, 2)});
    auto run = [&](KQOptionalPredicate predicate) {
        XJStatisticsRef out;
        store->executeQuery(XJStatisticsQuery::initWithQuantityTypeQuantitySamplePredicateOptionsCompletionHandler(
            heartRate, std::move(predicate), XJStatisticsOptionDiscreteAverage | XJStatisticsOptionDiscreteMin | XJStatisticsOptionDiscreteMax,
            [&](const auto&, XJStatisticsRef s, KQErrorRef) { out = s; }));
        runUntilIdle();
        return out;
    };
    auto all = run(std::nullopt);
    ASSERT_TRUE(all && all->averageQuantity());
    EXPECT_DOUBLE_EQ(all->averageQuantity()->doubleValueForUnit(*XJUnit::countPerMinuteUnit()), 75);
    EXPECT_DOUBLE_EQ(all->minimumQuantity()->doubleValueForUnit(*XJUnit::countPerMinuteUnit()), 60);
    EXPECT_DOUBLE_EQ(all->maximumQuantity()->doubleValueForUnit(*XJUnit::countPerMinuteUnit()), 90);
    // A statistic that was not among the options stays null, so callers have to test each quantity
    // before reading it.
    EXPECT_FALSE(all->sumQuantity()) << "not asked for";
    auto none = run(XJQuery::predicateForSamplesWithStartDateEndDateOptions(at(10), at(11), 0));
    // With no samples there is still a statistics object, and its quantities are null. A zero here
    // would pass for a real heart rate.
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->averageQuantity() || none->minimumQuantity() || none->maximumQuantity());
}

// Sums steps by calendar day over the shortened 29 March and then checks that a later save updates
// the right bucket.
TEST_F(XJHealthStoreDataTest, CollectionsBucketByLocalDaysAcrossADaylightSavingChange) {
    // Has to come before the dates are built, since they are local midnights in this zone.
    KQIntlTesting::setSystemTimeZoneName("Europe/Berlin");
    auto zone = KQTimeZone::systemTimeZone();
    // The clocks go forward on 2026-03-29; the 28th has 24 hours, the 29th 23.
    KQDate day28 = XJDateFromDateComponents({2026, 3, 28}, zone), day29 = XJDateFromDateComponents({2026, 3, 29}, zone),
           day30 = XJDateFromDateComponents({2026, 3, 30}, zone);
    // Each sample sits close to a midnight. The one 22.5 hours into the 29th is at 23:30 local
    // time, in the last hour of a 23-hour day. Buckets of a fixed 24 hours would stretch the 29th
    // to 01:00 on the 30th and count that day's first sample too, giving 11 instead of 10.
    save({stepSample(100, day28.dateByAddingTimeInterval(23.5 * 3600), day28.dateByAddingTimeInterval(23.6 * 3600)),
          stepSample(10, day29.dateByAddingTimeInterval(22.5 * 3600), day29.dateByAddingTimeInterval(22.6 * 3600)),
          stepSample(1, day30.dateByAddingTimeInterval(60), day30.dateByAddingTimeInterval(120))});
    int initial = 0, updates = 0;
    XJStatisticsCollectionRef collection;
    // The anchor date is ten days before the 28th and fixes where the day boundaries fall. The
    // empty days between produce no buckets, so the collection starts at the 28th.
    auto query = XJStatisticsCollectionQuery::initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
        steps, std::nullopt, XJStatisticsOptionCumulativeSum, day28.dateByAddingTimeInterval(-10 * 86400), {1, 0});
    // Both handlers replace `collection`, and separate counters show which of them did. The first
    // answer has to come once through this one, and later changes through the update handler.
    query->setInitialResultsHandler([&](const auto&, XJStatisticsCollectionRef c, KQErrorRef) {
        ++initial;
        collection = c;
    });
    query->setStatisticsUpdateHandler([&](const auto&, auto, XJStatisticsCollectionRef c, KQErrorRef) {
        ++updates;
        collection = c;
    });
    store->executeQuery(query);
    runUntilIdle();
    ASSERT_TRUE(collection);
    ASSERT_EQ(collection->statistics().size(), 3u) << "only days with data";
    const KQDate starts[] = {day28, day29, day30};
    const double sums[] = {100, 10, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(collection->statistics()[i]->startDate(), starts[i]) << i;
        EXPECT_DOUBLE_EQ(collection->statistics()[i]->sumQuantity()->doubleValueForUnit(*XJUnit::countUnit()), sums[i]);
    }
    EXPECT_EQ(collection->statistics()[1]->endDate().timeIntervalSinceDate(day29), 23 * 3600.0);
    save({stepSample(5, day30.dateByAddingTimeInterval(3600), day30.dateByAddingTimeInterval(3700))});
    EXPECT_EQ(initial, 1);
    EXPECT_EQ(updates, 1);
    // The bucket is found by a moment inside it, five seconds after midnight, and not by its exact
    // start. It now holds 1 + 5 = 6 steps.
    EXPECT_DOUBLE_EQ(collection->statisticsForDate(day30.dateByAddingTimeInterval(5))->sumQuantity()->doubleValueForUnit(*XJUnit::countUnit()), 6);
}

// Asks for the counts of two types when only one has samples, and notes which queue the answer
// arrives on.
TEST_F(XJHealthStoreDataTest, CountsReportEveryAskedTypeAndAnswersComeOnAStoreQueue) {
    save({bpm(60, 0, 1), bpm(61, 1, 2)});
    std::optional<std::map<std::string, int64_t>> counts;
    // Starts true, so the check at the end fails if the handler never ran.
    bool onMain = true;
    store->executeQuery(XJSampleCountQuery::initWithSampleTypesPredicateCompletion({heartRate, steps}, std::nullopt,
                                                                                 [&](const auto&, auto c, KQErrorRef) {
                                                                                     onMain = KQQueue::current() == KQQueue::main();
                                                                                     counts = c;
                                                                                 }));
    runUntilIdle();
    ASSERT_TRUE(counts);
    EXPECT_EQ((*counts)[XJQuantityTypeIdentifierHeartRate], 2);
    // Checked before the lookup below, because operator[] on a map inserts a 0 for a missing key
    // and would make an unreported type look like a reported zero.
    ASSERT_TRUE(counts->count(XJQuantityTypeIdentifierStepCount));
    EXPECT_EQ((*counts)[XJQuantityTypeIdentifierStepCount], 0);
    EXPECT_FALSE(onMain);
}

// Stops a query while its answer is held back, then makes another query fail, and finally checks
// what the log discloses of the predicate.
TEST_F(XJHealthStoreDataTest, AStoppedQueryNeverAnswersAndScriptedFailuresAnswerOnce) {
    // Holding the call gives stopQuery a definite moment between the execution and the answer.
    // Answered at once, the query could be finished before it was stopped.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    int answers = 0;
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        heartRate, std::nullopt, 0, {}, [&](auto&&...) { ++answers; });
    store->executeQuery(query);
    store->stopQuery(query);
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Query);
    // Drains after the release, so that an answer let through in spite of the stop would be
    // counted.
    runUntilIdle();
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(query->isStopped());
    EXPECT_EQ(XJHealthStoreTesting::queriesStopped(), std::vector<std::string>{"XJSampleQuery"});

    // Holding stays in force until changed, so it is lifted here or the next query would wait for
    // a release.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    XJHealthStoreTesting::failNext(XJStoreCall::Query, XJHealthStoreTesting::databaseInaccessibleError());
    KQErrorRef error;
    // Starts as an engaged, empty list. The later check then proves that the failure delivered no
    // list at all, which an empty default could not show.
    std::optional<std::vector<XJSampleRef>> results{std::vector<XJSampleRef>{}};
    store->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        heartRate, XJQuery::predicateForObjectWithUUID(KQUUID::random()), 0, {}, [&](const auto&, auto r, KQErrorRef e) {
            ++answers;
            results = r;
            error = e;
        }));
    runUntilIdle();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(results);
    EXPECT_TRUE(xj_isDatabaseAccessibilityError(error));
    EXPECT_TRUE(xj_isDatabaseAccessibilityError(XJHealthStoreTesting::protectedDataError()));
    bool logged = false;
    // A log line has a full text and a public one. The predicate may appear in the first and must
    // be absent from the second, as it can tell something about a person's health data.
    for (const auto& line : log().lines())
        if (line.fullText.find("UUID ==") != std::string::npos) {
            logged = true;
            EXPECT_EQ(line.publicText.find("UUID =="), std::string::npos) << "the predicate stays private";
        }
    // Without this the loop would pass just as well if the predicate had not been logged at all.
    EXPECT_TRUE(logged);
}

// Changes the source order as the initial caller, then switches the caller and expects both kinds
// of write to be refused.
TEST_F(XJHealthStoreDataTest, OrdersAndStatusesPassTheWriteCheckPoint) {
    XJHealthStoreTesting::setAuthorizationRecord(app, XJQuantityTypeIdentifierHeartRate, XJAuthorizationStatusReadingAllowed, true, true);
    auto watch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.orvane.health.watch", false);
    XJHealthStoreTesting::addSource(watch);

    bool ok = false;
    // The write and the read are issued without draining in between, so the read sees the new
    // order only if the store handles calls in the order they were made.
    store->updateOrderedSourcesForObjectTypeCompletion({watch, app}, heartRate, [&](bool s, KQErrorRef) { ok = s; });
    std::optional<std::vector<XJSourceRef>> order;
    store->orderedSourcesForObjectTypeCompletion(heartRate, [&](auto sources, KQErrorRef) { order = sources; });
    runUntilIdle();
    EXPECT_TRUE(ok);
    ASSERT_TRUE(order && order->size() == 2);
    EXPECT_EQ((*order)[0], watch);

    std::optional<XJAuthorizationRecordsBySource> records;
    store->allAuthorizationRecordsForTypeCompletion(heartRate, [&](auto r, KQErrorRef) { records = r; });
    runUntilIdle();
    // Two sources are known but only the app was given a record, so one entry comes back. It
    // allows reading and not sharing.
    ASSERT_TRUE(records && records->size() == 1);
    EXPECT_TRUE(XJAuthorizationStatusAllowsReading(records->front().second->status()));
    EXPECT_FALSE(XJAuthorizationStatusAllowsSharing(records->front().second->status()));

    // From here the store takes its calls as coming from another bundle, which may write neither
    // statuses nor orders.
    XJHealthStoreTesting::setCallerBundleIdentifier("com.example.other");
    KQErrorRef refused;
    store->setAuthorizationStatusesAuthorizationModesForBundleIdentifierOptionsCompletion(
        {{XJQuantityTypeIdentifierHeartRate, XJAuthorizationStatusSharingAndReadingAllowed}}, {}, app->bundleIdentifier(), 0,
        [&](bool, KQErrorRef e) { refused = e; });
    // `ok` is still true from the permitted update, so finding it false afterwards shows that this
    // completion ran and reported the refusal.
    store->updateOrderedSourcesForObjectTypeCompletion({app}, heartRate, [&](bool s, KQErrorRef) { ok = s; });
    runUntilIdle();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(XJHealthStoreTesting::statusWrites().empty());
    // The single entry is the first, permitted update: refused writes leave no trace here.
    EXPECT_EQ(XJHealthStoreTesting::orderWrites().size(), 1u);
}

// Reads an absent preference, overwrites a default, and sets a badge and reads it back.
TEST_F(XJHealthStoreDataTest, DefaultsPreferencesAndBadges) {
    // Value and error start out filled, so the checks below pass only if the handler really
    // delivered a nil value and no error.
    KQValue value = KQValue(int64_t(1));
    KQErrorRef error = KQError::make("x", 1);
    store->fetchDaemonPreferenceForKeyCompletion(kXJSettingsUserDefaultClinicalDataCollectionOptInKey, [&](KQValue v, KQErrorRef e) {
        value = v;
        error = e;
    });
    runUntilIdle();
    EXPECT_TRUE(value.isNil());
    EXPECT_FALSE(error) << "an absent preference is no error";

    // A null completion is accepted. The two writes and the read are queued together, so reading
    // "b" shows that none of them overtook another.
    store->setDefaultValueForKeyCompletion(KQValue("a"), "Name", nullptr);
    store->setDefaultValueForKeyCompletion(KQValue("b"), "Name", nullptr);
    store->getDefaultValueForKeyWithHandler("Name", [&](KQValue v, KQErrorRef) { value = v; });
    runUntilIdle();
    EXPECT_EQ(value.stringValue(), "b") << "applied in call order";

    int notices = 0;
    KQKelpra::registerDispatch(kXJHealthAppBadgesDidUpdateNotification, KQQueue::main(), [&](int) { ++notices; });
    store->setBadgeForDomainCompletion(XJBadge::badgeWithCount(3), 3, nullptr);
    XJBadgeRef badge;
    // Queued right behind the write and answered with the new badge, which relies on the same call
    // order as the defaults above.
    store->badgeForDomainCompletion(3, [&](XJBadgeRef b, KQErrorRef) { badge = b; });
    runUntilIdle();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->stringValue(), "3");
    EXPECT_EQ(XJBadge::zeroBadge()->stringValue(), "");
    EXPECT_EQ(notices, 1);
}

// Compares summaries fetched with and without statistics, then watches a running query pick up new
// steps.
TEST_F(XJHealthStoreDataTest, ASummarysStepsPushesDistanceAndFlightsAreTheSumsOfItsDaysSamples) {
    // The run's day is 2026-01-01 (local); the next day's sample and a summary's own count stay out.
    auto quantity = [](const char* identifier, double value, const char* unit, KQDate when) {
        // Start and end are the same moment, so such a sample cannot straddle two days.
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(XJQuantityType::quantityTypeForIdentifier(identifier),
                                                                               XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value),
                                                                               when, when);
    };
    const KQDate day = XJDateFromDateComponents({2026, 1, 1});
    const KQDate next = XJDateFromDateComponents({2026, 1, 2});
    XJActivitySummary::Values first, second;
    first.dateComponents = {2026, 1, 1};
    second.dateComponents = {2026, 1, 2};
    // This summary brings its own count of 5 while its day also has a sample of 70 steps. The
    // sample must neither replace the count nor be added to it.
    second.stepCount = XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), 5);
    // Day one gets 1000 + 234 = 1234 steps; the second of those samples starts 80000 seconds in,
    // about 22:13, and still belongs to that day. The 70 steps begin exactly at the next midnight
    // and must not be counted in day one.
    XJHealthStoreTesting::addObjects({XJActivitySummary::activitySummaryWithValues(first), XJActivitySummary::activitySummaryWithValues(second),
                                      stepSample(1000, day.dateByAddingTimeInterval(3600), day.dateByAddingTimeInterval(4000)),
                                      stepSample(234, day.dateByAddingTimeInterval(80000), day.dateByAddingTimeInterval(80100)),
                                      stepSample(70, next, next.dateByAddingTimeInterval(60)),
                                      quantity(XJQuantityTypeIdentifierPushCount, 12, "count", day.dateByAddingTimeInterval(100)),
                                      quantity(XJQuantityTypeIdentifierDistanceWalkingRunning, 1.5, "km", day.dateByAddingTimeInterval(200)),
                                      quantity(XJQuantityTypeIdentifierFlightsClimbed, 3, "count", day.dateByAddingTimeInterval(300))});
    auto summaries = [&](bool statistics) {
        std::vector<XJActivitySummaryRef> out;
        auto query = XJActivitySummaryQuery::initWithPredicateResultsHandler(std::nullopt, [&](const auto&, auto found, KQErrorRef) {
            out = found.value_or(out);
        });
        // Has to be set before the query is executed, since the answer is worked out from then on.
        query->setShouldIncludeActivitySummaryStatistics(statistics);
        store->executeQuery(query);
        runUntilIdle();
        return out;
    };
    // Turns a null quantity into an empty optional, so a missing value fails the comparison and
    // does not crash the test.
    auto value = [](const XJQuantityRef& quantity, const char* unit) {
        return quantity ? std::optional<double>(quantity->doubleValueForUnit(*XJUnit::unitFromString(unit))) : std::nullopt;
    };
    auto with = summaries(true);
    ASSERT_EQ(with.size(), 2u);
    EXPECT_EQ(value(with[0]->values().stepCount, "count"), 1234);
    EXPECT_EQ(value(with[0]->values().pushCount, "count"), 12);
    EXPECT_EQ(value(with[0]->values().distanceWalkingRunning, "m"), 1500);
    EXPECT_EQ(value(with[0]->values().flightsClimbed, "count"), 3);
    EXPECT_EQ(value(with[1]->values().stepCount, "count"), 5) << "a summary's own count stands";
    EXPECT_FALSE(with[1]->values().flightsClimbed) << "no samples, no value";
    auto without = summaries(false);
    ASSERT_EQ(without.size(), 2u);
    // The samples are in the store all the same; without the statistics the summary shows just
    // what it was made with.
    EXPECT_FALSE(without[0]->values().stepCount);

    // A running query hears of new steps of its day.
    std::vector<XJActivitySummaryRef> updated;
    // The statistics flag is left at its default here, and the update still carries summed steps,
    // so the default includes them.
    auto live = XJActivitySummaryQuery::initWithPredicateResultsHandler(std::nullopt, [](const auto&, auto, KQErrorRef) {});
    live->setUpdateHandler([&](const auto&, auto found, KQErrorRef) { updated = found.value_or(updated); });
    store->executeQuery(live);
    runUntilIdle();
    save({stepSample(6, day.dateByAddingTimeInterval(5000), day.dateByAddingTimeInterval(5060))});
    ASSERT_FALSE(updated.empty());
    // The 1234 steps from before plus the 6 just saved. The update brings the new total for the
    // day, not the difference.
    EXPECT_EQ(value(updated[0]->values().stepCount, "count"), 1240);
    // Ends the query while `updated`, which its handler holds by reference, is still alive.
    store->stopQuery(live);
}

// Makes no store in a SetUp of its own, because the fixture file is read by XJHealthStore::init
// and has to be written first.
class XJHealthStoreFixtureFileTest : public KQTestEnvironment {};

// Seeds from a file with two good and two bad entries. Entries are numbered from 0: number 1 gives
// a heart rate in kilograms, and number 3 names an unknown type. Unlike a save, seeding keeps the
// good entries when others are refused.
TEST_F(XJHealthStoreFixtureFileTest, AFixtureFileSeedsHeadlessRunsAndRefusesBadEntriesByNumber) {
    writeFile("fixtures/health.json", R"({"samples": [
        {"type": "XJQuantityTypeIdentifierHeartRate", "value": 72, "unit": "count/min", "start": 788918400},
        {"type": "XJQuantityTypeIdentifierHeartRate", "value": 72, "unit": "kg", "start": 788918400},
        {"type": "XJCategoryTypeIdentifierSleepAnalysis", "value": 1, "start": 788918400, "end": 788922000,
         "source": {"name": "Sleepy", "bundleIdentifier": "com.example.sleepy"}},
        {"type": "XJNoSuchType", "start": 788918400}
    ]})");
    auto seeded = XJHealthStore::init();
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 2u);
    EXPECT_TRUE(log().contains("Refusing entry 1 of fixtures/health.json"));
    EXPECT_TRUE(log().contains("Refusing entry 3 of fixtures/health.json"));
    // A second store in the same run must not seed again, which would double the objects.
    XJHealthStore::init();
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 2u) << "read once";
}

// Seeds workouts with routes as well as authorizations, and follows each through the store's
// ordinary queries.
TEST_F(XJHealthStoreFixtureFileTest, AFixtureWorkoutKeepsItsRouteAndAnAppsAnswersAreSeeded) {
    writeFile("fixtures/health.json", R"({"samples": [
        {"type": "XJWorkoutTypeIdentifier", "activityType": 52, "start": 788918400, "end": 788920200, "sourceVersion": "10.2",
         "route": [{"latitude": 52.52, "longitude": 13.40, "altitude": 34, "time": 0, "horizontalAccuracy": 5, "verticalAccuracy": 3},
                   {"latitude": 52.53, "longitude": 13.41, "time": 1800, "course": 45, "speed": 1.4}]},
        {"type": "XJWorkoutTypeIdentifier", "activityType": 52, "start": 788918400, "end": 788920200,
         "route": [{"latitude": 52.52, "longitude": 13.40, "time": 99999}]}],
      "authorizations": [
        {"source": {"name": "Trail Log", "bundleIdentifier": "com.example.trail"}, "type": "XJQuantityTypeIdentifierStepCount",
         "status": 2, "reading": true},
        {"source": {"name": "Nobody"}, "type": "XJQuantityTypeIdentifierStepCount", "status": 2},
        {"source": {"name": "Odd", "bundleIdentifier": "com.example.odd"}, "type": "XJQuantityTypeIdentifierStepCount", "status": 7}]})");
    auto store = XJHealthStore::init();
    // The workout lasts 788920200 − 788918400 = 1800 seconds, and route times count from its
    // start. The point at 99999 lies outside, and the whole workout is refused for it. A point at
    // exactly 1800 is still accepted.
    EXPECT_TRUE(log().contains("Refusing entry 1 of fixtures/health.json: a route point without a place or a time inside the workout"));
    // Authorizations are numbered separately from samples, again from 0. Number 1 has a source
    // without a bundle identifier, and number 2 has a status out of range.
    EXPECT_TRUE(log().contains("Refusing authorization 1 of fixtures/health.json: no source"));
    EXPECT_TRUE(log().contains("Refusing authorization 2 of fixtures/health.json: no status 0 to 2"));
    XJWorkoutRef workout;
    store->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJWorkoutType::workoutType(), std::nullopt, 0, {}, [&](const auto&, auto results, KQErrorRef) {
            // A fatal assertion inside a lambda leaves only the lambda. The check on `workout`
            // after the drain is what stops the test from using a null pointer.
            ASSERT_TRUE(results);
            ASSERT_EQ(results->size(), 1u);
            workout = std::dynamic_pointer_cast<const XJWorkout>(results->front());
        }));
    runUntilIdle();
    ASSERT_TRUE(workout);
    EXPECT_EQ(workout->sourceRevision().version, "10.2");
    std::vector<XJRouteLocation> points;
    // The route is a sample of its own, tied to the workout, and is found by asking for the
    // objects that belong to it.
    store->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJSeriesType::workoutRouteType(), XJQuery::predicateForObjectsFromWorkout(*workout), 0, {}, [&](const auto&, auto results, KQErrorRef) {
            for (const auto& sample : results.value_or(std::vector<XJSampleRef>{}))
                if (auto route = std::dynamic_pointer_cast<const XJWorkoutRoute>(sample)) points = route->locations();
        }));
    runUntilIdle();
    ASSERT_EQ(points.size(), 2u) << "the route belongs to its workout";
    EXPECT_EQ(points[0].horizontalAccuracy, 5);
    EXPECT_EQ(points[0].verticalAccuracy, 3);
    EXPECT_EQ(points[1].course, 45);
    // The start 788918400 plus the point's time of 1800 gives this timestamp.
    EXPECT_EQ(points[1].timestamp, KQDate(788920200));
    // The first point gives no course, and −1 marks that. A 0 would read as due north.
    EXPECT_EQ(points[0].course, -1) << "unknown unless given";

    std::optional<XJAuthorizationRecordsBySource> readers;
    store->allAuthorizationRecordsForTypeCompletion(XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierStepCount),
                                                    [&](auto records, KQErrorRef) { readers = records; });
    runUntilIdle();
    ASSERT_TRUE(readers);
    ASSERT_EQ(readers->size(), 1u) << "the refused entries are not seeded";
    EXPECT_EQ(readers->front().first->bundleIdentifier(), "com.example.trail");
    EXPECT_TRUE(XJAuthorizationStatusAllowsReading(readers->front().second->status())) << "allowed what it asked: reading";
    EXPECT_FALSE(XJAuthorizationStatusAllowsSharing(readers->front().second->status()));
}

// Seeds one entry per case and expects either a refusal that names the date or a single stored
// object.
TEST_F(XJHealthStoreFixtureFileTest, ADateMoreThanTwentyYearsFromTheClockIsRefusedAsTheWrongEpoch) {
    // The clock reads 2026-01-01 (788918400 seconds after 2001-01-01); 1767225600 is that day in seconds since 1970.
    struct Case {
        const char* what;
        const char* entry;
        const char* refusal;  // none: seeded
    };
    // Read as seconds since 2001, 1767225600 lands on 2057-01-01, 31 years after the clock.
    // −5000000 is about 58 days before 2001, so 2000-11-04. The last two cases lie nineteen years
    // to either side and show that the limit works in both directions without catching plausible
    // dates.
    const Case cases[] = {
        {"seconds since 1970 in the start", R"({"type": "XJQuantityTypeIdentifierHeartRate", "value": 60, "unit": "count/min", "start": 1767225600})",
         "a start date 2057-01-01 more than twenty years from the clock's 2026-01-01 (dates are seconds since 2001-01-01, not since 1970)"},
        {"seconds since 1970 in a workout's end", R"({"type": "XJWorkoutTypeIdentifier", "activityType": 37, "start": 788918400, "end": 1767227400})",
         "an end date"},
        {"far in the past", R"({"type": "XJQuantityTypeIdentifierHeartRate", "value": 60, "unit": "count/min", "start": -5000000})",
         "a start date 2000-11-04 more than twenty years"},
        {"a summary's day", R"({"day": {"year": 2057, "month": 1, "day": 1}, "activeEnergyBurned": 1})", "a day's date 2057-01-01"},
        {"nineteen years back", R"({"type": "XJQuantityTypeIdentifierHeartRate", "value": 60, "unit": "count/min", "start": 189388800})", nullptr},
        {"a summary nineteen years on", R"({"day": {"year": 2045, "month": 1, "day": 1}, "activeEnergyBurned": 1})", nullptr},
    };
    auto logged = [this] {
        std::string all;
        for (const auto& text : log().texts()) all += text + "\n";
        return all;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is read once per database, so without this reset the later cases would neither
        // be seeded nor start from a count of 0.
        XJHealthStoreTesting::resetDatabase();
        // Several cases are refused as entry 0, so a message left from an earlier case could
        // satisfy a later check.
        log().clear();
        // Only summaries have a "day" key, and they belong in a different array of the file. The
        // same flag picks the wording expected in the log.
        const bool summary = std::string(c.entry).find("\"day\"") != std::string::npos;
        writeFile("fixtures/health.json", std::string(summary ? R"({"activitySummaries": [)" : R"({"samples": [)") + c.entry + "]}");
        XJHealthStore::init();
        if (c.refusal) {
            EXPECT_EQ(XJHealthStoreTesting::objectCount(), 0u);
            EXPECT_TRUE(log().contains(std::string(summary ? "Refusing summary 0" : "Refusing entry 0") + " of fixtures/health.json: " + c.refusal))
                << logged();
        } else {
            EXPECT_EQ(XJHealthStoreTesting::objectCount(), 1u) << logged();
        }
    }
}

// Seeds two workouts, one with totals and one with a negative distance.
TEST_F(XJHealthStoreFixtureFileTest, AFixtureWorkoutKeepsItsTotals) {
    writeFile("fixtures/health.json", R"({"samples": [
        {"type": "XJWorkoutTypeIdentifier", "activityType": 37, "start": 788918400, "end": 788920200, "totalDistance": 4930.5,
         "totalEnergyBurned": 312},
        {"type": "XJWorkoutTypeIdentifier", "activityType": 37, "start": 788918400, "end": 788920200, "totalDistance": -1}]})");
    auto store = XJHealthStore::init();
    std::vector<XJWorkoutRef> workouts;
    store->executeQuery(XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJWorkoutType::workoutType(), std::nullopt, 0, {}, [&](const auto&, auto results, KQErrorRef) {
            for (const auto& sample : results.value_or(std::vector<XJSampleRef>{}))
                workouts.push_back(std::dynamic_pointer_cast<const XJWorkout>(sample));
        }));
    runUntilIdle();
    // The negative distance does not cost the workout its place: it is seeded without a total,
    // whereas a bad date or route point refuses the entry.
    ASSERT_EQ(workouts.size(), 2u);
    // Both workouts have the same dates and the query names no sort, so their order is not relied
    // on. The one that has a distance is looked up, and 1 − withTotals is the other.
    size_t withTotals = workouts[0]->totalDistance() ? 0 : 1;
    ASSERT_TRUE(workouts[withTotals]->totalDistance());
    // The file gives bare numbers, which are taken as metres for the distance and kilocalories for
    // the energy.
    EXPECT_DOUBLE_EQ(workouts[withTotals]->totalDistance()->doubleValueForUnit(*XJUnit::unitFromString("m")), 4930.5);
    ASSERT_TRUE(workouts[withTotals]->totalEnergyBurned());
    EXPECT_DOUBLE_EQ(workouts[withTotals]->totalEnergyBurned()->doubleValueForUnit(*XJUnit::unitFromString("kcal")), 312);
    EXPECT_FALSE(workouts[1 - withTotals]->totalDistance()) << "a negative distance is no distance";
    EXPECT_FALSE(workouts[1 - withTotals]->totalEnergyBurned());
}

// Places summaries by a count of days before the run's day and compares the resulting dates, which
// come back oldest first whatever their order in the file.
TEST_F(XJHealthStoreFixtureFileTest, ASummaryDaysAgoLiesThatManyDaysBeforeTheRunsDay) {
    struct Case {
        const char* what;
        const char* zone;
        double runsAt;
        const char* summaries;
        std::vector<XJDateComponents> days;
    };
    // In the second case the clock reads 00:30 on 9 March. Going back 86400 seconds would reach
    // 23:30 on the 7th, because the 8th had only 23 hours, so the day has to be found by the
    // calendar.
    const Case cases[] = {
        {"the run's day 2026-01-01: an explicit day wins, an out-of-range count keeps the run's day", "UTC", kStartWallTime,
         R"({"daysAgo": 0, "activeEnergyBurned": 1}, {"daysAgo": 3, "activeEnergyBurned": 2},
            {"daysAgo": 40000, "activeEnergyBurned": 3}, {"daysAgo": 2, "day": {"year": 2025, "month": 6, "day": 9}, "activeEnergyBurned": 4})",
         {{2025, 6, 9}, {2025, 12, 29}, {2026, 1, 1}, {2026, 1, 1}}},
        // 2026-03-09 00:30 local, the night after the clocks went forward: a day back is 23 hours back.
        {"half an hour into the day after a shorter one", "America/New_York", 794723400,
         R"({"daysAgo": 1, "activeEnergyBurned": 1}, {"daysAgo": 2, "activeEnergyBurned": 2})", {{2026, 3, 7}, {2026, 3, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset, the zone, the clock and the file all have to be in place before init, which
        // reads the file and works out the days from the local date.
        XJHealthStoreTesting::resetDatabase();
        KQIntlTesting::setSystemTimeZoneName(c.zone);
        KQDispatchTesting::setWallTime(c.runsAt);
        writeFile("fixtures/health.json", std::string(R"({"activitySummaries": [)") + c.summaries + "]}");
        auto store = XJHealthStore::init();
        std::vector<XJDateComponents> days;
        auto query = XJActivitySummaryQuery::initWithPredicateResultsHandler(std::nullopt, [&](const auto&, auto summaries, KQErrorRef) {
            for (const auto& summary : summaries.value_or(std::vector<XJActivitySummaryRef>{})) days.push_back(summary->dateComponents());
        });
        store->executeQuery(query);
        runUntilIdle();
        EXPECT_EQ(days, c.days);
    }
}

}  // namespace
