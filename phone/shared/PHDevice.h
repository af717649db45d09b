#pragma once

// The phone app's model of device state: the cellular radio (off in
// airplane mode), the ring/silent switch, the dual-SIM question and the
// audio-route glyph. State lives on the device's serial queue; each real
// change posts its notification once, on the main queue, after the getter
// already answers the new value.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/device/RadioSettings.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char PHDeviceCellularRadioEnabledDidChangeNotification[] =
    "PHDeviceCellularRadioEnabledDidChangeNotification";
inline constexpr const char PHDeviceRingerSwitchDidChangeNotification[] = "PHDeviceRingerSwitchDidChangeNotification";
inline constexpr const char PHDeviceRingerStateNotification[] = "com.orvane.plinthor.ringerstate";

// The telephony interface kit's route glyphs.
inline constexpr const char PHAudioRouteGlyphTablet[] = "KJAudioRouteGlyphTablet";
inline constexpr const char PHAudioRouteGlyphMediaPlayer[] = "KJAudioRouteGlyphMediaPlayer";
inline constexpr const char PHAudioRouteGlyphPhone[] = "KJAudioRouteGlyphPhone";

class PHDevice : public KQObject, public RadioSettingsDelegate {
    KQ_CLASS(PHDevice, KQObject)

public:
    static std::shared_ptr<PHDevice> currentDevice();
    static std::shared_ptr<PHDevice> init();
    ~PHDevice() override;

    // Whether the hardware model string is one of the dual-SIM models
    // (exact, case-sensitive); decided once per process.
    static bool isDyadixCapable();

    bool isCellularRadioEnabled() const;
    bool isRingerSwitchEnabled() const;
    void setCellularRadioEnabled(bool enabled);
    void setRingerSwitchEnabled(bool enabled);
    bool fetchCellularRadioEnabled() const;
    bool fetchRingerSwitchEnabled() const;
    uint64_t stateForNotifyToken(int32_t token) const;
    void registerForRingerStateNotifications();
    void unregisterForRingerStateNotifications();
    void airplaneModeChanged() override;

    RadioSettingsRef radiosPreferences() const;
    // Written on the device queue, so no reader sees a half-written pointer.
    void setRadioSettings(RadioSettingsRef settings);
    // The glyph's image name for the device's model.
    std::string audioRouteGlyphImage() const;

    const KQQueueRef& dispatchQueue() const { return queue_; }
    int32_t ringerStateNotifyToken() const { return ringerToken_; }
    bool proximitySensorState() const { return proximity_; }
    void setProximitySensorState(bool state) { proximity_ = state; }

protected:
    PHDevice() = default;

private:
    void onQueue(const std::function<void()>& block) const;
    bool cellularRadioEnabled_ = false;
    bool ringerSwitchEnabled_ = false;
    bool proximity_ = false;
    int32_t ringerToken_ = -1;
    KQQueueRef queue_;
    RadioSettingsRef radios_;
};
using PHDeviceRef = std::shared_ptr<PHDevice>;

// The dual-SIM model set, one configuration table.
const std::vector<std::string>& PHDeviceDyadixModels();
