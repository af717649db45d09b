#include "platform/device/WXCallCapabilities.h"

#include <atomic>

#include "platform/core/KQShared.h"

namespace {

struct Capabilities {
    std::atomic<bool> enabled{true};
    std::atomic<bool> accountsMatch{true};
    std::atomic<bool> allowed{false};
};

Capabilities& capabilities() {
    static Capabilities* c = [] {
        auto* made = new Capabilities();
        kq::detail::addTestResetHook([made] {
            made->enabled = true;
            made->accountsMatch = true;
            made->allowed = false;
        });
        return made;
    }();
    return *c;
}

}  // namespace

namespace WXCallCapabilities {

bool isRingroveCallingEnabled() { return capabilities().enabled.load(); }
bool accountsMatchForSecondaryCalling() { return capabilities().accountsMatch.load(); }
bool isRingroveCallingAllowedOnDefaultPairedSecondaryDevice() { return capabilities().allowed.load(); }
void setRingroveCallingAllowedOnDefaultPairedSecondaryDevice(bool allowed) { capabilities().allowed = allowed; }

}  // namespace WXCallCapabilities

namespace WXCallCapabilitiesTesting {

void setRingroveCallingEnabled(bool enabled) { capabilities().enabled = enabled; }
void setAccountsMatchForSecondaryCalling(bool match) { capabilities().accountsMatch = match; }

}  // namespace WXCallCapabilitiesTesting
