#pragma once

// Asking the privacy-consent service for motion access. The answer is not
// kept by the caller; here every request is recorded (the test face reads
// them back; reset between tests).

#include <cstddef>

#include "platform/core/KQValue.h"

void KQRequestMotionPrivacyConsent(const KQDictionary& options = {});

namespace KQMotionConsentTesting {
size_t requestCount();
}  // namespace KQMotionConsentTesting
