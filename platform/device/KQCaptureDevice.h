#pragma once

// The camera's capture device as far as its torch goes: whether the device
// has one, its configuration lock, and the torch mode. There is no lamp;
// every mode set is journalled for the test face, which can also take the
// torch away or make the next lock fail.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

enum class KQCaptureTorchMode : int64_t { Off = 0, On = 1, Auto = 2 };

extern const char* const KQCaptureDeviceErrorDomain;  // "KQCaptureDeviceErrorDomain"

class KQCaptureDevice : public KQObject {
    KQ_CLASS(KQCaptureDevice, KQObject)

public:
    // The default video device (the back camera).
    static std::shared_ptr<KQCaptureDevice> defaultVideoDevice();

    bool hasTorch() const;
    // False with `error` when another client holds the device.
    bool lockForConfiguration(KQErrorRef* error = nullptr);
    void unlockForConfiguration();
    // Only while locked and with a torch; ignored otherwise (journalled as ignored).
    void setTorchMode(KQCaptureTorchMode mode);
    KQCaptureTorchMode torchMode() const;
    std::string description() const override;

protected:
    KQCaptureDevice() = default;
};

class KQCaptureDeviceTesting {
public:
    static void setHasTorch(bool hasTorch);
    static void failNextLock();
    // Each mode set while locked, in order.
    static std::vector<KQCaptureTorchMode> torchModes();
    static void reset();
};
