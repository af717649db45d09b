#pragma once

// The telephony service's camera for video calls: the inputs (each with
// its position, 2 the front camera), the current input, the preview that
// feeds a layer the app gives as the local front layer, and the video
// orientation. Its notifications go to the default centre on the main
// queue; the error one carries the error under
// WXVideoDeviceControllerDeviceDidReceiveErrorErrorKey.
//
// There is no camera: the test face delivers frames, errors and availability.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

class UXLayer;

inline constexpr const char WXVideoDeviceControllerReceivedFirstPreviewFrameNotification[] =
    "WXVideoDeviceControllerReceivedFirstPreviewFrameNotification";
inline constexpr const char WXVideoDeviceControllerDeviceDidReceiveErrorNotification[] =
    "WXVideoDeviceControllerDeviceDidReceiveErrorNotification";
inline constexpr const char WXVideoDeviceControllerDeviceBecameAvailableNotification[] =
    "WXVideoDeviceControllerDeviceBecameAvailableNotification";
inline constexpr const char WXVideoDeviceControllerDidStartPreviewNotification[] =
    "WXVideoDeviceControllerDidStartPreviewNotification";
inline constexpr const char WXVideoDeviceControllerDeviceDidReceiveErrorErrorKey[] =
    "WXVideoDeviceControllerDeviceDidReceiveErrorErrorKey";
inline constexpr const char WXVideoDeviceControllerErrorDomain[] = "WXVideoDeviceControllerErrorDomain";

class WXVideoInputDevice : public KQObject {
    KQ_CLASS(WXVideoInputDevice, KQObject)

public:
    static std::shared_ptr<WXVideoInputDevice> initWithUniqueIDPosition(std::string uniqueID, int64_t position);
    const std::string& uniqueID() const { return uniqueID_; }
    // 1 back, 2 front.
    int64_t position() const { return position_; }

protected:
    WXVideoInputDevice() = default;

private:
    std::string uniqueID_;
    int64_t position_ = 0;
};
using WXVideoInputDeviceRef = std::shared_ptr<WXVideoInputDevice>;

class WXVideoDeviceController : public KQObject {
    KQ_CLASS(WXVideoDeviceController, KQObject)

public:
    static std::shared_ptr<WXVideoDeviceController> sharedInstance();

    std::vector<WXVideoInputDeviceRef> inputDevices() const;
    WXVideoInputDeviceRef currentInputDevice() const;
    void setCurrentInputDevice(WXVideoInputDeviceRef device);
    // Starting posts the did-start notification.
    void startPreview();
    void stopPreview();
    bool isPreviewing() const;
    std::shared_ptr<UXLayer> localFrontLayer() const;
    void setLocalFrontLayer(std::shared_ptr<UXLayer> layer);
    // 0 portrait, 1 upside down, 2 and 3 the landscapes.
    int64_t currentVideoOrientation() const;
    void setCurrentVideoOrientation(int64_t orientation);

protected:
    WXVideoDeviceController();

private:
    friend struct WXVideoDeviceControllerTesting;
    mutable std::mutex mutex_;
    std::vector<WXVideoInputDeviceRef> inputs_;
    WXVideoInputDeviceRef current_;
    std::shared_ptr<UXLayer> frontLayer_;
    int64_t orientation_ = 0;
    bool previewing_ = false;
    int64_t starts_ = 0, stops_ = 0;
};

struct WXVideoDeviceControllerTesting {
    // Replaces the inputs; the current one becomes `current` (an index, -1 none).
    static void setInputDevices(std::vector<WXVideoInputDeviceRef> inputs, int current);
    static void deliverFirstPreviewFrame();
    // Another client takes the camera (code 32023) or some other failure.
    static void deliverErrorWithCode(int64_t code);
    static void deliverDeviceBecameAvailable();
    static int64_t startCount();
    static int64_t stopCount();
};
