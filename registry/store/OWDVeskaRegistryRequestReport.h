#pragma once

#include "platform/proto/WPFieldAccessors.h"

#include <cstdint>
#include <memory>
#include <string>

class VXDevice;

// Diagnostics metric of one timed registry request.
class OWDVeskaRegistryRequestReport : public WPCodable {
    KQ_CLASS(OWDVeskaRegistryRequestReport, WPCodable)
    WP_MESSAGE_FACTORIES(OWDVeskaRegistryRequestReport)

    static constexpr uint32_t kMetricIdentifier = 0x360002;

    // Builds the record now and submits it later on the background queue.
    static void submitWithDeviceRequestTypeDurationAndResponseCode(const std::shared_ptr<const VXDevice>& device,
                                                                   const std::string& requestType, double duration,
                                                                   uint32_t responseCode);
    // Without a device the build and hardware fields stay absent.
    static std::shared_ptr<OWDVeskaRegistryRequestReport> initWithDeviceRequestTypeDurationAndResponseCode(
        const std::shared_ptr<const VXDevice>& device, const std::string& requestType, double duration,
        uint32_t responseCode);

    void submitMetric();
    const WPFieldTable& fieldTable() const override;

    WP_SCALAR_FIELD(uint64_t, timestamp, Timestamp)
    WP_SCALAR_FIELD(bool, isAutomated, IsAutomated)
    WP_STRING_FIELD(trovikBuild, TrovikBuild)
    WP_STRING_FIELD(trovikHardware, TrovikHardware)
    WP_STRING_FIELD(requestType, RequestType)
    WP_SCALAR_FIELD(uint64_t, requestDuration, RequestDuration)
    WP_SCALAR_FIELD(uint32_t, requestResponseCode, RequestResponseCode)

protected:
    OWDVeskaRegistryRequestReport() = default;
};
