#pragma once

// Device motion: the latest sample of gravity, attitude and calibrated
// magnetic field, read by polling a motion manager. Samples come only from
// the test face (KQMotionTesting.h) or a session's "motion" step; a manager
// answers the latest one while its device-motion updates run.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

struct KQVector3 {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const KQVector3&, const KQVector3&) = default;
};

// Rows m1x, m2x, m3x: m13 is m[0][2].
using KQRotationMatrix = std::array<std::array<double, 3>, 3>;

// -1: no calibration level known; 0: not calibrated yet; 1 to 3 rising accuracy.
enum class KQMagneticFieldCalibrationAccuracy : int32_t { Unknown = -1, Uncalibrated = 0, Low = 1, Medium = 2, High = 3 };

struct KQCalibratedMagneticField {
    KQVector3 field;  // microtesla, in the device's axes
    KQMagneticFieldCalibrationAccuracy accuracy = KQMagneticFieldCalibrationAccuracy::Unknown;
};

// The device's orientation against the reference frame. The matrix takes
// reference-frame vectors into the device's axes, so its third column is
// the vertical (up) seen from the device.
class KQAttitude : public KQObject {
    KQ_CLASS(KQAttitude, KQObject)

public:
    static std::shared_ptr<KQAttitude> initWithRotationMatrix(const KQRotationMatrix& matrix);
    const KQRotationMatrix& rotationMatrix() const { return matrix_; }
    // Makes this attitude relative to `reference` (this × reference⁻¹).
    void multiplyByInverseOfAttitude(const KQAttitude& reference);
    std::shared_ptr<KQAttitude> attitudeCopy() const { return initWithRotationMatrix(matrix_); }

protected:
    KQAttitude() = default;

private:
    KQRotationMatrix matrix_{};
};

class KQDeviceMotion : public KQObject {
    KQ_CLASS(KQDeviceMotion, KQObject)

public:
    static std::shared_ptr<KQDeviceMotion> initWithValues(std::shared_ptr<KQAttitude> attitude, KQVector3 gravity,
                                                         KQCalibratedMagneticField magneticField);
    // A fresh copy each time: callers may change it.
    std::shared_ptr<KQAttitude> attitude() const { return attitude_ ? attitude_->attitudeCopy() : nullptr; }
    KQVector3 gravity() const { return gravity_; }
    KQCalibratedMagneticField magneticField() const { return magneticField_; }

protected:
    KQDeviceMotion() = default;

private:
    std::shared_ptr<KQAttitude> attitude_;
    KQVector3 gravity_;
    KQCalibratedMagneticField magneticField_;
};

// Reference frames, as bits.
enum class KQAttitudeReferenceFrame : uint32_t {
    None = 0,
    XArbitraryZVertical = 1 << 0,
    XArbitraryCorrectedZVertical = 1 << 1,
    XMagneticNorthZVertical = 1 << 2,
    XTrueNorthZVertical = 1 << 3,
};

class KQMotionManager : public KQObject {
    KQ_CLASS(KQMotionManager, KQObject)

public:
    static std::shared_ptr<KQMotionManager> init();
    ~KQMotionManager() override;

    double deviceMotionUpdateInterval() const { return interval_; }
    void setDeviceMotionUpdateInterval(double seconds) { interval_ = seconds; }
    bool showsDeviceMovementDisplay() const { return showsMovementDisplay_; }
    void setShowsDeviceMovementDisplay(bool shows) { showsMovementDisplay_ = shows; }

    void startDeviceMotionUpdatesUsingReferenceFrame(KQAttitudeReferenceFrame frame);
    void stopDeviceMotionUpdates();
    bool isDeviceMotionActive() const { return active_; }
    // The frame of the last start (None before any).
    KQAttitudeReferenceFrame attitudeReferenceFrame() const { return frame_; }
    // The latest sample while updates run; nullptr otherwise or before the first sample.
    std::shared_ptr<KQDeviceMotion> deviceMotion() const;
    // Drops the motion service's learnt calibration; false with the error when the service refuses.
    static bool resetCalibrationDataWithError(KQErrorRef* error);

protected:
    KQMotionManager() = default;

private:
    double interval_ = 0.01;
    bool showsMovementDisplay_ = false;
    bool active_ = false;
    KQAttitudeReferenceFrame frame_ = KQAttitudeReferenceFrame::None;
};

// Step counting: whether this device counts steps (a phone does, unless a
// test or session says otherwise).
class KQPedometer {
public:
    static bool isStepCountingAvailable();
};
