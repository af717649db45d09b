#include "twinunlock/core/XQSecurityDefaults.h"

#include "platform/devicelink/QLXService.h"

KQ_REGISTER_CLASS(XQSecurityDefaults)

namespace {
// The base class's binding option the lockout values are bound with.
constexpr uint32_t kBindingOption = 1;
}  // namespace

XQSecurityDefaults::XQSecurityDefaults() : KQDefaultsDomain(XQSecurityDefaultsDomain) {}

std::shared_ptr<XQSecurityDefaults> XQSecurityDefaults::init() {
    auto defaults = std::shared_ptr<XQSecurityDefaults>(new XQSecurityDefaults());
    defaults->setUpDefaults();
    return defaults;
}

void XQSecurityDefaults::bindAndRegisterDefaults() {
    bindProperty("pendingWipe", XQDefaultKeyDeviceLockPendingWipe, {}, kBindingOption);
    bindProperty("blockedForPasscode", XQDefaultKeyBlockedForPasscode, {}, kBindingOption);
    bindProperty("numberOfFailedPasscodeAttempts", XQDefaultKeyNumberOfFailedPasscodeAttempts, {}, kBindingOption);
    bindProperty("unblockTimeSinceReferenceDate", XQDefaultKeyUnblockTimeIntervalSinceReferenceDate, {}, kBindingOption);
    bindProperty("blockStateGeneration", XQDefaultKeyDeviceLockBlockStateGeneration, {}, kBindingOption);
}
