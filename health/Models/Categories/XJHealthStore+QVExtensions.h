#pragma once

// Query shortcuts of the health app on the health store: the most recent
// sample of a type, the average of a quantity type, and the body-mass index
// from the latest height and weight. No state; each call runs store queries.

#include <functional>
#include <optional>

#include "platform/stores/health/XJHealthStore.h"

using QVSampleCompletion = std::function<void(XJSampleRef sample, KQErrorRef error)>;

// The completions below run on the store's query queue.
void mostRecentSampleOfTypePredicateCompletion(XJHealthStore& store, const XJObjectTypeRef& type,
                                               const KQOptionalPredicate& predicate, QVSampleCompletion completion);
void mostRecentQuantitySampleOfTypePredicateCompletion(
    XJHealthStore& store, const XJQuantityTypeRef& type, const KQOptionalPredicate& predicate,
    std::function<void(XJQuantitySampleRef sample, KQErrorRef error)> completion);
void mostRecentCategorySampleOfTypePredicateCompletion(
    XJHealthStore& store, const XJCategoryTypeRef& type, const KQOptionalPredicate& predicate,
    std::function<void(XJCategorySampleRef sample, KQErrorRef error)> completion);
// The average in `unit`, none when the statistics hold none; the query's error in both cases.
void averageQuantityForTypeUnitPredicateCompletion(XJHealthStore& store, const XJQuantityTypeRef& type, const XJUnitRef& unit,
                                                   const KQOptionalPredicate& predicate,
                                                   std::function<void(std::optional<double> average, KQErrorRef error)> completion);
// mass / height² from the most recent height and body mass, whatever units
// they were stored in; none unless both are above 0. The completion runs on the main thread.
void calculateBMIWithCompletion(XJHealthStore& store, std::function<void(std::optional<double> bmi)> completion);
