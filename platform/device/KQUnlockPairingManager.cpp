#include "platform/device/KQUnlockPairingManager.h"

#include <deque>
#include <mutex>
#include <set>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

namespace {

struct PairingState {
    std::mutex lock;
    std::set<std::string> enabled;
    std::deque<KQErrorRef> scripted;
    std::vector<KQUnlockPairingTesting::EnableCall> enableCalls;
    std::vector<std::string> disableCalls;
    KQQueueRef queue;
};

PairingState& pairingState() {
    static PairingState* state = [] {
        auto* s = new PairingState();
        kq::detail::addTestResetHook([s] {
            std::lock_guard guard(s->lock);
            s->enabled.clear();
            s->scripted.clear();
            s->enableCalls.clear();
            s->disableCalls.clear();
            s->queue = nullptr;
        });
        return s;
    }();
    return *state;
}

// Made per test run, like every queue.
KQQueueRef managerQueueLocked(PairingState& s) {
    if (!s.queue) s.queue = KQQueue::serial("com.kq.unlockpairing");
    return s.queue;
}

}  // namespace

std::shared_ptr<KQUnlockPairingManager> KQUnlockPairingManager::sharedInstance() {
    return KQShared<KQUnlockPairingManager>::get(
        [] { return std::shared_ptr<KQUnlockPairingManager>(new KQUnlockPairingManager()); });
}

void KQUnlockPairingManager::enableUnlockWithDevice(const std::string& deviceID, const KQData& key,
                                                    const std::string& passcode,
                                                    std::function<void(bool, const KQErrorRef&)> completionHandler) {
    KQErrorRef error;
    KQQueueRef queue;
    {
        auto& s = pairingState();
        queue = managerQueueLocked(s);
        std::lock_guard guard(s.lock);
        s.enableCalls.push_back({deviceID, key, passcode});
        if (!s.scripted.empty()) {
            error = s.scripted.front();
            s.scripted.pop_front();
        }
        if (!error) s.enabled.insert(deviceID);
    }
    if (!completionHandler) return;
    queue->async([completionHandler = std::move(completionHandler), error] { completionHandler(!error, error); });
}

void KQUnlockPairingManager::disableUnlockWithDevice(const std::string& deviceID) {
    auto& s = pairingState();
    std::lock_guard guard(s.lock);
    s.disableCalls.push_back(deviceID);
    s.enabled.erase(deviceID);
}

bool KQUnlockPairingManager::isUnlockEnabledWithDevice(const std::string& deviceID) const {
    auto& s = pairingState();
    std::lock_guard guard(s.lock);
    return s.enabled.count(deviceID) != 0;
}

void KQUnlockPairingTesting::scriptEnableResults(std::vector<KQErrorRef> results) {
    auto& s = pairingState();
    std::lock_guard guard(s.lock);
    s.scripted.assign(results.begin(), results.end());
}

std::vector<KQUnlockPairingTesting::EnableCall> KQUnlockPairingTesting::enableCalls() {
    auto& s = pairingState();
    std::lock_guard guard(s.lock);
    return s.enableCalls;
}

std::vector<std::string> KQUnlockPairingTesting::disableCalls() {
    auto& s = pairingState();
    std::lock_guard guard(s.lock);
    return s.disableCalls;
}
