#include "phone/carscreen/PHDashloVoicemailAudio.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {
struct SharedAudio {
    std::mutex mutex;
    std::shared_ptr<PHDashloVoicemailAudio> audio;
};
SharedAudio& sharedAudio() {
    return *KQShared<SharedAudio>::get([] { return std::make_shared<SharedAudio>(); });
}
}  // namespace

std::shared_ptr<PHDashloVoicemailAudio> PHDashloSharedVoicemailAudio() {
    auto& s = sharedAudio();
    std::lock_guard lock(s.mutex);
    return s.audio;
}

void PHDashloSetSharedVoicemailAudio(std::shared_ptr<PHDashloVoicemailAudio> audio) {
    auto& s = sharedAudio();
    std::lock_guard lock(s.mutex);
    s.audio = std::move(audio);
}
