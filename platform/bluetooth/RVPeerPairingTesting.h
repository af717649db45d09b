#pragma once

// Test face: a watch peer the phone is connected to asks to pair, with its
// script's type and passkey (the peer side starts it, as a watch offering a
// report does).

#include "platform/core/KQUUID.h"

namespace RVTesting {
// NO when the peer is not connected to the phone.
bool peerRequestPairing(const KQUUID& peer);
}  // namespace RVTesting
