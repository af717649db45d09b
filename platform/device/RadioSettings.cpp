#include "platform/device/RadioSettings.h"

#include <mutex>

#include "platform/device/KQDeviceAnswers.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(RadioSettings)

struct RadioSettings::Impl {
    std::mutex mutex;
    std::weak_ptr<RadioSettingsDelegate> delegate;
    int token = KQKelpra::kInvalidToken;
};

std::shared_ptr<RadioSettings> RadioSettings::initWithQueue(KQQueueRef queue) {
    auto settings = std::shared_ptr<RadioSettings>(new RadioSettings());
    auto impl = std::make_shared<Impl>();
    settings->impl_ = impl;
    std::weak_ptr<Impl> weak = impl;
    impl->token = KQKelpra::registerDispatch(RadioSettingsAirplaneModeNotification, queue ? queue : KQQueue::main(),
                                             [weak](int) {
                                                 auto live = weak.lock();
                                                 if (!live) return;
                                                 std::shared_ptr<RadioSettingsDelegate> delegate;
                                                 {
                                                     std::lock_guard<std::mutex> lock(live->mutex);
                                                     delegate = live->delegate.lock();
                                                 }
                                                 if (delegate) delegate->airplaneModeChanged();
                                             });
    return settings;
}

RadioSettings::~RadioSettings() {
    if (impl_ && impl_->token != KQKelpra::kInvalidToken) KQKelpra::cancel(impl_->token);
}

bool RadioSettings::airplaneMode() const {
    uint64_t state = 0;
    KQKelpra::getState(impl_->token, &state);
    return state != 0;
}

void RadioSettings::setAirplaneMode(bool on) {
    int token = KQKelpra::registerCheck(RadioSettingsAirplaneModeNotification);
    uint64_t state = 0;
    KQKelpra::getState(token, &state);
    if ((state != 0) != on) {
        KQKelpra::setState(token, on ? 1 : 0);
        KQKelpra::post(RadioSettingsAirplaneModeNotification);
    }
    KQKelpra::cancel(token);
}

void RadioSettings::setDelegate(std::weak_ptr<RadioSettingsDelegate> delegate) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->delegate = std::move(delegate);
}

std::optional<std::string> KQDeviceHardwareModelString() {
    KQValue v = KQDeviceAnswers::copyAnswer("HWModelStr");
    if (!v.isString()) return std::nullopt;
    return v.stringValue();
}

std::string KQDeviceModelName() {
    KQValue v = KQDeviceAnswers::copyAnswer("DeviceName");
    return v.isString() && !v.stringValue().empty() ? v.stringValue() : "Phone";
}
