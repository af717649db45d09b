#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceState.h"
#include "platform/device/KQDeviceTesting.h"

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

const char* const KQDeviceAnswerUniqueDeviceID = "UniqueDeviceID";
const char* const KQDeviceAnswerProductType = "ProductType";
const char* const KQDeviceAnswerChipID = "ChipID";
const char* const KQDeviceAnswerSerialNumber = "SerialNumber";
const char* const KQDeviceAnswerUserAssignedDeviceName = "UserAssignedDeviceName";
const char* const KQDeviceAnswerInternalBuild = "InternalBuild";
const char* const KQDeviceAnswerCapabilitiesKey = "Capabilities";
const char* const KQDeviceCapabilityWatchCompanion = "watch-companion";
const char* const KQDeviceCapabilityPressTouch = "press-touch";
const char* const KQDeviceCapabilityAssistant = "assistant";
const char* const KQDeviceCapabilityDictation = "dictation";

namespace kq::detail {
namespace {

struct Observer {
    std::vector<std::string> keys;
    KQQueueRef queue;
    KQDeviceAnswers::ChangeHandler handler;
};

struct DeviceAnswersState {
    std::mutex lock;  // short sections only
    std::optional<KQDictionary> facts;          // cached contents of the file
    std::optional<bool> overridden;             // internal-install override set by tests
    std::map<std::string, KQValue> answers;     // seeded by tests; nil hides the file's answer
    std::map<std::string, bool> capabilities;   // seeded by tests
    std::map<uint64_t, std::shared_ptr<Observer>> observers;
    uint64_t nextToken = 1;
};

DeviceAnswersState& state() {
    // Never destroyed: observers hold queues, which must not be torn down at exit.
    static DeviceAnswersState* s = new DeviceAnswersState();
    return *s;
}

KQDictionary readFacts() {
    const std::string path = KQRoot::resolve("/etc/device.plist");
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return {};
    KQErrorRef error;
    KQValue facts = KQPlist::read(path, &error);
    return facts.isDictionary() ? facts.dictionaryValue() : KQDictionary();
}

// Reading a small file never waits on queue work, so a plain lock is enough.
const KQDictionary& factsLocked(DeviceAnswersState& s) {
    if (!s.facts) s.facts = readFacts();
    return *s.facts;
}

KQValue answerLocked(DeviceAnswersState& s, const std::string& key) {
    if (auto it = s.answers.find(key); it != s.answers.end()) return it->second;
    return factsLocked(s).get(key);
}

bool isTrue(const KQValue& v) { return v.isNumber() && v.boolValue(); }

// Tests reset the cache with the rest of the process-wide state.
[[maybe_unused]] const bool registeredReset = [] {
    kq::detail::addTestResetHook([] { KQDeviceTesting::reset(); });
    return true;
}();

void notifyChange(const std::string& key) {
    auto& s = state();
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard guard(s.lock);
        for (const auto& [token, o] : s.observers) {
            if (o->keys.empty() || std::find(o->keys.begin(), o->keys.end(), key) != o->keys.end())
                targets.push_back(o);
        }
    }
    for (auto& o : targets) {
        std::weak_ptr<Observer> weak = o;
        o->queue->async([weak, key] {
            // Removed observers hear nothing more.
            if (auto live = weak.lock()) live->handler(key);
        });
    }
}

} // namespace

KQDictionary deviceFacts() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    return factsLocked(s);
}

} // namespace kq::detail

bool KQDeviceAnswers::isInternalInstall() {
    auto& s = kq::detail::state();
    std::lock_guard guard(s.lock);
    if (s.overridden) return *s.overridden;
    return kq::detail::isTrue(kq::detail::answerLocked(s, KQDeviceAnswerInternalBuild));
}

KQValue KQDeviceAnswers::copyAnswer(const std::string& key) {
    auto& s = kq::detail::state();
    std::lock_guard guard(s.lock);
    return kq::detail::answerLocked(s, key);
}

bool KQDeviceAnswers::boolAnswer(const std::string& key) { return kq::detail::isTrue(copyAnswer(key)); }

bool KQDeviceAnswers::hasCapability(const std::string& capability) {
    auto& s = kq::detail::state();
    std::lock_guard guard(s.lock);
    if (auto it = s.capabilities.find(capability); it != s.capabilities.end()) return it->second;
    KQValue all = kq::detail::factsLocked(s).get(KQDeviceAnswerCapabilitiesKey);
    if (all.isDictionary()) return kq::detail::isTrue(all.dictionaryValue().get(capability));
    if (all.isArray()) return all.arrayValue().contains(KQValue(capability));
    return false;
}

uint64_t KQDeviceAnswers::addChangeObserver(std::vector<std::string> keys, KQQueueRef queue, ChangeHandler handler) {
    if (!queue || !handler) return 0;
    auto& s = kq::detail::state();
    std::lock_guard guard(s.lock);
    const uint64_t token = s.nextToken++;
    s.observers[token] = std::make_shared<kq::detail::Observer>(
        kq::detail::Observer{std::move(keys), std::move(queue), std::move(handler)});
    return token;
}

void KQDeviceAnswers::removeChangeObserver(uint64_t token) {
    auto& s = kq::detail::state();
    std::shared_ptr<kq::detail::Observer> dropped;
    std::lock_guard guard(s.lock);
    if (auto it = s.observers.find(token); it != s.observers.end()) {
        dropped = std::move(it->second);
        s.observers.erase(it);
    }
}

void KQDeviceTesting::setInternalInstall(std::optional<bool> value) {
    auto& s = kq::detail::state();
    std::lock_guard guard(s.lock);
    s.overridden = value;
}

void KQDeviceTesting::setAnswer(const std::string& key, KQValue value) {
    auto& s = kq::detail::state();
    bool changed;
    {
        std::lock_guard guard(s.lock);
        changed = !(kq::detail::answerLocked(s, key) == value);
        s.answers[key] = std::move(value);
    }
    if (changed) kq::detail::notifyChange(key);
}

void KQDeviceTesting::setCapability(const std::string& capability, bool present) {
    auto& s = kq::detail::state();
    std::lock_guard guard(s.lock);
    s.capabilities[capability] = present;
}

void KQDeviceTesting::reset() {
    {
        auto& s = kq::detail::state();
        std::map<uint64_t, std::shared_ptr<kq::detail::Observer>> dropped;
        std::lock_guard guard(s.lock);
        s.facts.reset();
        s.overridden.reset();
        s.answers.clear();
        s.capabilities.clear();
        dropped.swap(s.observers);
    }
    kq::detail::resetLockState();
    kq::detail::resetDeviceManagement();
}
