/*
 * Answers the heart-rate settings from three places: detection flags and thresholds from the
 * notifications domain, heart rate itself from the watch's privacy domain, and the remaining
 * switches from a mutex-guarded struct in memory that tests fill. The stored settings are read
 * again on every call, so a written change shows at the next question.
 */
#include "platform/stores/health/XJHeartSettings.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJDomainAccessor.h"

namespace {

struct Switches {
    std::mutex mutex;
    XJHeartSwitches values;
};

Switches& switches() {
    // Made on first use and never freed, so the reset hook is added once and its pointer stays
    // valid.
    static Switches* s = [] {
        auto* made = new Switches();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->values = {};
        });
        return made;
    }();
    return *s;
}

// Returns a copy, so callers read the switches without holding the lock.
XJHeartSwitches current() {
    std::lock_guard lock(switches().mutex);
    return switches().values;
}

KQValue stored(const char* key) {
    auto defaults = KQUserDefaults::initWithSuiteName(kXJHeartRateNotificationsPreferencesDomain);
    return defaults ? defaults->objectForKey(key) : KQValue();
}

int64_t threshold(const char* key, int64_t fallback) {
    KQValue value = stored(key);
    // Anything but a number, including a key never written, gives the fallback: with no
    // tachycardia threshold stored the answer is 120, with 130 stored it is 130.
    return value.isNumber() ? value.integerValue() : fallback;
}

}  // namespace

bool XJHeartSettingsUtilities::isHeartRateEnabled() {
    auto watch = QEJDomainAccessor::initWithDomain(kXJFitnessPrivacyPreferencesDomain);
    if (!watch) return true;
    // Comes before the read, so that it sees the domain's synced state.
    watch->synchronize();
    bool valid = false;
    const bool on = watch->boolForKeyKeyExistsAndHasValidFormat(kXJFitnessPrivacyKeyEnableHeartRate, &valid);
    // Only a valid stored false turns heart rate off; a missing or malformed value counts as on.
    return !valid || on;
}
bool XJHeartSettingsUtilities::isWristDetectionEnabled() { return current().wristDetectionEnabled; }
bool XJHeartSettingsUtilities::isBackgroundHeartRateEnabled() { return current().backgroundHeartRateEnabled; }
bool XJHeartSettingsUtilities::isTachycardiaDetectionEnabled() {
    return stored(kXJHeartRateKeyEnableStationaryDiscordanceDetection).boolValue();
}
bool XJHeartSettingsUtilities::isBradycardiaDetectionEnabled() {
    return stored(kXJHeartRateKeyEnableBradycardiaDetection).boolValue();
}
int64_t XJHeartSettingsUtilities::tachycardiaThresholdHeartRate() {
    return threshold(kXJHeartRateKeyStationaryDiscordanceMinimumBPM, XJHeartSettingsTachycardiaThresholdHeartRateDefault);
}
int64_t XJHeartSettingsUtilities::bradycardiaThresholdHeartRate() {
    return threshold(kXJHeartRateKeyBradycardiaThresholdBPM, XJHeartSettingsBradycardiaThresholdHeartRateDefault);
}
bool XJHeartSettingsUtilities::isBradycardiaDetectionSupportedOnActiveWatch() {
    return current().bradycardiaSupportedOnActiveWatch;
}
bool XJHeartSettingsUtilities::isBradycardiaDetectionSupportedOnAllWatches() {
    return current().bradycardiaSupportedOnAllWatches;
}

namespace XJHealthStoreTesting {
void setHeartSwitches(const XJHeartSwitches& values) {
    {
        // The lock covers just the struct and is released before the watch's domain is written.
        std::lock_guard lock(switches().mutex);
        switches().values = values;
    }
    // Needed because isHeartRateEnabled reads the watch's domain, not the struct.
    setWatchHeartRateEnabled(values.heartRateEnabled);
}

void setWatchHeartRateEnabled(bool enabled) {
    // Without a watch nothing is written, and isHeartRateEnabled goes on answering true.
    if (auto watch = QEJDomainAccessor::initWithDomain(kXJFitnessPrivacyPreferencesDomain))
        watch->setBoolForKey(enabled, kXJFitnessPrivacyKeyEnableHeartRate);
}
}  // namespace XJHealthStoreTesting
