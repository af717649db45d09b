/*
 * Keeps a bounded, process-wide list of the bundle IDs allowed to start playback for a while,
 * under one mutex; requests append to it, and the test class returns a copy or empties it.
 */
#include "platform/media/KQAudioController.h"

#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct AudioState {
    std::mutex mutex;
    std::vector<std::string> apps;
};

AudioState& audioState() {
    static AudioState* state = [] {
        auto* made = new AudioState();
        kq::detail::addTestResetHook([] { KQAudioControllerTesting::reset(); });
        return made;
    }();
    return *state;
}

constexpr size_t kKept = 256;

}  // namespace

bool KQAudioController::setAllowAppToInitiatePlaybackTemporarily(const std::string& bundleID) {
    if (bundleID.empty()) return false;
    auto& st = audioState();
    std::lock_guard<std::mutex> lock(st.mutex);
    // Drops the oldest entry at 256, so the 257th request still leaves 256. A repeated ID is
    // appended again and takes a place of its own.
    if (st.apps.size() >= kKept) st.apps.erase(st.apps.begin());
    st.apps.push_back(bundleID);
    return true;
}

std::vector<std::string> KQAudioControllerTesting::temporaryPlaybackApps() {
    auto& st = audioState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.apps;
}

void KQAudioControllerTesting::reset() {
    auto& st = audioState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.apps.clear();
}
