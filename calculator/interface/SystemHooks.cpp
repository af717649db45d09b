/*
 * Both hooks only translate and forward: the click switch goes to the sound service as raw bytes,
 * and the delegate goes to the one shared toolkit keyboard.
 */
#include "calculator/interface/SystemHooks.h"

#include <cstring>

#include "platform/ui/KQSystemSound.h"
#include "platform/ui/UXAccessibility.h"

namespace kq::detail {
namespace {
// T has to be trivially copyable, because its bytes are taken as they lie in memory.
template <class T>
KQData bytesOf(T value)
{
    KQData bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}
}  // namespace
}  // namespace kq::detail

int32_t calc_AudioServicesSetKeyboardClicksEnabled(int32_t enabled)
{
    return KQSystemSound::setProperty(KQFourCharCode("act!"), kq::detail::bytesOf<uint32_t>(kKeyClickSystemSoundID),
                                      kq::detail::bytesOf<int32_t>(enabled));
}

void KeyboardImplementation::setDelegate(const std::shared_ptr<KQObject>& delegate)
{
    // The reader is checked at each call only, so one that starts later needs another call.
    if (!UXAccessibility::isScreenReaderRunning()) return;
    auto keyboard = UXKeyboardImplementation::sharedInstance();
    keyboard->setSuppressUpdateLayout(true);
    keyboard->setDelegate(delegate);
}
