/*
 * Reads a workout's route in two chained queries: the first finds a route sample, and its result
 * handler starts the second, which delivers that route's locations in batches. The batches pile up
 * in a shared list, and the handler gets the whole list once the query says it is done. The
 * shifter hands locations back unchanged on a background queue; the fetcher creates one but does
 * not pass its own results through it.
 */
#include "platform/stores/health/XJLocationFetcher.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJLocationShifter)
KQ_REGISTER_CLASS(XJLocationFetcher)

std::shared_ptr<XJLocationShifter> XJLocationShifter::init() {
    return std::shared_ptr<XJLocationShifter>(new XJLocationShifter());
}

void XJLocationShifter::shiftLocationsWithCompletion(std::vector<XJRouteLocation> locations,
                                                     std::function<void(std::vector<XJRouteLocation>)> completion) {
    if (!completion) return;
    KQQueue::global(KQQoS::Utility)->async(
        [locations = std::move(locations), completion = std::move(completion)]() mutable { completion(std::move(locations)); });
}

std::shared_ptr<XJLocationFetcher> XJLocationFetcher::initWithHealthStore(std::shared_ptr<XJHealthStore> store) {
    auto fetcher = std::shared_ptr<XJLocationFetcher>(new XJLocationFetcher());
    fetcher->store_ = std::move(store);
    fetcher->shifter_ = XJLocationShifter::init();
    return fetcher;
}

void XJLocationFetcher::fetchLocationsFromWorkoutWithSamplesHandler(const XJWorkoutRef& workout, SamplesHandler handler) {
    if (!handler) return;
    // This early answer comes on the caller's thread, before the method returns, and carries no
    // error.
    if (!workout || !store_) {
        handler({}, nullptr);
        return;
    }
    // The callbacks hold the store and the handler themselves, not the fetcher, so a read can go
    // on after the fetcher is released.
    auto store = store_;
    auto shared = std::make_shared<SamplesHandler>(std::move(handler));
    auto routes = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJSeriesType::workoutRouteType(), XJQuery::predicateForObjectsFromWorkout(*workout), 1,
        {KQSortDescriptor{"startDate", true}},
        [store, shared](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef error) {
            XJWorkoutRouteRef route;
            if (results && !results->empty()) route = std::dynamic_pointer_cast<const XJWorkoutRoute>(results->front());
            if (!route) {
                (*shared)({}, std::move(error));
                return;
            }
            auto collected = std::make_shared<std::vector<XJRouteLocation>>();
            auto read = XJWorkoutRouteQuery::initWithRouteDataHandler(
                route, [shared, collected](const std::shared_ptr<XJWorkoutRouteQuery>&, std::optional<std::vector<XJRouteLocation>> batch,
                                           bool done, KQErrorRef error) {
                    if (batch) collected->insert(collected->end(), batch->begin(), batch->end());
                    // The batch is added before this check, but an error discards the list: the
                    // handler gets the whole route or nothing. With batches of 100 and 40
                    // locations and done set on the second, it gets 140.
                    if (error) {
                        (*shared)({}, std::move(error));
                        return;
                    }
                    if (done) (*shared)(std::move(*collected), nullptr);
                });
            store->executeQuery(read);
        });
    store->executeQuery(routes);
}
