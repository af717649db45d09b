#pragma once

// Learns how long sessions of one kind take and derives the next session's
// time-out: an exponentially weighted mean and variance of successful
// durations, plus a failure time-out that grows while sessions keep failing.
// Persisted in the tiny store under "<name>.mean", "<name>.variance" and
// "<name>.failureTimeout".

#include <memory>
#include <string>

#include "platform/core/KQObject.h"

class ZAVEnvironment;

class ZAVStatTracker : public KQObject {
    KQ_CLASS(ZAVStatTracker, KQObject)

public:
    static std::shared_ptr<ZAVStatTracker> initWithEnvironmentNameDefaultMeanDefaultStddev(
        const std::shared_ptr<ZAVEnvironment>& environment, const std::string& name, double defaultMean,
        double defaultStddev);

    // YES when statistics were stored; otherwise the creation defaults stay.
    bool load();
    void save();
    void updateSuccess(double duration);
    void updateFailure();
    double nextTimeout();
    // A negative variance is reset to 1 first.
    double stddev();
    void setStddev(double stddev) { variance_ = stddev * stddev; }
    double _clip(double value) const;

    bool firstTimeEver() const { return firstTimeEver_; }
    void setFirstTimeEver(bool value) { firstTimeEver_ = value; }
    double mean() const { return mean_; }
    void setMean(double value) { mean_ = value; }
    double alpha() const { return alpha_; }
    void setAlpha(double value) { alpha_ = value; }
    double failureScaling() const { return failureScaling_; }
    void setFailureScaling(double value) { failureScaling_ = value; }
    double sigmaSpan() const { return sigmaSpan_; }
    void setSigmaSpan(double value) { sigmaSpan_ = value; }
    double minTimeout() const { return minTimeout_; }
    void setMinTimeout(double value) { minTimeout_ = value; }
    double maxTimeout() const { return maxTimeout_; }
    void setMaxTimeout(double value) { maxTimeout_ = value; }
    const std::string& name() const { return name_; }
    std::shared_ptr<ZAVEnvironment> environment() const { return environment_.lock(); }
    double variance() const { return variance_; }
    void setVariance(double value) { variance_ = value; }
    double failTimeout() const { return failTimeout_; }
    void setFailTimeout(double value) { failTimeout_ = value; }

    std::string description() const override;

protected:
    ZAVStatTracker() = default;

private:
    std::string key(const char* suffix) const { return name_ + suffix; }

    bool firstTimeEver_ = false;
    double mean_ = 0;
    double alpha_ = 0.4;
    double failureScaling_ = 2;
    double sigmaSpan_ = 3;
    double minTimeout_ = 60;
    double maxTimeout_ = 14400;
    std::string name_;
    std::weak_ptr<ZAVEnvironment> environment_;
    double variance_ = 0;
    double failTimeout_ = 0;
};
