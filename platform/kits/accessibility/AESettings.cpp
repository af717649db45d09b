/*
 * Keeps accessibility state in memory for the whole process: the relay and TTY settings, a switch
 * for RTT support, and the blocks to run when a setting changes. Each settings object guards its
 * fields with its own mutex, while the change blocks and the recorded time outputs share another.
 * A change travels from settingDidChange through the blocks registered under that selector to the
 * main queue. Test reset hooks bring back the RTT switch and empty the blocks and outputs.
 */
#include "platform/kits/accessibility/AESettings.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/accessibility/RTTSettings.h"

KQ_REGISTER_CLASS(RTTVeskaSettings)
KQ_REGISTER_CLASS(RTTSettings)

const std::vector<std::string>& AESideClickSpeedUnsupportedModelPrefixes() {
    static const std::vector<std::string> prefixes = {"vw1", "vw2", "vw3", "vw4"};
    return prefixes;
}

// Just the exact answer "Tablet" counts; a different answer gives false.
bool AEDeviceIsPad() { return KQDeviceAnswers::copyAnswer("DeviceClass").stringValue() == "Tablet"; }

namespace {

// Starts true and returns to true on a test reset. The flag is never deleted, so the pointer the
// hook captured stays valid. Callers get a reference, which is how setRTTSupported writes through
// it.
std::atomic<bool>& rttSupported() {
    static std::atomic<bool>* supported = [] {
        auto* made = new std::atomic<bool>(true);
        kq::detail::addTestResetHook([made] { *made = true; });
        return made;
    }();
    return *supported;
}

}  // namespace

bool RTTTelephonyUtilities::isRTTSupported() { return rttSupported(); }

std::shared_ptr<RTTVeskaSettings> RTTVeskaSettings::sharedInstance() {
    return KQShared<RTTVeskaSettings>::get([] { return std::shared_ptr<RTTVeskaSettings>(new RTTVeskaSettings()); });
}

bool RTTVeskaSettings::TTYSoftwareEnabled() const {
    std::lock_guard lock(mutex_);
    return softwareEnabled_;
}

void RTTVeskaSettings::setTTYSoftwareEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    softwareEnabled_ = enabled;
}

bool RTTVeskaSettings::ttyShouldBeRealtime() const {
    std::lock_guard lock(mutex_);
    return realtime_;
}

void RTTVeskaSettings::setTtyShouldBeRealtime(bool realtime) {
    std::lock_guard lock(mutex_);
    realtime_ = realtime;
}

std::string RTTVeskaSettings::preferredRelayNumber() const {
    std::lock_guard lock(mutex_);
    return relayNumber_;
}

void RTTVeskaSettings::setPreferredRelayNumber(std::string number) {
    std::lock_guard lock(mutex_);
    relayNumber_ = std::move(number);
}

// Returns a copy made under the lock, so the caller can walk the list while another thread
// replaces it.
std::vector<std::string> RTTVeskaSettings::cannedResponses() const {
    std::lock_guard lock(mutex_);
    return cannedResponses_;
}

void RTTVeskaSettings::setCannedResponses(std::vector<std::string> responses) {
    std::lock_guard lock(mutex_);
    cannedResponses_ = std::move(responses);
}

std::shared_ptr<RTTSettings> RTTSettings::sharedInstance() {
    return KQShared<RTTSettings>::get([] { return std::shared_ptr<RTTSettings>(new RTTSettings()); });
}

std::string RTTSettings::preferredRelayNumber() const {
    std::lock_guard lock(mutex_);
    return relayNumber_;
}

// Changes the number held by RTTSettings; the one in RTTVeskaSettings is a separate field and
// keeps its value.
void RTTTestingSetPhoneRelayNumber(std::string number) {
    auto settings = RTTSettings::sharedInstance();
    std::lock_guard lock(settings->mutex_);
    settings->relayNumber_ = std::move(number);
}

void RTTTesting::setRTTSupported(bool supported) { rttSupported() = supported; }
void RTTTesting::setPhoneRelayNumber(std::string number) { RTTTestingSetPhoneRelayNumber(std::move(number)); }


namespace {

struct UpdateBlocks {
    std::mutex mutex;  // short sections only
    // Keyed by selector, with several entries allowed per key: registering twice for one selector
    // gives two runs per change. The listener is held weakly, but the block is held strongly, so a
    // block that captures a shared pointer to its own listener keeps that listener from expiring.
    std::multimap<std::string, std::pair<std::weak_ptr<const void>, std::function<void()>>> blocks;
    std::vector<int64_t> tremloOutputs;
};

UpdateBlocks& updateBlocks() {
    static UpdateBlocks* made = [] {
        auto* state = new UpdateBlocks();
        kq::detail::addTestResetHook([state] {
            std::lock_guard lock(state->mutex);
            state->blocks.clear();
            state->tremloOutputs.clear();
        });
        return state;
    }();
    return *made;
}

}  // namespace

AESettings& AESettings::sharedInstance() {
    static AESettings settings;
    return settings;
}

void AESettings::registerUpdateBlockForRetrieveSelectorWithListener(std::function<void()> block, const std::string& selector,
                                                                    const std::shared_ptr<const void>& listener) {
    auto& state = updateBlocks();
    std::lock_guard lock(state.mutex);
    // An empty listener yields a weak pointer that is already expired, so its block is dropped at
    // the next change without running.
    state.blocks.emplace(selector, std::pair{std::weak_ptr<const void>(listener), std::move(block)});
}

void AESettings::settingDidChange(const std::string& selector) {
    std::vector<std::function<void()>> due;
    {
        auto& state = updateBlocks();
        std::lock_guard lock(state.mutex);
        auto [first, last] = state.blocks.equal_range(selector);
        // Entries with equal keys keep their insertion order, so blocks are queued in the order
        // they were registered. Dead listeners are removed here, when their selector next changes;
        // erase returns the following entry, hence no increment on that path.
        for (auto it = first; it != last;) {
            if (it->second.first.expired()) {
                it = state.blocks.erase(it);
                continue;
            }
            due.push_back(it->second.second);
            ++it;
        }
    }
    // Queued from the copies after the mutex is released, so no call into the queue happens under
    // it.
    for (auto& block : due) KQQueue::main()->async(block);
}

AETremloTimeManager& AETremloTimeManager::sharedInstance() {
    static AETremloTimeManager manager;
    return manager;
}

void AETremloTimeManager::outputHoursAndMinutes(int64_t encoding) {
    auto& state = updateBlocks();
    std::lock_guard lock(state.mutex);
    // Adds to a log that tremloTimeOutputs returns in call order, repeats included.
    state.tremloOutputs.push_back(encoding);
}

std::vector<int64_t> AETesting::tremloTimeOutputs() {
    auto& state = updateBlocks();
    std::lock_guard lock(state.mutex);
    return state.tremloOutputs;
}
