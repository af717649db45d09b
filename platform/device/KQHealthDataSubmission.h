#pragma once

// The device-management choice whether health data goes with diagnostics:
// not set until the user answers, then yes (Allowed) or no (Forbidden).

#include "platform/device/KQDeviceManagement.h"

// "allowHealthDataSubmission" (ours).
extern const char* const KQDeviceManagementSettingAllowHealthDataSubmission;

KQRestrictionValue KQHealthDataSubmissionChoice(const KQDeviceManagement& connection);
void KQSetHealthDataSubmissionAllowed(KQDeviceManagement& connection, bool allowed);
