/*
 * Models a camera torch without hardware: a single process-wide state holds the mode, the
 * configuration lock and a journal of applied modes. The device and the test face both work on
 * that state, each call under its mutex. A client locks for configuration, sets modes and unlocks;
 * a mode set without the lock or without a torch changes nothing.
 */
#include "platform/device/KQCaptureDevice.h"

#include <mutex>
#include <utility>

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"

const char* const KQCaptureDeviceErrorDomain = "KQCaptureDeviceErrorDomain";

namespace {

struct Torch {
    // Guards the fields for the length of one call. `locked` is the device's configuration lock,
    // which lasts from one call to another.
    std::mutex mutex;
    bool hasTorch = true;
    bool locked = false;
    bool failNextLock = false;
    KQCaptureTorchMode mode = KQCaptureTorchMode::Off;
    std::vector<KQCaptureTorchMode> journal;
};

// Made on first use and never deleted, so references to it stay valid; the reset hook is added
// once, together with it.
Torch& torch() {
    static Torch* made = [] {
        auto* state = new Torch();
        kq::detail::addTestResetHook([] { KQCaptureDeviceTesting::reset(); });
        return state;
    }();
    return *made;
}

KQ_LOG_HANDLE(captureLog, "com.kq.device", "capture")

constexpr size_t kKept = 1024;

}  // namespace

std::shared_ptr<KQCaptureDevice> KQCaptureDevice::defaultVideoDevice() {
    return KQShared<KQCaptureDevice>::get([] { return std::shared_ptr<KQCaptureDevice>(new KQCaptureDevice()); });
}

bool KQCaptureDevice::hasTorch() const {
    std::lock_guard lock(torch().mutex);
    return torch().hasTorch;
}

bool KQCaptureDevice::lockForConfiguration(KQErrorRef* error) {
    auto& st = torch();
    std::lock_guard lock(st.mutex);
    // The exchange stands first so that a scripted failure is used up even when the device is
    // already locked.
    if (std::exchange(st.failNextLock, false) || st.locked) {
        if (error)
            *error = KQError::make(KQCaptureDeviceErrorDomain, 1,
                                   {{KQLocalizedDescriptionKey, "The capture device is in use."}});
        return false;
    }
    st.locked = true;
    return true;
}

void KQCaptureDevice::unlockForConfiguration() {
    std::lock_guard lock(torch().mutex);
    torch().locked = false;
}

void KQCaptureDevice::setTorchMode(KQCaptureTorchMode mode) {
    auto& st = torch();
    bool applied = false;
    {
        std::lock_guard lock(st.mutex);
        if (st.locked && st.hasTorch) {
            applied = true;
            st.mode = mode;
            // Keeps the newest 1024 modes: the 1025th pushes out the oldest.
            if (st.journal.size() >= kKept) st.journal.erase(st.journal.begin());
            st.journal.push_back(mode);
        }
    }
    // Logged after the mutex is released. An ignored mode shows up here but not in the journal.
    KQLogDebug(captureLog(), "torch mode %d %{public}@", int(mode), std::string(applied ? "set" : "ignored"));
}

KQCaptureTorchMode KQCaptureDevice::torchMode() const {
    std::lock_guard lock(torch().mutex);
    return torch().mode;
}

std::string KQCaptureDevice::description() const { return "<KQCaptureDevice: Back Camera>"; }

// Leaves the current mode and lock as they are.
void KQCaptureDeviceTesting::setHasTorch(bool hasTorch) {
    std::lock_guard lock(torch().mutex);
    torch().hasTorch = hasTorch;
}

void KQCaptureDeviceTesting::failNextLock() {
    std::lock_guard lock(torch().mutex);
    torch().failNextLock = true;
}

std::vector<KQCaptureTorchMode> KQCaptureDeviceTesting::torchModes() {
    std::lock_guard lock(torch().mutex);
    return torch().journal;
}

// Takes the mutex itself, so it must not be called while that is held.
void KQCaptureDeviceTesting::reset() {
    auto& st = torch();
    std::lock_guard lock(st.mutex);
    st.hasTorch = true;
    st.locked = st.failNextLock = false;
    st.mode = KQCaptureTorchMode::Off;
    st.journal.clear();
}
