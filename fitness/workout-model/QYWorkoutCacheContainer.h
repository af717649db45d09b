/*
 * Keeps the results worked out for one workout in memory, so that a result already present need
 * not be computed again. A macro turns each slot into a getter, a setter and a private field, with
 * one mutex for the whole object. The calculator looks at a slot first and, if it is unset,
 * computes the value and stores it here. Each call takes the lock by itself, so two related slots,
 * such as the splits and their unit, are not read or written as one step.
 */
#pragma once

// What the workout data calculator derived for one workout. Every slot may
// be unset on its own; slots are read from any thread and written on the
// main queue, each under the container's lock.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutData.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuantity.h"

// Names are enough here, because the lists below hold these types through shared_ptr.
class QYWorkoutSegment;
class QYWorkoutSwimmingSet;
class QYWorkoutSwimmingSplit;
using QYSampleList = std::vector<XJQuantitySampleRef>;
using QYSplitList = std::vector<KVUIWorkoutSplitRef>;
using QYSegmentList = std::vector<std::shared_ptr<QYWorkoutSegment>>;
using QYSwimmingSetList = std::vector<std::shared_ptr<QYWorkoutSwimmingSet>>;
using QYSwimmingSplitList = std::vector<std::shared_ptr<QYWorkoutSwimmingSplit>>;
// By split length in the user's swimming unit (100, 50, 25).
using QYSwimmingSplitsByLength = std::map<int64_t, QYSwimmingSplitList>;
// By stroke style.
using QYDistanceByStrokeStyle = std::map<int64_t, XJQuantityRef>;

// The getter copies the value under the lock, so a reader keeps its own list when the slot is
// replaced; the objects that the list points to are still shared. The expansion ends in private
// access, so a member declared after a slot needs its own access label.
#define QY_CONTAINER_SLOT(Type, getter, setter) \
public:                                          \
    Type getter() const {                        \
        std::lock_guard lock(mutex_);            \
        return getter##_;                        \
    }                                            \
    void setter(Type value) {                    \
        std::lock_guard lock(mutex_);            \
        getter##_ = std::move(value);            \
    }                                            \
                                                 \
private:                                         \
    Type getter##_{};

// An unset optional means not computed yet, while an empty list is a finished result and counts as
// cached.
class QYWorkoutCacheContainer : public KQObject {
    KQ_CLASS(QYWorkoutCacheContainer, KQObject)

public:
    static std::shared_ptr<QYWorkoutCacheContainer> init();

    QY_CONTAINER_SLOT(XJQuantityRef, basalEnergy, setBasalEnergy)
    QY_CONTAINER_SLOT(std::optional<QYSampleList>, heartRateSamples, setHeartRateSamples)
    QY_CONTAINER_SLOT(std::optional<QYSampleList>, recoveryHeartRateSamples, setRecoveryHeartRateSamples)
    QY_CONTAINER_SLOT(std::optional<double>, averageHeartRate, setAverageHeartRate)
    QY_CONTAINER_SLOT(std::optional<QYSampleList>, distanceSamples, setDistanceSamples)
    QY_CONTAINER_SLOT(std::optional<QYSampleList>, strokeSamples, setStrokeSamples)
    QY_CONTAINER_SLOT(std::optional<QYSplitList>, splits, setSplits)
    QY_CONTAINER_SLOT(XJUnitRef, userPreferredDistanceUnit, setUserPreferredDistanceUnit)
    QY_CONTAINER_SLOT(std::optional<QYSegmentList>, segments, setSegments)
    QY_CONTAINER_SLOT(std::optional<QYSwimmingSplitsByLength>, swimmingSplits, setSwimmingSplits)
    QY_CONTAINER_SLOT(std::optional<QYSwimmingSetList>, swimmingSets, setSwimmingSets)
    // Pool and open-water swims share this slot.
    QY_CONTAINER_SLOT(std::optional<QYDistanceByStrokeStyle>, swimDistanceByStrokeStyle, setSwimDistanceByStrokeStyle)

protected:
    // Protected, so that outside code goes through init() and gets shared ownership.
    QYWorkoutCacheContainer() = default;

private:
    // Mutable because the const getters lock it too. It is not recursive, so no slot may be used
    // while it is held.
    mutable std::mutex mutex_;
};
using QYWorkoutCacheContainerRef = std::shared_ptr<QYWorkoutCacheContainer>;

#undef QY_CONTAINER_SLOT
