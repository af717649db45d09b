#pragma once

// Values of the simulated Bluetooth LE stack: manager and peripheral states,
// pairing types, attribute property and permission bits, error domains and
// the keys of its dictionaries (advertisement data, scan options, pairing data).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQUUID.h"

// State of a manager's role on the radio.
enum class RVManagerState : int64_t {
    Unknown = 0,
    Resetting = 1,
    Unsupported = 2,
    Unauthorized = 3,
    PoweredOff = 4,
    PoweredOn = 5,
};

// Connection state of a peripheral seen by one central manager.
enum class RVPeripheralState : int64_t {
    Disconnected = 0,
    Connecting = 1,
    Connected = 2,
    Disconnecting = 3,
};

// Association models of a pairing request.
enum class RVPairingType : int64_t {
    JustWorks = 0,
    PasskeyDisplay = 1,
    PasskeyEntry = 2,
    Reserved = 3,
    NumericComparison = 4,
    OutOfBand = 5,
};

enum class RVCharacteristicWriteType : int64_t {
    WithResponse = 0,
    WithoutResponse = 1,
};

// GATT characteristic property bits.
inline constexpr uint32_t RVCharacteristicPropertyRead = 0x02;
inline constexpr uint32_t RVCharacteristicPropertyWriteWithoutResponse = 0x04;
inline constexpr uint32_t RVCharacteristicPropertyWrite = 0x08;
inline constexpr uint32_t RVCharacteristicPropertyNotify = 0x10;
inline constexpr uint32_t RVCharacteristicPropertyIndicate = 0x20;

// Attribute permissions of a characteristic the phone publishes.
inline constexpr uint32_t RVAttributePermissionReadable = 0x01;
inline constexpr uint32_t RVAttributePermissionWriteable = 0x02;
inline constexpr uint32_t RVAttributePermissionReadEncryptionRequired = 0x04;
inline constexpr uint32_t RVAttributePermissionWriteEncryptionRequired = 0x08;

// Attribute protocol results; an error of this domain carries one as its code.
inline constexpr const char* RVATTErrorDomain = "RVATTErrorDomain";
inline constexpr int64_t RVATTErrorSuccess = 0;
inline constexpr int64_t RVATTErrorReadNotPermitted = 2;
inline constexpr int64_t RVATTErrorWriteNotPermitted = 3;
inline constexpr int64_t RVATTErrorRequestNotSupported = 6;
inline constexpr int64_t RVATTErrorInvalidOffset = 7;
inline constexpr int64_t RVATTErrorAttributeNotFound = 10;
inline constexpr int64_t RVATTErrorUnlikelyError = 14;
// Vendor range: the link must be brought up again before the read can work.
inline constexpr int64_t RVATTErrorRetryAfterReconnect = 0xF1;

// Errors of the stack itself. Only code 9 is relied on by callers; the others
// are this layer's own.
inline constexpr const char* RVErrorDomain = "RVErrorDomain";
inline constexpr int64_t RVErrorUnknown = 0;
inline constexpr int64_t RVErrorInvalidParameters = 1;
inline constexpr int64_t RVErrorNotConnected = 3;
inline constexpr int64_t RVErrorConnectionTimeout = 6;
inline constexpr int64_t RVErrorPeripheralDisconnected = 7;
inline constexpr int64_t RVErrorAlreadyAdvertising = 9;
inline constexpr int64_t RVErrorConnectionFailed = 10;
inline constexpr int64_t RVErrorNotPoweredOn = 14;

// Errors of the pairing agent.
inline constexpr const char* RVInternalErrorDomain = "RVInternalErrorDomain";
// The peer is paired already; RVErrorEarlierPeerIdentifierKey holds the
// identifier (UUID string) it had then.
inline constexpr int64_t RVInternalErrorAlreadyPaired = 1;
inline constexpr int64_t RVInternalErrorAuthenticationFailed = 2;
inline constexpr int64_t RVInternalErrorPairingRejected = 3;
inline constexpr const char* RVErrorEarlierPeerIdentifierKey = "RVErrorEarlierPeerIdentifier";

// Advertisement data (reported with a discovery and given to startAdvertising).
inline constexpr const char* RVAdvertisementDataLocalNameKey = "RVAdvertisementDataLocalName";
inline constexpr const char* RVAdvertisementDataServiceUUIDsKey = "RVAdvertisementDataServiceUUIDs";
// Interval in units of 0.625 ms (48 is 30 ms).
inline constexpr const char* RVAdvertisementDataAdvertisingIntervalKey = "RVAdvertisementDataAdvertisingInterval";

// Scan options.
inline constexpr const char* RVCentralManagerScanOptionAllowDuplicatesKey = "RVCentralManagerScanOptionAllowDuplicates";
// Array of peer identifiers (UUIDs) the scan is restricted to.
inline constexpr const char* RVCentralManagerScanOptionPeersKey = "RVCentralManagerScanOptionPeers";
inline constexpr const char* RVCentralManagerScanOptionPrivilegedClientKey = "RVCentralManagerScanOptionPrivilegedClient";
inline constexpr const char* RVCentralManagerScanOptionReloadMigratableKey = "RVCentralManagerScanOptionReloadMigratable";

// Pairing data given with a pairing response.
inline constexpr const char* RVPairingDataPasskeyKey = "RVPairingDataPasskey";
inline constexpr const char* RVPairingDataOOBTKKey = "RVPairingDataOOBTK";

// The signal strength reported when it is not known.
inline constexpr int64_t RVRSSIUnknown = 127;

// Length of the local out-of-band data: a 16-byte confirmation value followed
// by a 16-byte random value.
inline constexpr size_t RVLocalOOBDataLength = 32;

std::optional<RVManagerState> RVManagerStateFromInteger(int64_t value);
std::optional<RVPairingType> RVPairingTypeFromInteger(int64_t value);
