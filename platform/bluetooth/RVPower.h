#pragma once

// The radio's power as the system's settings turn it on and off: every
// manager of the process hears the change of its role's state.

bool RVRadioIsPoweredOn();
void RVRadioSetPowered(bool powered);
