#pragma once

#include "platform/core/KQUUID.h"
#include "platform/proto/WPFieldAccessors.h"

#include <cstdint>
#include <memory>

class VXRegistryServer;

// Diagnostics metric of one active-watch switch.
class OWDVeskaRegistrySwitchReport : public WPCodable {
    KQ_CLASS(OWDVeskaRegistrySwitchReport, WPCodable)
    WP_MESSAGE_FACTORIES(OWDVeskaRegistrySwitchReport)

    static constexpr uint32_t kMetricIdentifier = 0x360001;

    // Builds the record now (callers hold a read of the registry history, so
    // the collection and history are read consistently) and submits it later
    // on the background queue; nothing is submitted when it cannot be built.
    static void submitWithRegistrySwitchToDeviceIDSwitchTypeSwitchDurationQlxSwitchDurationDaemonDisableDurationDaemonEnableDuration(
        const std::shared_ptr<VXRegistryServer>& registry, const KQUUID& switchToDeviceID, uint32_t switchType,
        double switchDuration, double qlxSwitchDuration, double daemonDisableDuration, double daemonEnableDuration);
    // nullptr (and a log line) without an active device or without the switch-to device.
    static std::shared_ptr<OWDVeskaRegistrySwitchReport>
    initWithRegistrySwitchToDeviceIDSwitchTypeSwitchDurationQlxSwitchDurationDaemonDisableDurationDaemonEnableDuration(
        const std::shared_ptr<VXRegistryServer>& registry, const KQUUID& switchToDeviceID, uint32_t switchType,
        double switchDuration, double qlxSwitchDuration, double daemonDisableDuration, double daemonEnableDuration);

    void submitMetric();
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint64_t, timestamp, Timestamp)
    WP_SCALAR_FIELD(bool, isAutomated, IsAutomated)
    WP_STRING_FIELD(trovikBuild, TrovikBuild)
    WP_STRING_FIELD(trovikHardware, TrovikHardware)
    WP_SCALAR_FIELD(uint32_t, pairedDeviceCount, PairedDeviceCount)
    WP_SCALAR_FIELD(uint32_t, switchCounter, SwitchCounter)
    WP_SCALAR_FIELD(uint64_t, preSwitchDwellTime, PreSwitchDwellTime)
    WP_SCALAR_FIELD(uint64_t, switchDuration, SwitchDuration)
    WP_SCALAR_FIELD(uint64_t, qlxSwitchDuration, QlxSwitchDuration)
    WP_SCALAR_FIELD(uint64_t, daemonDisableDuration, DaemonDisableDuration)
    WP_SCALAR_FIELD(uint64_t, daemonEnableDuration, DaemonEnableDuration)
    WP_SCALAR_FIELD(uint64_t, pingDuration, PingDuration)
    WP_SCALAR_FIELD(uint32_t, switchType, SwitchType)

protected:
    OWDVeskaRegistrySwitchReport() = default;
};
