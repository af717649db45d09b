#pragma once

// The proxy volume controller: the watch's alert volume, mute, haptic
// strength, prominent haptic and haptic alert state, seen from the phone.
// The watch's values live in one process-wide state that the test face and
// sessions script; a change made by one controller is told to the delegates
// of the other observing controllers, a change of the watch's side to all of
// them, on the main queue.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

class JAKVolumeController;

class JAKVolumeControllerDelegate {
public:
    virtual ~JAKVolumeControllerDelegate() = default;
    virtual void volumeControllerDidUpdateVolumeValue(JAKVolumeController&) {}
    virtual void volumeControllerDidUpdateVolumeControlAvailibility(JAKVolumeController&) {}
    virtual void volumeControllerDidUpdateHapticIntensity(JAKVolumeController&) {}
    virtual void volumeControllerDidUpdateSystemMutedState(JAKVolumeController&) {}
    virtual void volumeControllerDidUpdateProminentHapticState(JAKVolumeController&) {}
    virtual void volumeControllerDidUpdateHapticState(JAKVolumeController&) {}
};

// What the watch reports.
struct JAKWatchAudioState {
    float volume = 0.5f;
    bool volumeControlAvailable = true;
    float hapticIntensity = 0.5f;
    bool muted = false;
    bool systemMuted = false;
    bool prominentHaptic = false;
    // 0 haptic alerts off, 1 default haptic, 2 prominent haptic.
    int64_t hapticState = 1;
};

class JAKVolumeController : public KQObject {
    KQ_CLASS(JAKVolumeController, KQObject)

public:
    static std::shared_ptr<JAKVolumeController> proxyVolumeControllerWithAudioCategory(const std::string& category);
    ~JAKVolumeController() override;

    const std::string& audioCategory() const { return category_; }
    // Held weakly.
    void setDelegate(const std::shared_ptr<JAKVolumeControllerDelegate>& delegate) { delegate_ = delegate; }
    void beginObservingVolume();
    void endObservingVolume();
    bool isObservingVolume() const { return observing_; }

    float volumeValue() const;
    // Dropped while volume control is unavailable.
    void setVolumeValue(float value);
    bool isVolumeControlAvailable() const;
    float hapticIntensity() const;
    void setHapticIntensity(float value);
    bool isMuted() const;
    bool isSystemMuted() const;
    void setSystemMuted(bool muted);
    bool isProminentHapticEnabled() const;
    void setProminentHapticEnabled(bool enabled);
    int64_t hapticState() const;
    void setHapticState(int64_t state);

    // Runs the callbacks on the delegate, if it is still there (the shared state's fan-out).
    void notify(const std::vector<void (JAKVolumeControllerDelegate::*)(JAKVolumeController&)>& callbacks);

protected:
    JAKVolumeController() = default;

private:
    std::string category_;
    std::weak_ptr<JAKVolumeControllerDelegate> delegate_;
    bool observing_ = false;
};

namespace JAKVolumeControllerTesting {
JAKWatchAudioState watchState();
// The watch changed its values: every observing controller's delegate hears of each changed one.
void setWatchState(const JAKWatchAudioState& state);
void reset();
}  // namespace JAKVolumeControllerTesting
