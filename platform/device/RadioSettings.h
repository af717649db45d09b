#pragma once

// The radio preferences: airplane mode. The switch is a system-wide state
// ("com.kq.radios.airplanemode", 1 on), so every process and every fresh
// object answers the current value. Each object tells its delegate of
// changes on the queue it was made with.
//
// Also the device-model answers the phone screens read: the hardware model
// string (answer "HWModelStr", possibly absent) and the model name (answer
// "DeviceName", "Phone" when absent; "Slabrin" for tablets, "Muvelo" for
// media players).

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char RadioSettingsAirplaneModeNotification[] = "com.kq.radios.airplanemode";

class RadioSettingsDelegate {
public:
    virtual ~RadioSettingsDelegate() = default;
    virtual void airplaneModeChanged() = 0;
};

class RadioSettings : public KQObject {
    KQ_CLASS(RadioSettings, KQObject)

public:
    // None queue: the main queue.
    static std::shared_ptr<RadioSettings> initWithQueue(KQQueueRef queue);
    static std::shared_ptr<RadioSettings> init() { return initWithQueue(nullptr); }
    ~RadioSettings() override;

    bool airplaneMode() const;
    void setAirplaneMode(bool on);
    void setDelegate(std::weak_ptr<RadioSettingsDelegate> delegate);

protected:
    RadioSettings() = default;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};
using RadioSettingsRef = std::shared_ptr<RadioSettings>;

std::optional<std::string> KQDeviceHardwareModelString();
std::string KQDeviceModelName();
