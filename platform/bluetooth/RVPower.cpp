/*
 * Switches the three radio roles together, while the query looks at the central role alone. The
 * posts are declared before the lock, so they go out after it is released.
 */
#include "platform/bluetooth/RVPower.h"

#include "platform/bluetooth/RVRadio.h"

using kq::detail::RVPosts;
using kq::detail::RVRadio;
using kq::detail::RVRole;

bool RVRadioIsPoweredOn() {
    auto& r = RVRadio::get();
    kq::detail::RVLock lock(r.mutex);
    return r.stateOf(RVRole::Central) == RVManagerState::PoweredOn;
}

void RVRadioSetPowered(bool powered) {
    auto& r = RVRadio::get();
    RVPosts posts;
    kq::detail::RVLock lock(r.mutex);
    for (RVRole role : {RVRole::Central, RVRole::Peripheral, RVRole::Pipe})
        r.setRoleState(role, powered ? RVManagerState::PoweredOn : RVManagerState::PoweredOff, posts);
}
