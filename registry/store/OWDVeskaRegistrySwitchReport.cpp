#include "registry/store/OWDVeskaRegistrySwitchReport.h"

#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/log/KQLog.h"
#include "registry/store/VXMetricReport.h"
#include "registry/store/VXSubmitMetric.h"

namespace kq::detail {
namespace {
// How long the device stayed active; 0 when a date is missing.
double dwellSeconds(const VXDevice& device) {
    KQValue active = device.valueForProperty(VXDevicePropertyLastActiveDate);
    KQValue inactive = device.valueForProperty(VXDevicePropertyLastInactiveDate);
    if (!active.isDate() || !inactive.isDate()) return 0;
    return inactive.dateValue().timeIntervalSinceDate(active.dateValue());
}
}  // namespace
}  // namespace kq::detail

std::shared_ptr<OWDVeskaRegistrySwitchReport>
OWDVeskaRegistrySwitchReport::initWithRegistrySwitchToDeviceIDSwitchTypeSwitchDurationQlxSwitchDurationDaemonDisableDurationDaemonEnableDuration(
    const std::shared_ptr<VXRegistryServer>& registry, const KQUUID& switchToDeviceID, uint32_t switchType,
    double switchDuration, double qlxSwitchDuration, double daemonDisableDuration, double daemonEnableDuration) {
    auto report = init();
    report->setIsAutomated(_VXIsAutomated());

    std::shared_ptr<const VXDevice> active;
    std::shared_ptr<const VXDevice> previous;
    if (registry) {
        // Re-entrant inside the caller's own read of the history.
        registry->grabHistoryWithReadBlock([&](const std::shared_ptr<const VXDeviceCollectionHistory>& history,
                                               const VXRegistryServer::SecureStore&) {
            const auto& collection = history->deviceCollection();
            active = collection->activeDevice();
            previous = collection->objectForKeyedSubscript(switchToDeviceID);
            if (active) {
                report->setPairedDeviceCount(static_cast<uint32_t>(collection->count()));
                report->setSwitchCounter(history->switchIndex());
            }
        });
    }
    if (!active) {
        KQLogDefault(vx_pairing_reporter_log(),
                     "%{public}@ failing to init because no active device- no report will be sent",
                     report->className());
        return nullptr;
    }
    report->setTrovikBuild(VXMetricDeviceString(active.get(), VXDevicePropertySystemBuildVersion));
    report->setTrovikHardware(VXMetricDeviceString(active.get(), VXDevicePropertyHWModelString));
    if (!previous) {
        KQLogDefault(vx_pairing_reporter_log(),
                     "%{public}@ failing to init because no previous device- no report will be sent",
                     report->className());
        return nullptr;
    }
    report->setPreSwitchDwellTime(VXMetricNanoseconds(kq::detail::dwellSeconds(*previous)));
    report->setSwitchType(switchType);
    report->setSwitchDuration(VXMetricNanoseconds(switchDuration));
    report->setQlxSwitchDuration(VXMetricNanoseconds(qlxSwitchDuration));
    report->setDaemonDisableDuration(VXMetricNanoseconds(daemonDisableDuration));
    report->setDaemonEnableDuration(VXMetricNanoseconds(daemonEnableDuration));
    return report;
}

void OWDVeskaRegistrySwitchReport::
    submitWithRegistrySwitchToDeviceIDSwitchTypeSwitchDurationQlxSwitchDurationDaemonDisableDurationDaemonEnableDuration(
        const std::shared_ptr<VXRegistryServer>& registry, const KQUUID& switchToDeviceID, uint32_t switchType,
        double switchDuration, double qlxSwitchDuration, double daemonDisableDuration, double daemonEnableDuration) {
    auto report =
        initWithRegistrySwitchToDeviceIDSwitchTypeSwitchDurationQlxSwitchDurationDaemonDisableDurationDaemonEnableDuration(
            registry, switchToDeviceID, switchType, switchDuration, qlxSwitchDuration, daemonDisableDuration,
            daemonEnableDuration);
    VXSubmitMetricRecordLater(std::move(report));
}

void OWDVeskaRegistrySwitchReport::submitMetric() {
    VXSubmitMetric(kMetricIdentifier, std::static_pointer_cast<WPCodable>(shared_from_this()));
}
