#pragma once

// Creation options of the central manager (recorded in its options).

// True: the stack shows no alert of its own while Bluetooth is off.
inline constexpr const char* RVCentralManagerOptionShowPowerAlertKey = "RVCentralManagerOptionShowPowerAlert";
