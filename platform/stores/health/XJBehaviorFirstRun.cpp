/*
 * Answers the first-run, telephony and watch-capability questions by asking the standard defaults,
 * the device answers and the paired-device registry on each call. The one piece of state held here
 * is the SOS flag, which a testing setter writes and the reset hook clears.
 */
#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"

namespace {

std::atomic<bool>& pairedWatchSOSMode() {
    static std::atomic<bool>* sos = [] {
        auto* made = new std::atomic<bool>(false);
        kq::detail::addTestResetHook([made] { made->store(false); });
        return made;
    }();
    return *sos;
}

}  // namespace

bool _XJBehavior::shouldShowPathmate() {
    auto defaults = KQUserDefaults::standardUserDefaults();
    // The flow is hidden in one case: completed and not forced. Completed with the force switch on
    // still shows it.
    return !defaults->boolForKey(kXJInternalSettingsKeyCompletePathmate) || defaults->boolForKey(kXJInternalSettingsKeyForcePathmate);
}

void _XJBehavior::disableForcePathmate() { KQUserDefaults::standardUserDefaults()->removeObjectForKey(kXJInternalSettingsKeyForcePathmate); }

bool _XJBehavior::hasTelephonyCapability() { return KQDeviceAnswers::hasCapability("telephony"); }

// The SOS flag alone is not enough; a watch must also be set as paired.
bool _XJBehavior::anyPairedWatchHasSOSModeCapability() { return XJBehavior::hasPairedWatch() && pairedWatchSOSMode().load(); }

bool _XJBehavior::anyPairedWatchHasFlightsClimbedCapability() {
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getPairedDevices())
        if (VXDeviceSupportsCapability(device, XJFlightsClimbedWatchCapability)) return true;
    return false;
}

void XJHealthStoreTesting::setPairedWatchSOSMode(bool sosMode) { pairedWatchSOSMode().store(sosMode); }
