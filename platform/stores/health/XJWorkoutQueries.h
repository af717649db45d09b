#pragma once

// What the workout screens read beyond plain sample queries: the readings
// packed in a series sample, the heart-rate recovery after a workout, and
// the user's basal metabolic rate (XJHealthStore::_calculateBMRForDate...).

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/stores/health/XJQuery.h"

class XJHealthStore;

// Reads the quantities a series sample packs, oldest first: the handler runs
// once per quantity with the date it was taken, `done` set on the last call
// (an error comes with a nil quantity).
class XJQuantitySeriesSampleQuery : public XJQuery {
    KQ_CLASS(XJQuantitySeriesSampleQuery, XJQuery)

public:
    using Handler = std::function<void(const std::shared_ptr<XJQuantitySeriesSampleQuery>& query, XJQuantityRef quantity,
                                       std::optional<KQDate> date, bool done, KQErrorRef error)>;
    static std::shared_ptr<XJQuantitySeriesSampleQuery> initWithSampleQuantityHandler(XJQuantitySampleRef sample, Handler handler);
    const XJQuantitySampleRef& sample() const { return sample_; }

protected:
    XJQuantitySeriesSampleQuery() = default;
    friend class XJHealthStore;
    XJQuantitySampleRef sample_;
    Handler handler_;
};

// The heart-rate samples of the recovery after a workout: those that start
// in the three minutes after its end, of any source, oldest first.
class _XJWorkoutRecoveryHeartRateQueryUtility : public KQObject {
    KQ_CLASS(_XJWorkoutRecoveryHeartRateQueryUtility, KQObject)

public:
    using Handler = std::function<void(std::optional<std::vector<XJQuantitySampleRef>> samples, KQErrorRef error)>;
    static inline constexpr double kRecoverySeconds = 180;
    static std::shared_ptr<_XJWorkoutRecoveryHeartRateQueryUtility> initWithHealthStoreWorkoutResultsHandler(
        std::shared_ptr<XJHealthStore> store, XJWorkoutRef workout, Handler handler);
    // Runs once; the handler answers on a store queue.
    void execute();
    // Ends the read; the handler does not run after it.
    void stop();
    bool isStopped() const;

protected:
    _XJWorkoutRecoveryHeartRateQueryUtility() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    XJWorkoutRef workout_;
    Handler handler_;
    XJQueryRef query_;
    bool stopped_ = false;
    mutable std::mutex mutex_;
};
