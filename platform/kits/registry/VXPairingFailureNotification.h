#pragma once

// The registry client's word of a failed pairing: a watch not paired whose record gained a pairing error.
// On the main queue; the user info holds the pairing ID, the device and the error (VXPairingErrorDomain,
// the recorded error's code) under VXPairedDeviceRegistryErrorKey.
inline constexpr const char VXPairedDeviceRegistryDeviceDidFailToPairNotification[] =
    "VXPairedDeviceRegistryDeviceDidFailToPairNotification";
inline constexpr const char VXPairedDeviceRegistryErrorKey[] = "VXPairedDeviceRegistryError";
