/*
 * Builds, compares and hashes the keys under which workouts are counted and filtered. A key made
 * from a workout carries only the variants that matter for its activity type, so workouts the list
 * does not tell apart end up with equal keys. Equality and hash work on the same fields and have
 * to be changed together.
 */
#include "fitness/workout-model/QYWorkoutTypeKey.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQValue.h"
#include "platform/stores/health/XJObjectType.h"

KQ_REGISTER_CLASS(QYWorkoutTypeKey)

bool QYWorkoutIsIndoor(const XJWorkout& workout) { return workout.metadata().get(XJMetadataKeyIndoorWorkout).boolValue(); }

int64_t QYWorkoutSwimmingLocationType(const XJWorkout& workout) {
    return workout.metadata().get(XJMetadataKeySwimmingLocationType).integerValue();
}

std::shared_ptr<QYWorkoutTypeKey> QYWorkoutTypeKey::init() { return std::shared_ptr<QYWorkoutTypeKey>(new QYWorkoutTypeKey()); }

// Sets the none type explicitly instead of relying on the field's default.
std::shared_ptr<QYWorkoutTypeKey> QYWorkoutTypeKey::emptyKey() {
    auto key = init();
    key->activityType_ = uint64_t(_XJWorkoutActivityTypeNone);
    return key;
}

std::shared_ptr<QYWorkoutTypeKey> QYWorkoutTypeKey::keyForWorkout(const XJWorkout& workout) {
    auto key = init();
    key->activityType_ = uint64_t(workout.workoutActivityType());
    // For other activities the flag stays false even if the metadata says indoor, so indoor and
    // outdoor runs share one key.
    if (workout.workoutActivityType() == XJWorkoutActivityTypeCycling) key->indoor_ = QYWorkoutIsIndoor(workout);
    if (workout.workoutActivityType() == XJWorkoutActivityTypeSwimming) key->swimLocation_ = QYWorkoutSwimmingLocationType(workout);
    return key;
}

bool QYWorkoutTypeKey::isEqual(const KQObject& other) const {
    auto* key = dynamic_cast<const QYWorkoutTypeKey*>(&other);
    if (!key) return false;
    // Presence is compared first: a key without a brand differs from one with an empty brand.
    if (brand_.has_value() != key->brand_.has_value()) return false;
    if (brand_ && *brand_ != *key->brand_) return false;
    return activityType_ == key->activityType_ && indoor_ == key->indoor_ && swimLocation_ == key->swimLocation_;
}

uint64_t QYWorkoutTypeKey::hash() const {
    uint64_t indoor = indoor_ ? 20000 : 0;
    uint64_t brand = brand_ ? KQValue(*brand_).hash() : 0;
    if (activityType_ == uint64_t(XJWorkoutActivityTypeSwimming)) {
        // The location enters the hash only for swims: a pool swim gives 100000 ^ 46 = 99982, an
        // open-water swim 200000 ^ 46 = 200046. Other types that differ only in location share a
        // hash, and isEqual separates them.
        uint64_t location = swimLocation_ == 1 ? 100000 : swimLocation_ == 2 ? 200000 : 0;
        return indoor ^ location ^ brand ^ 46;
    }
    return indoor ^ activityType_ ^ brand;
}

// Has to carry over each field isEqual compares, or a copy would no longer equal its source.
std::shared_ptr<QYWorkoutTypeKey> QYWorkoutTypeKey::copyKey() const {
    auto key = init();
    key->activityType_ = activityType_;
    key->indoor_ = indoor_;
    key->brand_ = brand_;
    key->swimLocation_ = swimLocation_;
    return key;
}

std::shared_ptr<KQObject> QYWorkoutTypeKey::copy() const { return copyKey(); }

std::string QYWorkoutTypeKey::description() const {
    return KQFormat("<QYWorkoutTypeKey %llu%s location %lld%s%s>", (unsigned long long)activityType_, indoor_ ? " indoor" : "",
                    (long long)swimLocation_, brand_ ? " brand " : "", brand_ ? brand_->c_str() : "");
}
