/*
 * Keeps one process-wide motion state behind a mutex and lets motion managers read the latest
 * sample from it. A sample enters through setDeviceMotion, called by tests or by the "motion"
 * session step, which first builds it from angles with sampleFromAngles. A manager's start and
 * stop switch its own active flag and keep the shared counts in step; deviceMotion hands out the
 * sample while that flag is set. Step counting and calibration resets are scripted through the
 * same state.
 */
#include "platform/motion/KQMotionManager.h"

#include <cmath>
#include <mutex>
#include <numbers>

#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQShared.h"
#include "platform/motion/KQMotionTesting.h"

namespace {

struct MotionState {
    std::mutex mutex;
    std::shared_ptr<KQDeviceMotion> current;
    // Counts every start call, while `active` counts running managers: two starts and one stop on
    // the same manager leave `starts` at 2 and `active` at 0.
    int starts = 0;
    int active = 0;
    bool stepCounting = true;
    int calibrationResets = 0;
    bool failNextCalibrationReset = false;
};

MotionState& state()
{
    // Made on first use and not deleted, so a manager destroyed late in the process can still take
    // the mutex in its destructor.
    static MotionState* s = [] {
        auto* made = new MotionState();
        kq::detail::addTestResetHook([] { KQMotionTesting::reset(); });
        return made;
    }();
    return *s;
}

KQRotationMatrix multiply(const KQRotationMatrix& a, const KQRotationMatrix& b)
{
    // The braces zero the matrix, which the += below relies on.
    KQRotationMatrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
    return out;
}

KQRotationMatrix transpose(const KQRotationMatrix& m)
{
    KQRotationMatrix out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = m[j][i];
    return out;
}

KQVector3 rotated(const KQRotationMatrix& m, KQVector3 v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

std::shared_ptr<KQAttitude> KQAttitude::initWithRotationMatrix(const KQRotationMatrix& matrix)
{
    auto made = std::shared_ptr<KQAttitude>(new KQAttitude());
    made->matrix_ = matrix;
    return made;
}

// Rotations are orthonormal: the inverse is the transpose.
void KQAttitude::multiplyByInverseOfAttitude(const KQAttitude& reference)
{
    // The product is built in a separate matrix before it is assigned, so `reference` may be this
    // same attitude.
    matrix_ = multiply(matrix_, transpose(reference.matrix_));
}

std::shared_ptr<KQDeviceMotion> KQDeviceMotion::initWithValues(std::shared_ptr<KQAttitude> attitude, KQVector3 gravity,
                                                               KQCalibratedMagneticField magneticField)
{
    auto made = std::shared_ptr<KQDeviceMotion>(new KQDeviceMotion());
    made->attitude_ = std::move(attitude);
    made->gravity_ = gravity;
    made->magneticField_ = magneticField;
    return made;
}

std::shared_ptr<KQMotionManager> KQMotionManager::init() { return std::shared_ptr<KQMotionManager>(new KQMotionManager()); }

// A manager dropped while running must leave the active count; after an earlier stop this call
// changes nothing.
KQMotionManager::~KQMotionManager() { stopDeviceMotionUpdates(); }

void KQMotionManager::startDeviceMotionUpdatesUsingReferenceFrame(KQAttitudeReferenceFrame frame)
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    frame_ = frame;
    ++s.starts;
    // A repeated start replaces the frame but must not count the manager twice, since one stop
    // takes off just one.
    if (!active_) ++s.active;
    active_ = true;
}

void KQMotionManager::stopDeviceMotionUpdates()
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    if (active_ && s.active > 0) --s.active;
    active_ = false;
}

std::shared_ptr<KQDeviceMotion> KQMotionManager::deviceMotion() const
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    // Null has two causes here: this manager is not running, or no sample has been set.
    return active_ ? s.current : nullptr;
}

bool KQPedometer::isStepCountingAvailable()
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    return s.stepCounting;
}

bool KQMotionManager::resetCalibrationDataWithError(KQErrorRef* error)
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    // The scripted refusal is used up by this one call and is not counted as a reset; the call
    // after it succeeds.
    if (s.failNextCalibrationReset) {
        s.failNextCalibrationReset = false;
        if (error) *error = KQError::make("KQMotionErrorDomain", 1, {{"reason", std::string("calibration reset refused")}});
        return false;
    }
    ++s.calibrationResets;
    return true;
}

namespace KQMotionTesting {

void setDeviceMotion(std::shared_ptr<KQDeviceMotion> motion)
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    s.current = std::move(motion);
}

std::shared_ptr<KQDeviceMotion> currentDeviceMotion()
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    return s.current;
}

int startCount()
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    return s.starts;
}

int activeManagerCount()
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    return s.active;
}

std::shared_ptr<KQDeviceMotion> sampleFromAngles(double pitchDegrees, double rollDegrees, double yawDegrees,
                                                 KQMagneticFieldCalibrationAccuracy accuracy)
{
    // Yaw is negated because a positive turn about an upward z axis runs anticlockwise from above,
    // while a heading grows clockwise. With yaw 90 the device's top (y) lands on the frame's +x,
    // which is east.
    double p = radians(pitchDegrees), r = radians(rollDegrees), y = radians(-yawDegrees);
    KQRotationMatrix rx = {{{1, 0, 0}, {0, std::cos(p), -std::sin(p)}, {0, std::sin(p), std::cos(p)}}};
    KQRotationMatrix ry = {{{std::cos(r), 0, std::sin(r)}, {0, 1, 0}, {-std::sin(r), 0, std::cos(r)}}};
    KQRotationMatrix rz = {{{std::cos(y), -std::sin(y), 0}, {std::sin(y), std::cos(y), 0}, {0, 0, 1}}};
    // Device to reference, then its transpose takes reference vectors into the device.
    KQRotationMatrix toDevice = transpose(multiply(rz, multiply(rx, ry)));
    // Down in the reference frame, seen from the device. At pitch 90 with no roll, the third
    // column of `toDevice` is (0, 1, 0), so gravity comes out as (0, -1, 0), up to rounding.
    KQVector3 gravity = rotated(toDevice, {0, 0, -1});
    // Splits 48 µT at 60° below the horizon into 24 northward and about 41.6 downward.
    KQVector3 north = {0, 48 * std::cos(radians(60)), -48 * std::sin(radians(60))};
    KQCalibratedMagneticField field;
    field.field = rotated(toDevice, north);
    field.accuracy = accuracy;
    return KQDeviceMotion::initWithValues(KQAttitude::initWithRotationMatrix(toDevice), gravity, field);
}

void reset()
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    // The active count is not touched here: a manager still running takes itself off when it stops
    // or is destroyed.
    s.current = nullptr;
    s.starts = 0;
    s.stepCounting = true;
    s.calibrationResets = 0;
    s.failNextCalibrationReset = false;
}

int calibrationResetCount()
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    return s.calibrationResets;
}

void failNextCalibrationReset()
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    s.failNextCalibrationReset = true;
}

void setStepCountingAvailable(bool available)
{
    MotionState& s = state();
    std::lock_guard lock(s.mutex);
    s.stepCounting = available;
}

}  // namespace KQMotionTesting

namespace {

// {"step": "motion", "pitch": 90, "roll": 0, "yaw": 0, "calibration": 2}: the device's attitude in degrees
// (KQMotionTesting::sampleFromAngles), each 0 when left out; calibration -1 to 3, 2 when left out.
const bool kMotionStepRegistered = [] {
    // Registration happens while this constant is initialised, before any session can look the
    // step up by name. The handler returns a message for bad arguments and nullopt once the sample
    // is set.
    KQSessionSteps::registerStep("motion", "the device's attitude in degrees (\"pitch\", \"roll\", \"yaw\", \"calibration\")", [](const KQDictionary& arguments) -> std::optional<std::string> {
        if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"pitch", "roll", "yaw", "calibration"}))
            return unknown;
        std::optional<std::string> error;
        auto pitch = KQSessionSteps::number(arguments, "pitch", 0, error);
        auto roll = KQSessionSteps::number(arguments, "roll", 0, error);
        auto yaw = KQSessionSteps::number(arguments, "yaw", 0, error);
        auto calibration = KQSessionSteps::number(arguments, "calibration", 2, error);
        // The four reads share one error, so it is checked before any of the values is
        // dereferenced.
        if (error) return error;
        // Checked before the cast to the enum, which would cut 2.5 down to 2. NaN differs from its
        // own floor, so it is refused too.
        if (*calibration != std::floor(*calibration) || *calibration < -1 || *calibration > 3)
            return std::string("\"calibration\" must be a whole number from -1 to 3");
        KQMotionTesting::setDeviceMotion(KQMotionTesting::sampleFromAngles(
            *pitch, *roll, *yaw, static_cast<KQMagneticFieldCalibrationAccuracy>(static_cast<int32_t>(*calibration))));
        return std::nullopt;
    });
    return true;
}();

}  // namespace
