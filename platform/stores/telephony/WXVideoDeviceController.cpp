/*
 * Keeps the state of a video-call camera behind one mutex and reports its events through the
 * default notification centre on the main queue. Callers go through the shared controller, whose
 * getters copy the state out under the lock. Starting the preview changes the state first and
 * posts once the lock is released. The testing functions lock the same mutex to replace the inputs
 * or read the counters, and they are the source of the frame, error and availability posts.
 */
#include "platform/stores/telephony/WXVideoDeviceController.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXLayer.h"

KQ_REGISTER_CLASS(WXVideoInputDevice)
KQ_REGISTER_CLASS(WXVideoDeviceController)

namespace {
// Name and info are captured by value because the block can run after the caller's own copies are
// gone. The sender is null, so an observer can't get the controller from the notification and has
// to ask sharedInstance().
void postOnMain(std::string name, KQDictionary userInfo = {}) {
    KQQueue::main()->async([name = std::move(name), userInfo] {
        KQNotificationCenter::defaultCenter().postNotificationName(name, nullptr, userInfo);
    });
}
}  // namespace

std::shared_ptr<WXVideoInputDevice> WXVideoInputDevice::initWithUniqueIDPosition(std::string uniqueID, int64_t position) {
    // Plain new, because std::make_shared can't reach the protected constructor.
    auto device = std::shared_ptr<WXVideoInputDevice>(new WXVideoInputDevice());
    device->uniqueID_ = std::move(uniqueID);
    device->position_ = position;
    return device;
}

WXVideoDeviceController::WXVideoDeviceController() {
    // A phone has a back and a front camera; the back one is current at first.
    inputs_ = {WXVideoInputDevice::initWithUniqueIDPosition("camera.back", 1),
               WXVideoInputDevice::initWithUniqueIDPosition("camera.front", 2)};
    current_ = inputs_.front();
}

std::shared_ptr<WXVideoDeviceController> WXVideoDeviceController::sharedInstance() {
    return KQShared<WXVideoDeviceController>::get(
        [] { return std::shared_ptr<WXVideoDeviceController>(new WXVideoDeviceController()); });
}

std::vector<WXVideoInputDeviceRef> WXVideoDeviceController::inputDevices() const {
    std::lock_guard lock(mutex_);
    return inputs_;
}

WXVideoInputDeviceRef WXVideoDeviceController::currentInputDevice() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void WXVideoDeviceController::setCurrentInputDevice(WXVideoInputDeviceRef device) {
    std::lock_guard lock(mutex_);
    // The device isn't looked up in inputs_, and null is accepted as no current input.
    current_ = std::move(device);
}

void WXVideoDeviceController::startPreview() {
    {
        std::lock_guard lock(mutex_);
        previewing_ = true;
        // Counts calls, not changes: two starts in a row make starts_ 2 and post twice.
        ++starts_;
    }
    // Queued after previewing_ is set, so an observer sees isPreviewing() true unless a stop came
    // in between.
    postOnMain(WXVideoDeviceControllerDidStartPreviewNotification);
}

void WXVideoDeviceController::stopPreview() {
    std::lock_guard lock(mutex_);
    previewing_ = false;
    ++stops_;
}

bool WXVideoDeviceController::isPreviewing() const {
    std::lock_guard lock(mutex_);
    return previewing_;
}

std::shared_ptr<UXLayer> WXVideoDeviceController::localFrontLayer() const {
    std::lock_guard lock(mutex_);
    return frontLayer_;
}

void WXVideoDeviceController::setLocalFrontLayer(std::shared_ptr<UXLayer> layer) {
    std::lock_guard lock(mutex_);
    frontLayer_ = std::move(layer);
}

int64_t WXVideoDeviceController::currentVideoOrientation() const {
    std::lock_guard lock(mutex_);
    return orientation_;
}

void WXVideoDeviceController::setCurrentVideoOrientation(int64_t orientation) {
    std::lock_guard lock(mutex_);
    orientation_ = orientation;
}

void WXVideoDeviceControllerTesting::setInputDevices(std::vector<WXVideoInputDeviceRef> inputs, int current) {
    auto c = WXVideoDeviceController::sharedInstance();
    std::lock_guard lock(c->mutex_);
    c->inputs_ = std::move(inputs);
    // The index is checked against the new list: with two inputs, 1 picks the second, while -1 or
    // 2 leaves no current device.
    c->current_ = current >= 0 && current < static_cast<int>(c->inputs_.size()) ? c->inputs_[current] : nullptr;
}

void WXVideoDeviceControllerTesting::deliverFirstPreviewFrame() {
    postOnMain(WXVideoDeviceControllerReceivedFirstPreviewFrameNotification);
}

void WXVideoDeviceControllerTesting::deliverErrorWithCode(int64_t code) {
    KQDictionary info;
    info.set(WXVideoDeviceControllerDeviceDidReceiveErrorErrorKey,
             KQValue(KQError::make(WXVideoDeviceControllerErrorDomain, code)));
    // Only the post carries the error; previewing_ stays as it was until stopPreview().
    postOnMain(WXVideoDeviceControllerDeviceDidReceiveErrorNotification, info);
}

void WXVideoDeviceControllerTesting::deliverDeviceBecameAvailable() {
    postOnMain(WXVideoDeviceControllerDeviceBecameAvailableNotification);
}

int64_t WXVideoDeviceControllerTesting::startCount() {
    auto c = WXVideoDeviceController::sharedInstance();
    std::lock_guard lock(c->mutex_);
    return c->starts_;
}

int64_t WXVideoDeviceControllerTesting::stopCount() {
    auto c = WXVideoDeviceController::sharedInstance();
    std::lock_guard lock(c->mutex_);
    return c->stops_;
}
