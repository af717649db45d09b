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

namespace {

struct ManagementState {
    std::mutex lock;  // short sections only
    std::optional<std::map<std::string, int32_t>> values;  // seeded from the file on first use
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

} // namespace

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
