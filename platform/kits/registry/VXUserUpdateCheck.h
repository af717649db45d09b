#pragma once

// The registry client's `userIsCheckingForUpdate`: the user asked for a
// software-update scan of the paired watch. The client notes the moment
// (logged, counted for the process); nothing goes to the daemon, which
// has no answer to give.

#include <cstdint>

class VXPairedDeviceRegistry;

void VXPairedDeviceRegistryUserIsCheckingForUpdate(VXPairedDeviceRegistry& registry);
// Test face: the calls made in this process.
uint64_t VXPairedDeviceRegistryUserUpdateCheckCount();
