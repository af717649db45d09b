#pragma once

#include "platform/core/KQError.h"
#include "platform/proto/WPFieldAccessors.h"

#include <cstdint>
#include <functional>
#include <memory>

class VXDeviceCollectionHistory;

// Diagnostics metric of one migration of a watch to this phone.
class OWDVeskaRegistryMigrationReport : public WPCodable {
    KQ_CLASS(OWDVeskaRegistryMigrationReport, WPCodable)
    WP_MESSAGE_FACTORIES(OWDVeskaRegistryMigrationReport)

    static constexpr uint32_t kMetricIdentifier = 0x360003;

    // Builds the record now (inside the caller's read of the history) and
    // submits it later on the background queue.
    static void submitWithDeviceHistoryError(const std::shared_ptr<const VXDeviceCollectionHistory>& history,
                                             const KQErrorRef& error);
    // Uses up the collector's dropout baseline: "migrationQLXDisconnectCount" is -1 afterwards.
    static std::shared_ptr<OWDVeskaRegistryMigrationReport> initWithDeviceHistoryError(
        const std::shared_ptr<const VXDeviceCollectionHistory>& history, const KQErrorRef& error);

    // Where the dropout count is read: the shared connectivity publisher
    // unless a test installs its own source.
    using DropoutCounterSource = std::function<int64_t()>;
    static void setDropoutCounterSource(DropoutCounterSource source);

    void submitMetric();
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint64_t, timestamp, Timestamp)
    WP_SCALAR_FIELD(bool, isAutomated, IsAutomated)
    WP_STRING_FIELD(trovikBuild, TrovikBuild)
    WP_STRING_FIELD(trovikHardware, TrovikHardware)
    WP_SCALAR_FIELD(uint32_t, attemptCounter, AttemptCounter)
    WP_SCALAR_FIELD(uint32_t, pairedDeviceCount, PairedDeviceCount)
    WP_SCALAR_FIELD(uint32_t, switchCounter, SwitchCounter)
    WP_SCALAR_FIELD(uint32_t, trovikMaxPairingVersion, TrovikMaxPairingVersion)
    WP_STRING_FIELD(trovikBuildtype, TrovikBuildtype)
    WP_SCALAR_FIELD(uint32_t, lossOfBTConnectivity, LossOfBTConnectivity)
    WP_SCALAR_FIELD(uint32_t, lossOfQLXConnectivity, LossOfQLXConnectivity)
    WP_SCALAR_FIELD(uint32_t, trovikEnclosureMaterial, TrovikEnclosureMaterial)
    WP_SCALAR_FIELD(uint32_t, btPairingRetryCount, BtPairingRetryCount)
    WP_STRING_FIELD(errorDomain, ErrorDomain)
    WP_SCALAR_FIELD(uint32_t, errorNumber, ErrorNumber)

protected:
    OWDVeskaRegistryMigrationReport() = default;
};
