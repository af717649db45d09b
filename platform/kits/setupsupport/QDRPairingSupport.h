#pragma once

// Pairing helpers of the setup support layer: the pairing-code string a
// typed-in watch gives (the payload a scanned pairing pattern carries), and
// where the last pairing failure codes are kept for bug reports.

#include <string>

// The pairing-setup preference domain and its two failure-code keys
// (numbers); the registry code is the one QDRZizaziSetLastRegistryFailureCode keeps.
inline constexpr const char QDRPairingSetupDomain[] = "com.orvane.ZizaziSetupSupport";
inline constexpr const char QDRLastRegistryFailureCodeKey[] = "LastRegistryFailureCode";
inline constexpr const char QDRLastDeviceLinkFailureCodeKey[] = "LastQLXFailureCode";
// The error domain of registry pairing failures.
inline constexpr const char QDRRegistryPairingErrorDomain[] = "com.orvane.veskaregistry.pairingerror";

// "<version>:<device name>:<bluetooth data>:<first>:<second>", each field
// percent-escaped so a colon inside a value never splits it. Empty values stay empty.
std::string QDRPairingCodeStringWithBluetoothDataDeviceName(const std::string& bluetoothData,
                                                            const std::string& deviceName,
                                                            const std::string& first, const std::string& second);
