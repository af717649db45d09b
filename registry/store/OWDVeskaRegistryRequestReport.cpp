#include "registry/store/OWDVeskaRegistryRequestReport.h"

#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "registry/store/VXMetricReport.h"
#include "registry/store/VXSubmitMetric.h"

std::shared_ptr<OWDVeskaRegistryRequestReport> OWDVeskaRegistryRequestReport::initWithDeviceRequestTypeDurationAndResponseCode(
    const std::shared_ptr<const VXDevice>& device, const std::string& requestType, double duration,
    uint32_t responseCode) {
    auto report = init();
    report->setIsAutomated(_VXIsAutomated());
    if (device) {
        report->setTrovikBuild(VXMetricDeviceString(device.get(), VXDevicePropertySystemBuildVersion));
        report->setTrovikHardware(VXMetricDeviceString(device.get(), VXDevicePropertyHWModelString));
    }
    report->setRequestType(requestType);
    report->setRequestDuration(VXMetricNanoseconds(duration));
    report->setRequestResponseCode(responseCode);
    return report;
}

void OWDVeskaRegistryRequestReport::submitWithDeviceRequestTypeDurationAndResponseCode(
    const std::shared_ptr<const VXDevice>& device, const std::string& requestType, double duration,
    uint32_t responseCode) {
    VXSubmitMetricRecordLater(initWithDeviceRequestTypeDurationAndResponseCode(device, requestType, duration, responseCode));
}

void OWDVeskaRegistryRequestReport::submitMetric() {
    VXSubmitMetric(kMetricIdentifier, std::static_pointer_cast<WPCodable>(shared_from_this()));
}
