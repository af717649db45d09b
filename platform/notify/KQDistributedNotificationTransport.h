#pragma once

// The seam between the distributed notification centre and a transport to
// other processes (the launch host's line). Not for use outside the
// platform layer.

#include <functional>

#include "platform/notify/KQDistributedNotificationCenter.h"

namespace kq::detail {

// Called for every post made in this process, after local delivery; the
// transport sends the name, user info and immediacy (the receiving side
// names the poster). Empty removes it. Module wiring: survives test resets.
using DistributedNotificationOutbound = std::function<void(const KQDistributedNotification&, bool immediately)>;
void setDistributedNotificationOutbound(DistributedNotificationOutbound outbound);

// A post another process made, delivered here as a local post would be
// (suspension behaviours included) and never sent out again.
void deliverDistributedNotificationFromElsewhere(KQDistributedNotification notification, bool immediately);

}  // namespace kq::detail
