/*
 * Turns past session durations into the next time-out. A success feeds the running mean and
 * variance and clears the failure time-out; a failure leaves the mean alone and grows that
 * time-out, which overrides the computed one until a success. load() and save() pass these values
 * through the environment's tiny store, and a load that finds no statistics makes the next success
 * seed them.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatTracker.h"

#include <cmath>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(ZAVStatTracker)

namespace {
constexpr const char kMeanSuffix[] = ".mean";
constexpr const char kVarianceSuffix[] = ".variance";
constexpr const char kFailureTimeoutSuffix[] = ".failureTimeout";
constexpr double kNothingStored = -1;
}  // namespace

std::shared_ptr<ZAVStatTracker> ZAVStatTracker::initWithEnvironmentNameDefaultMeanDefaultStddev(
    const std::shared_ptr<ZAVEnvironment>& environment, const std::string& name, double defaultMean,
    double defaultStddev) {
    auto tracker = std::shared_ptr<ZAVStatTracker>(new ZAVStatTracker());
    tracker->environment_ = environment;
    tracker->name_ = name;
    tracker->mean_ = defaultMean;
    tracker->setStddev(defaultStddev);
    return tracker;
}

bool ZAVStatTracker::load() {
    auto environment = environment_.lock();
    auto store = environment ? environment->tinyStore() : nullptr;
    double mean = kNothingStored;
    double variance = kNothingStored;
    double failTimeout = 0;
    if (store) {
        mean = store->getDoubleValueForKeyDefault(key(kMeanSuffix), kNothingStored);
        variance = store->getDoubleValueForKeyDefault(key(kVarianceSuffix), kNothingStored);
        failTimeout = store->getDoubleValueForKeyDefault(key(kFailureTimeoutSuffix), 0);
    }
    // One missing value is enough to ignore the other. The mean and variance already set keep
    // serving time-outs until the first success replaces them.
    if (mean == kNothingStored || variance == kNothingStored) {
        firstTimeEver_ = true;
        failTimeout_ = 0;
        return false;
    }
    mean_ = mean;
    variance_ = variance;
    failTimeout_ = failTimeout;
    return true;
}

void ZAVStatTracker::save() {
    auto environment = environment_.lock();
    auto store = environment ? environment->tinyStore() : nullptr;
    if (!store) return;
    store->setDoubleValueForKey(mean_, key(kMeanSuffix));
    store->setDoubleValueForKey(variance_, key(kVarianceSuffix));
    store->setDoubleValueForKey(failTimeout_, key(kFailureTimeoutSuffix));
}

void ZAVStatTracker::updateSuccess(double duration) {
    // The first duration replaces the defaults outright, with an assumed spread of 15 percent. A
    // duration of 100 gives mean 100 and variance 225, so with default settings the next time-out
    // is 60 + 100 + 3 * 15 = 205.
    if (firstTimeEver_) {
        mean_ = duration;
        setStddev(0.15 * duration);
        failTimeout_ = 0;
        firstTimeEver_ = false;
        return;
    }
    // The variance step needs the deviation from both the old and the new mean. From mean 100 and
    // variance 225, a duration of 200 gives mean 140 and variance 225 + 0.4 * (100 * 60 - 225) =
    // 2535.
    const double oldMean = mean_;
    const double newMean = oldMean + alpha_ * (duration - oldMean);
    variance_ = variance_ + alpha_ * ((duration - oldMean) * (duration - newMean) - variance_);
    mean_ = newMean;
    failTimeout_ = 0;
}

void ZAVStatTracker::updateFailure() {
    // Zero means no failure is pending, so the first failure scales the computed time-out. From
    // 205 with default settings the series runs 410, 820, 1640 and on up to the ceiling of 14400.
    const double base = failTimeout_ != 0 ? failTimeout_ : nextTimeout();
    failTimeout_ = _clip(failureScaling_ * base);
}

double ZAVStatTracker::nextTimeout() {
    if (failTimeout_ != 0) return _clip(failTimeout_);
    return _clip(minTimeout_ + mean_ + sigmaSpan_ * stddev());
}

double ZAVStatTracker::stddev() {
    if (variance_ < 0) variance_ = 1;
    return std::sqrt(variance_);
}

double ZAVStatTracker::_clip(double value) const {
    // The floor is checked last, so it wins if the two limits cross.
    if (value > maxTimeout_) value = maxTimeout_;
    if (value < minTimeout_) return minTimeout_;
    return value;
}

std::string ZAVStatTracker::description() const {
    return KQFormat("<ZAVStatTracker %s: mean %.1f variance %.1f failTimeout %.1f%s>", name_.c_str(), mean_, variance_,
                    failTimeout_, firstTimeEver_ ? " firstTimeEver" : "");
}
