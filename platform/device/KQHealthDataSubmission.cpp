#include "platform/device/KQHealthDataSubmission.h"

#include "platform/device/KQDeviceTesting.h"

const char* const KQDeviceManagementSettingAllowHealthDataSubmission = "allowHealthDataSubmission";

KQRestrictionValue KQHealthDataSubmissionChoice(const KQDeviceManagement& connection) {
    return connection.effectiveBoolValueForSetting(KQDeviceManagementSettingAllowHealthDataSubmission);
}

// The user's own answer is kept where the managed settings are, as the wheelchair choice is.
void KQSetHealthDataSubmissionAllowed(KQDeviceManagement&, bool allowed) {
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowHealthDataSubmission,
                                    static_cast<int32_t>(allowed ? KQRestrictionValue::Allowed : KQRestrictionValue::Forbidden));
}
