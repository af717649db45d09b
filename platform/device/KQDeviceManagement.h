#pragma once

// The device-management profile connection: effective restriction values of
// named settings. Seeded from the "Restrictions" dictionary of
// "/etc/device.plist" under the state root; the test face changes them, and
// each change posts the effective-settings-changed notification (object: the
// shared connection) on the default notification centre.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

extern const char* const KQDeviceManagementEffectiveSettingsChangedNotification;
// "KQDeviceManagementEffectiveSettingsChangedNotification"
extern const char* const KQDeviceManagementSettingAllowPairedWatch;  // "allowPairedWatch"
extern const char* const KQDeviceManagementRestrictionsKey;          // "Restrictions"

enum class KQRestrictionValue : int32_t {
    NotSet = 0,
    Allowed = 1,
    Forbidden = 2,
};

class KQDeviceManagement : public KQObject {
    KQ_CLASS(KQDeviceManagement, KQObject)

public:
    static std::shared_ptr<KQDeviceManagement> sharedConnection();

    // NotSet for unknown settings and for values outside 0-2.
    KQRestrictionValue effectiveBoolValueForSetting(const std::string& setting) const;

protected:
    KQDeviceManagement() = default;
};
