#pragma once

#include "platform/proto/WPFieldAccessors.h"

#include <cstdint>

// Diagnostics metric of one pairing attempt; the pairing reporter fills it
// from the attempt's pairing report and submits it.
class OWDVeskaRegistryPairingAttemptReport : public WPCodable {
    KQ_CLASS(OWDVeskaRegistryPairingAttemptReport, WPCodable)
    WP_MESSAGE_FACTORIES(OWDVeskaRegistryPairingAttemptReport)

    static constexpr uint32_t kMetricIdentifier = 0x360000;

    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint64_t, timestamp, Timestamp)
    WP_SCALAR_FIELD(uint32_t, reason, Reason)
    WP_SCALAR_FIELD(uint32_t, subreason, Subreason)
    WP_SCALAR_FIELD(uint32_t, pairingType, PairingType)
    WP_SCALAR_FIELD(uint32_t, incorrectPINcount, IncorrectPINcount)
    WP_SCALAR_FIELD(bool, isAutomated, IsAutomated)
    WP_STRING_FIELD(processName, ProcessName)
    WP_STRING_FIELD(abortPairingReason, AbortPairingReason)
    WP_STRING_FIELD(trovikBuild, TrovikBuild)
    WP_STRING_FIELD(finalScreenName, FinalScreenName)
    WP_SCALAR_FIELD(uint32_t, finalDurationSeconds, FinalDurationSeconds)
    WP_SCALAR_FIELD(uint32_t, attemptCounter, AttemptCounter)
    WP_STRING_FIELD(trovikHardware, TrovikHardware)
    WP_SCALAR_FIELD(uint32_t, pairedDeviceCount, PairedDeviceCount)
    WP_SCALAR_FIELD(uint32_t, switchCounter, SwitchCounter)
    WP_SCALAR_FIELD(uint32_t, trovikMaxPairingVersion, TrovikMaxPairingVersion)
    WP_STRING_FIELD(ipV4, IpV4)
    WP_STRING_FIELD(ipV6, IpV6)
    WP_STRING_FIELD(trovikSerial, TrovikSerial)
    WP_SCALAR_FIELD(uint64_t, accurateTimestamp, AccurateTimestamp)
    WP_STRING_FIELD(trovikBuildtype, TrovikBuildtype)
    WP_SCALAR_FIELD(uint32_t, lossOfBTConnectivity, LossOfBTConnectivity)
    WP_SCALAR_FIELD(uint32_t, lossOfQLXConnectivity, LossOfQLXConnectivity)
    WP_SCALAR_FIELD(uint32_t, trovikEnclosureMaterial, TrovikEnclosureMaterial)
    WP_SCALAR_FIELD(uint32_t, btPairingRetryCount, BtPairingRetryCount)

protected:
    OWDVeskaRegistryPairingAttemptReport() = default;
};
