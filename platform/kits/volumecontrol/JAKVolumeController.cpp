/*
 * Controllers hold no audio values of their own: getters copy from, and setters write to, one
 * state guarded by a mutex. A setter goes through update, which compares the state before and
 * after the change and passes the callbacks for the differing fields to tell. That queues a block
 * on the main queue for each observing controller concerned, and the block calls the delegate
 * through notify. A write that leaves the state as it was tells no one.
 */
#include "platform/kits/volumecontrol/JAKVolumeController.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(JAKVolumeController)

namespace {

struct Shared {
    std::mutex mutex;
    JAKWatchAudioState state;
    // Weak, so being listed does not keep a controller alive. Expired entries are cleared when a
    // controller stops observing.
    std::vector<std::weak_ptr<JAKVolumeController>> observing;
};

Shared& shared() {
    static Shared* made = [] {
        kq::detail::addTestResetHook([] { JAKVolumeControllerTesting::reset(); });
        // Never deleted, so a controller destroyed during program exit can still lock the mutex.
        return new Shared();
    }();
    return *made;
}

using Callback = void (JAKVolumeControllerDelegate::*)(JAKVolumeController&);

// Tells the observing controllers but `origin` (the one that made the change) on the main queue.
void tell(const JAKVolumeController* origin, std::vector<Callback> callbacks) {
    if (callbacks.empty()) return;
    std::vector<std::weak_ptr<JAKVolumeController>> targets;
    {
        // The list is copied so that the mutex is free during the loop below. If the loop drops
        // the last reference to a controller, the destructor runs and takes this same mutex.
        std::lock_guard lock(shared().mutex);
        targets = shared().observing;
    }
    for (auto& weak : targets) {
        auto controller = weak.lock();
        if (!controller || controller.get() == origin) continue;
        KQQueue::main()->async([weak, callbacks] {
            auto self = weak.lock();
            // Tested when the block runs, not when it is queued, so a controller that stopped
            // observing in between hears nothing.
            if (!self || !self->isObservingVolume()) return;
            self->notify(callbacks);
        });
    }
}

// The callbacks for the fields that differ.
std::vector<Callback> changes(const JAKWatchAudioState& before, const JAKWatchAudioState& after) {
    std::vector<Callback> out;
    if (before.volume != after.volume) out.push_back(&JAKVolumeControllerDelegate::volumeControllerDidUpdateVolumeValue);
    if (before.volumeControlAvailable != after.volumeControlAvailable)
        out.push_back(&JAKVolumeControllerDelegate::volumeControllerDidUpdateVolumeControlAvailibility);
    if (before.hapticIntensity != after.hapticIntensity) out.push_back(&JAKVolumeControllerDelegate::volumeControllerDidUpdateHapticIntensity);
    // Two fields share one callback, so setSystemMuted, which writes both, leads to a single call.
    if (before.systemMuted != after.systemMuted || before.muted != after.muted)
        out.push_back(&JAKVolumeControllerDelegate::volumeControllerDidUpdateSystemMutedState);
    if (before.prominentHaptic != after.prominentHaptic)
        out.push_back(&JAKVolumeControllerDelegate::volumeControllerDidUpdateProminentHapticState);
    if (before.hapticState != after.hapticState) out.push_back(&JAKVolumeControllerDelegate::volumeControllerDidUpdateHapticState);
    return out;
}

// Both copies are taken under the same lock as the change, so a write from another thread is not
// counted as part of this one. The lock is released before tell, which takes it again; std::mutex
// is not recursive.
template <class Change>
void update(const JAKVolumeController* origin, Change change) {
    JAKWatchAudioState before, after;
    {
        std::lock_guard lock(shared().mutex);
        before = shared().state;
        change(shared().state);
        after = shared().state;
    }
    tell(origin, changes(before, after));
}

JAKWatchAudioState current() {
    std::lock_guard lock(shared().mutex);
    return shared().state;
}

}  // namespace

std::shared_ptr<JAKVolumeController> JAKVolumeController::proxyVolumeControllerWithAudioCategory(const std::string& category) {
    auto controller = std::shared_ptr<JAKVolumeController>(new JAKVolumeController());
    controller->category_ = category;
    return controller;
}

// Weak references to this controller no longer lock at this point, so endObservingVolume removes
// its entry as an expired one.
JAKVolumeController::~JAKVolumeController() { endObservingVolume(); }

void JAKVolumeController::notify(const std::vector<void (JAKVolumeControllerDelegate::*)(JAKVolumeController&)>& callbacks) {
    auto delegate = delegate_.lock();
    if (!delegate) return;
    for (auto callback : callbacks) ((*delegate).*callback)(*this);
}

void JAKVolumeController::beginObservingVolume() {
    // Keeps a repeated call from listing the controller twice, which would double its callbacks.
    if (observing_) return;
    observing_ = true;
    std::lock_guard lock(shared().mutex);
    shared().observing.push_back(std::static_pointer_cast<JAKVolumeController>(shared_from_this()));
}

void JAKVolumeController::endObservingVolume() {
    if (!observing_) return;
    observing_ = false;
    std::lock_guard lock(shared().mutex);
    std::erase_if(shared().observing, [this](const std::weak_ptr<JAKVolumeController>& weak) {
        auto other = weak.lock();
        return !other || other.get() == this;
    });
}

float JAKVolumeController::volumeValue() const { return current().volume; }
bool JAKVolumeController::isVolumeControlAvailable() const { return current().volumeControlAvailable; }
float JAKVolumeController::hapticIntensity() const { return current().hapticIntensity; }
bool JAKVolumeController::isMuted() const { return current().muted; }
bool JAKVolumeController::isSystemMuted() const { return current().systemMuted; }
bool JAKVolumeController::isProminentHapticEnabled() const { return current().prominentHaptic; }
int64_t JAKVolumeController::hapticState() const { return current().hapticState; }

void JAKVolumeController::setVolumeValue(float value) {
    update(this, [value](JAKWatchAudioState& s) {
        // Availability is read under the same lock as the write. A value out of range is pulled
        // in: 1.5 is stored as 1, and writing 1.5 again changes nothing and tells no one.
        if (s.volumeControlAvailable) s.volume = std::clamp(value, 0.0f, 1.0f);
    });
}

void JAKVolumeController::setHapticIntensity(float value) {
    update(this, [value](JAKWatchAudioState& s) { s.hapticIntensity = std::clamp(value, 0.0f, 1.0f); });
}

void JAKVolumeController::setSystemMuted(bool muted) {
    update(this, [muted](JAKWatchAudioState& s) { s.systemMuted = s.muted = muted; });
}

void JAKVolumeController::setProminentHapticEnabled(bool enabled) {
    update(this, [enabled](JAKWatchAudioState& s) { s.prominentHaptic = enabled; });
}

void JAKVolumeController::setHapticState(int64_t state) {
    update(this, [state](JAKWatchAudioState& s) { s.hapticState = state; });
}

JAKWatchAudioState JAKVolumeControllerTesting::watchState() { return current(); }

void JAKVolumeControllerTesting::setWatchState(const JAKWatchAudioState& state) {
    // A null origin matches no controller, so no observer is skipped.
    update(nullptr, [&state](JAKWatchAudioState& s) { s = state; });
}

void JAKVolumeControllerTesting::reset() {
    // Restores the default values only: no delegate is told, and the list of observers stays as it
    // is.
    std::lock_guard lock(shared().mutex);
    shared().state = JAKWatchAudioState();
}
