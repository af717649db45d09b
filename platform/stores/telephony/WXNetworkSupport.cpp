/*
 * Offers the network-support class by name and reports whether the network can be reached. A
 * shared atomic flag, set by the test face, hides the class from lookUp; sharedInstance and
 * networkReachable do not consult it, so callers must go through lookUp first.
 */
#include "platform/stores/telephony/WXNetworkSupport.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/net/KQNetworkReachability.h"

KQ_REGISTER_CLASS(WXNetworkSupport)

namespace {
struct Presence {
    std::atomic<bool> absent{false};
};
std::shared_ptr<Presence> presence() {
    return KQShared<Presence>::get([] { return std::make_shared<Presence>(); });
}
// The address that stands for the network as a whole.
constexpr const char kAnyAddress[] = "0.0.0.0";
}  // namespace

const KQClass* WXNetworkSupport::lookUp() {
    if (presence()->absent) return nullptr;
    return KQClass::named("WXNetworkSupport");
}

std::shared_ptr<WXNetworkSupport> WXNetworkSupport::sharedInstance() {
    return KQShared<WXNetworkSupport>::get([] { return std::shared_ptr<WXNetworkSupport>(new WXNetworkSupport()); });
}

bool WXNetworkSupport::networkReachable() const {
    auto flags = KQNetworkReachabilityGetFlags(kAnyAddress);
    // No flags at all counts as unreachable, the same as flags without the reachable bit.
    return flags && (*flags & KQNetworkReachabilityFlagsReachable);
}

void WXNetworkSupportTesting::setAbsent(bool absent) { presence()->absent = absent; }
