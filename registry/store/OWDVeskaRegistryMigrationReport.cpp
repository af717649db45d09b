#include "registry/store/OWDVeskaRegistryMigrationReport.h"

#include "registry/devicelink/VXConnectivityPublisher.h"

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceCollectionHistory.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/store/VXDataCollector.h"
#include "registry/store/VXMetricReport.h"
#include "registry/store/VXSubmitMetric.h"

#include <mutex>

namespace kq::detail {
namespace {

std::mutex& dropoutSourceMutex() {
    static std::mutex mutex;
    return mutex;
}

OWDVeskaRegistryMigrationReport::DropoutCounterSource& dropoutSourceSlot() {
    static auto* source = [] {
        auto* made = new OWDVeskaRegistryMigrationReport::DropoutCounterSource();
        addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(dropoutSourceMutex());
            *made = nullptr;
        });
        return made;
    }();
    return *source;
}

int64_t dropoutCounter() {
    OWDVeskaRegistryMigrationReport::DropoutCounterSource source;
    {
        std::lock_guard<std::mutex> lock(dropoutSourceMutex());
        source = dropoutSourceSlot();
    }
    return source ? source() : VXConnectivityPublisher::sharedConnectivityPublisher()->dropoutCounter();
}

uint32_t collectorCount(const std::shared_ptr<VXDataCollector>& collector, const char* key) {
    return collector ? static_cast<uint32_t>(collector->getValueForKey(key).integerValue()) : 0;
}

}  // namespace
}  // namespace kq::detail

void OWDVeskaRegistryMigrationReport::setDropoutCounterSource(DropoutCounterSource source) {
    std::lock_guard<std::mutex> lock(kq::detail::dropoutSourceMutex());
    kq::detail::dropoutSourceSlot() = std::move(source);
}

std::shared_ptr<OWDVeskaRegistryMigrationReport> OWDVeskaRegistryMigrationReport::initWithDeviceHistoryError(
    const std::shared_ptr<const VXDeviceCollectionHistory>& history, const KQErrorRef& error) {
    using kq::detail::collectorCount;
    auto report = init();
    auto collector = VXDataCollector::sharedInstance();
    report->setIsAutomated(_VXIsAutomated());

    const auto& collection = history ? history->deviceCollection() : nullptr;
    if (auto active = collection ? collection->activeDevice() : nullptr) {
        report->setTrovikBuild(VXMetricDeviceString(active.get(), VXDevicePropertySystemBuildVersion));
        report->setTrovikHardware(VXMetricDeviceString(active.get(), VXDevicePropertyHWModelString));
        report->setPairedDeviceCount(static_cast<uint32_t>(collection->count()));
        report->setTrovikMaxPairingVersion(static_cast<uint32_t>(
            active->valueForProperty(VXDevicePropertyMaxPairingCompatibilityVersion).integerValue()));
        report->setTrovikBuildtype(VXMetricDeviceString(active.get(), VXDevicePropertyBuildType));
        report->setTrovikEnclosureMaterial(
            static_cast<uint32_t>(active->valueForProperty(VXDevicePropertyEnclosureMaterial).integerValue()));
    }
    if (history) report->setSwitchCounter(history->switchIndex());

    if (error) report->setErrorDomain(error->domain());
    report->setErrorNumber(error ? static_cast<uint32_t>(error->code()) : 0);

    report->setBtPairingRetryCount(collectorCount(collector, VXDataCollectorBTPairingRetryCountKey));
    report->setAttemptCounter(collectorCount(collector, VXDataCollectorMigrationAttemptCounterKey));

    // -1 is what the last report left behind: no baseline, like an absent one.
    int64_t baseline = collector ? collector->getValueForKey(VXDataCollectorMigrationQLXDisconnectCountKey).integerValue() : 0;
    if (baseline == -1) baseline = 0;
    report->setLossOfQLXConnectivity(static_cast<uint32_t>(kq::detail::dropoutCounter()) -
                                     static_cast<uint32_t>(baseline));
    if (collector) collector->setValueForKey(KQValue(static_cast<int64_t>(-1)), VXDataCollectorMigrationQLXDisconnectCountKey);
    return report;
}

void OWDVeskaRegistryMigrationReport::submitWithDeviceHistoryError(
    const std::shared_ptr<const VXDeviceCollectionHistory>& history, const KQErrorRef& error) {
    auto report = initWithDeviceHistoryError(history, error);
    KQLogDefault(vx_framework_log(), "Submitting device history for migration");
    VXSubmitMetricRecordLater(std::move(report));
}

void OWDVeskaRegistryMigrationReport::submitMetric() {
    VXSubmitMetric(kMetricIdentifier, std::static_pointer_cast<WPCodable>(shared_from_this()));
}
