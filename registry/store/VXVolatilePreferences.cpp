#include "registry/store/VXVolatilePreferences.h"

#include "platform/dispatch/KQClock.h"

std::shared_ptr<VXVolatilePreferences> VXVolatilePreferences::init() {
    return _makeWithDomain<VXVolatilePreferences>(std::nullopt);
}

std::shared_ptr<VXVolatilePreferences> VXVolatilePreferences::initWithDomain(const std::string& domain) {
    return _makeWithDomain<VXVolatilePreferences>(domain);
}

void VXVolatilePreferences::_setDomain(const std::string& domain) {
    VXPreferences::_setDomain(domain);
    _clearIfFirstAccessSinceBoot();
}

void VXVolatilePreferences::_clearIfFirstAccessSinceBoot() {
    KQ_ASSERT_ON_QUEUE(queue());
    const KQValue stored = _objectForKeyedSubscript(kBootTimeKey);

    // -1 stands for "unknown"; it matches itself, so values are kept rather than
    // wiped on every set-up when the kernel cannot tell.
    double bootTime = -1;
    if (auto boot = KQClock::kernelBootTime(); boot && boot->seconds != 0) {
        bootTime = static_cast<double>(boot->seconds) + static_cast<double>(boot->microseconds) / 1000000.0;
    }

    const bool sameBoot = stored.isNumber() && stored.doubleValue() == bootTime;
    if (sameBoot) return;
    _clear();
    _setObjectForKeyedSubscript(KQValue(bootTime), kBootTimeKey);
    _synchronize();
}
