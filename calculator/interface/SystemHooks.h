#pragma once

// Small hooks into platform services: the key-click switch and the
// screen-reader keyboard delegate.

#include <cstdint>
#include <memory>

#include "platform/core/KQObject.h"

inline constexpr uint32_t kKeyClickSystemSoundID = 1104;

// Switches the key-click sound for this process on the system sound service;
// the service's status, which callers ignore.
int32_t calc_AudioServicesSetKeyboardClicksEnabled(int32_t enabled);

class KeyboardImplementation : public KQObject {
    KQ_CLASS(KeyboardImplementation, KQObject)

public:
    // While the screen reader runs, makes `delegate` the toolkit keyboard's
    // delegate (with its layout updates suppressed); otherwise does nothing.
    static void setDelegate(const std::shared_ptr<KQObject>& delegate);

protected:
    KeyboardImplementation() = default;
};
