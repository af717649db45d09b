#include "platform/device/KQDeviceManagement.h"
#include "platform/device/KQDeviceState.h"
#include "platform/device/KQDeviceTesting.h"

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"

#include <map>
#include <mutex>
#include <optional>

const char* const KQDeviceManagementEffectiveSettingsChangedNotification =
    "KQDeviceManagementEffectiveSettingsChangedNotification";
const char* const KQDeviceManagementSettingAllowPairedWatch = "allowPairedWatch";
const char* const KQDeviceManagementRestrictionsKey = "Restrictions";
const char* const KQDeviceManagementSettingAllowEraseContentAndSettings = "allowEraseContentAndSettings";
const char* const KQDeviceManagementSettingForceWristDetection = "forceWristDetection";
const char* const KQDeviceManagementPasscodeKey = "Passcode";

namespace {

struct ManagementState {
    std::mutex lock;  // short sections only
    std::optional<std::map<std::string, int32_t>> values;  // seeded from the file on first use
    struct Passcode {
        bool set = false;
        int32_t unlockScreenType = 0;
        std::optional<int32_t> maximumFailedAttempts;
    };
    std::optional<Passcode> passcode;  // likewise
};

ManagementState& managementState() {
    static ManagementState s;
    return s;
}

std::map<std::string, int32_t>& valuesLocked(ManagementState& s) {
    if (!s.values) {
        s.values.emplace();
        KQValue restrictions = kq::detail::deviceFacts().get(KQDeviceManagementRestrictionsKey);
        for (const auto& [key, value] : restrictions.dictionaryValue())
            if (key.isString() && value.isInteger()) (*s.values)[key.stringValue()] = value.intValue();
    }
    return *s.values;
}

ManagementState::Passcode& passcodeLocked(ManagementState& s) {
    if (!s.passcode) {
        s.passcode.emplace();
        KQValue facts = kq::detail::deviceFacts().get(KQDeviceManagementPasscodeKey);
        if (facts.isDictionary()) {
            KQDictionary d = facts.dictionaryValue();
            s.passcode->set = d.get("PasscodeSet").boolValue();
            s.passcode->unlockScreenType = d.get("UnlockScreenType").intValue();
            if (d.get("MaximumFailedPasscodeAttempts").isInteger())
                s.passcode->maximumFailedAttempts = d.get("MaximumFailedPasscodeAttempts").intValue();
        }
    }
    return *s.passcode;
}

} // namespace

bool KQDeviceManagement::isPasscodeSet() const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return passcodeLocked(s).set;
}

int32_t KQDeviceManagement::unlockScreenType() const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return passcodeLocked(s).unlockScreenType;
}

std::optional<int32_t> KQDeviceManagement::maximumFailedPasscodeAttempts() const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    return passcodeLocked(s).maximumFailedAttempts;
}

void KQDeviceTesting::setPasscodeSet(bool set) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    passcodeLocked(s).set = set;
}

void KQDeviceTesting::setUnlockScreenType(int32_t type) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    passcodeLocked(s).unlockScreenType = type;
}

void KQDeviceTesting::setMaximumFailedPasscodeAttempts(std::optional<int32_t> maximum) {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    passcodeLocked(s).maximumFailedAttempts = maximum;
}

std::shared_ptr<KQDeviceManagement> KQDeviceManagement::sharedConnection() {
    return KQShared<KQDeviceManagement>::get([] { return std::shared_ptr<KQDeviceManagement>(new KQDeviceManagement()); });
}

KQRestrictionValue KQDeviceManagement::effectiveBoolValueForSetting(const std::string& setting) const {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    auto& values = valuesLocked(s);
    auto it = values.find(setting);
    if (it == values.end() || it->second < 0 || it->second > 2) return KQRestrictionValue::NotSet;
    return static_cast<KQRestrictionValue>(it->second);
}

void kq::detail::resetDeviceManagement() {
    auto& s = managementState();
    std::lock_guard guard(s.lock);
    s.values.reset();
    s.passcode.reset();
}

void KQDeviceTesting::setRestriction(const std::string& setting, int32_t value) {
    {
        auto& s = managementState();
        std::lock_guard guard(s.lock);
        valuesLocked(s)[setting] = value;
    }
    auto connection = KQDeviceManagement::sharedConnection();
    KQNotificationCenter::defaultCenter().postNotificationName(KQDeviceManagementEffectiveSettingsChangedNotification,
                                                               connection.get());
}
