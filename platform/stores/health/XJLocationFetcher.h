#pragma once

// The route of a workout, read for the screens that draw it: every location
// of the workout's first route, in order, in one answer; and the shifter
// that moves raw satellite coordinates onto the local map datum where a
// region's maps use one (everywhere else, and here, they stay as they are).

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObject.h"

class XJLocationShifter : public KQObject {
    KQ_CLASS(XJLocationShifter, KQObject)

public:
    static std::shared_ptr<XJLocationShifter> init();
    // The shifted locations, one per location and in order, on a background queue.
    void shiftLocationsWithCompletion(std::vector<XJRouteLocation> locations,
                                      std::function<void(std::vector<XJRouteLocation> shifted)> completion);

protected:
    XJLocationShifter() = default;
};

class XJLocationFetcher : public KQObject {
    KQ_CLASS(XJLocationFetcher, KQObject)

public:
    static std::shared_ptr<XJLocationFetcher> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    const std::shared_ptr<XJLocationShifter>& shifter() const { return shifter_; }

    // Once, on the store's queue: the locations (empty without a route) and
    // the error of a failed read.
    using SamplesHandler = std::function<void(std::vector<XJRouteLocation> locations, KQErrorRef error)>;
    void fetchLocationsFromWorkoutWithSamplesHandler(const XJWorkoutRef& workout, SamplesHandler handler);

protected:
    XJLocationFetcher() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    std::shared_ptr<XJLocationShifter> shifter_;
};
