#pragma once

// The fourteen production state kinds of the pairing state machine, from
// unpaired through Bluetooth pairing, the compatibility check, configuration,
// enabling the watch-support daemons and finalising to paired. Every failure
// on the way leads to "triggerRecoveryManager", which starts recovery.

#include "registry/statemachine/VXState.h"

#include <vector>

// The kinds in registration order, for VXStateMachine::setStateKindProvider.
std::vector<VXStateRef> VXPairingStateKinds();

// Registers VXPairingStateKinds as the machine's kinds.
void VXRegisterPairingStates();
