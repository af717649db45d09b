/*
 * Turns questions about stored health data into store queries and reshapes the answers for the
 * caller. The two typed most-recent helpers wrap the caller's completion and go through the
 * untyped one, which builds the query. The average uses a statistics query instead, and the
 * body-mass index starts two most-recent queries and joins their answers on the main queue.
 * Nothing here waits for an answer: results come back through the completions.
 */
#include "health/Models/Categories/XJHealthStore+QVExtensions.h"

#include <memory>

#include "platform/dispatch/KQQueue.h"

void mostRecentSampleOfTypePredicateCompletion(XJHealthStore& store, const XJObjectTypeRef& type,
                                               const KQOptionalPredicate& predicate, QVSampleCompletion completion) {
    store.executeQuery(XJHealthStore::queryForMostRecentSampleOfTypePredicateCompletion(type, predicate, std::move(completion)));
}

void mostRecentQuantitySampleOfTypePredicateCompletion(XJHealthStore& store, const XJQuantityTypeRef& type,
                                                       const KQOptionalPredicate& predicate,
                                                       std::function<void(XJQuantitySampleRef, KQErrorRef)> completion) {
    mostRecentSampleOfTypePredicateCompletion(store, type, predicate, [completion](XJSampleRef sample, KQErrorRef error) {
        // The cast gives null for a missing sample and for one of another class, so the caller
        // gets a null sample in both cases, with the query's error passed on unchanged.
        if (completion) completion(std::dynamic_pointer_cast<const XJQuantitySample>(sample), error);
    });
}

void mostRecentCategorySampleOfTypePredicateCompletion(XJHealthStore& store, const XJCategoryTypeRef& type,
                                                       const KQOptionalPredicate& predicate,
                                                       std::function<void(XJCategorySampleRef, KQErrorRef)> completion) {
    mostRecentSampleOfTypePredicateCompletion(store, type, predicate, [completion](XJSampleRef sample, KQErrorRef error) {
        if (completion) completion(std::dynamic_pointer_cast<const XJCategorySample>(sample), error);
    });
}

void averageQuantityForTypeUnitPredicateCompletion(XJHealthStore& store, const XJQuantityTypeRef& type, const XJUnitRef& unit,
                                                   const KQOptionalPredicate& predicate,
                                                   std::function<void(std::optional<double>, KQErrorRef)> completion) {
    auto query = XJStatisticsQuery::initWithQuantityTypeQuantitySamplePredicateOptionsCompletionHandler(
        type, predicate, XJStatisticsOptionDiscreteAverage,
        [unit, completion](const std::shared_ptr<XJStatisticsQuery>&, XJStatisticsRef statistics, KQErrorRef error) {
            if (!completion) return;
            // Missing statistics, a missing average and a null unit all end as nullopt; the unit
            // is dereferenced only after both tests have passed.
            auto average = statistics ? statistics->averageQuantity() : nullptr;
            completion(average && unit ? std::optional<double>(average->doubleValueForUnit(*unit)) : std::nullopt, error);
        });
    store.executeQuery(query);
}

void calculateBMIWithCompletion(XJHealthStore& store, std::function<void(std::optional<double>)> completion) {
    // Confined to the main queue, so they need no lock.
    struct Cells {
        // Counts answers, not successes: a query that found nothing still counts, otherwise the
        // join would never finish.
        int arrivals = 0;
        // 0 doubles as "no sample", which the test in join turns into an empty result.
        double heightInMeters = 0;
        double massInKilograms = 0;
    };
    auto cells = std::make_shared<Cells>();
    auto join = [cells, completion] {
        // Whichever query answers first stops here; the second finds both cells written.
        if (++cells->arrivals < 2) return;
        if (!completion) return;
        // The test on the height also keeps zero out of the divisor. With 81 kg and 1.8 m the
        // result is 81 / 3.24 = 25.
        if (cells->heightInMeters > 0 && cells->massInKilograms > 0)
            completion(cells->massInKilograms / (cells->heightInMeters * cells->heightInMeters));
        else
            completion(std::nullopt);
    };
    mostRecentQuantitySampleOfTypePredicateCompletion(
        store, XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeight), std::nullopt,
        [cells, join](XJQuantitySampleRef sample, KQErrorRef) {
            // The block holds its own reference to the cells, which outlive the function that made
            // them. The value is written before join counts the arrival, so the last arrival sees
            // both values.
            KQQueue::main()->async([cells, join, sample] {
                cells->heightInMeters = sample ? sample->quantity()->doubleValueForUnit(*XJUnit::meterUnit()) : 0;
                join();
            });
        });
    mostRecentQuantitySampleOfTypePredicateCompletion(
        store, XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBodyMass), std::nullopt,
        [cells, join](XJQuantitySampleRef sample, KQErrorRef) {
            KQQueue::main()->async([cells, join, sample] {
                cells->massInKilograms = sample ? sample->quantity()->doubleValueForUnit(*XJUnit::unitFromString("kg")) : 0;
                join();
            });
        });
}
