#pragma once

// The value that names one workout filter choice: an activity type plus the
// variants the list tells apart (indoor or outdoor rides, pool or open-water
// swims). The empty key stands for all workouts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/stores/health/XJObject.h"

class QYWorkoutTypeKey : public KQObject {
    KQ_CLASS(QYWorkoutTypeKey, KQObject)

public:
    static std::shared_ptr<QYWorkoutTypeKey> init();
    // No activity type, outdoor, no brand, location 0.
    static std::shared_ptr<QYWorkoutTypeKey> emptyKey();
    // The key a stored workout falls under: the indoor flag only for rides,
    // the swimming location only for swims.
    static std::shared_ptr<QYWorkoutTypeKey> keyForWorkout(const XJWorkout& workout);

    uint64_t activityType() const { return activityType_; }
    void setActivityType(uint64_t type) { activityType_ = type; }
    bool isIndoor() const { return indoor_; }
    void setIndoor(bool indoor) { indoor_ = indoor; }
    const std::optional<std::string>& workoutBrandName() const { return brand_; }
    void setWorkoutBrandName(std::optional<std::string> brand) { brand_ = std::move(brand); }
    int64_t swimLocationType() const { return swimLocation_; }
    void setSwimLocationType(int64_t location) { swimLocation_ = location; }

    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::shared_ptr<KQObject> copy() const override;
    std::shared_ptr<QYWorkoutTypeKey> copyKey() const;
    std::string description() const override;

protected:
    QYWorkoutTypeKey() = default;

private:
    uint64_t activityType_ = 0;
    bool indoor_ = false;
    std::optional<std::string> brand_;
    int64_t swimLocation_ = 0;
};
using QYWorkoutTypeKeyRef = std::shared_ptr<const QYWorkoutTypeKey>;

// For hashed maps and sets of keys.
struct QYWorkoutTypeKeyHash {
    size_t operator()(const QYWorkoutTypeKeyRef& key) const { return key ? size_t(key->hash()) : 0; }
};
struct QYWorkoutTypeKeyEqual {
    bool operator()(const QYWorkoutTypeKeyRef& a, const QYWorkoutTypeKeyRef& b) const {
        return a == b || (a && b && a->isEqual(*b));
    }
};

// The workout's metadata flags the keys and filters read (absent: false, 0).
bool QYWorkoutIsIndoor(const XJWorkout& workout);
int64_t QYWorkoutSwimmingLocationType(const XJWorkout& workout);
