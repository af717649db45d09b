#include "registry/store/VXPairingReporter.h"

#include "platform/core/KQShared.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/store/OWDVeskaRegistryPairingAttemptReport.h"
#include "registry/store/VXAggregateReporter.h"
#include "registry/store/VXPairingReport.h"
#include "registry/store/VXSubmitMetric.h"

namespace kq::detail {
namespace {
struct VXPairingReporterConnection {
    std::shared_ptr<OWDServerConnection> connection;
};
struct VXPairingReporterAutomation {
    bool automated = false;
};
}  // namespace
}  // namespace kq::detail

std::shared_ptr<OWDServerConnection> VXPairingReporter::sharedServerConnection() {
    return KQShared<kq::detail::VXPairingReporterConnection>::get([] {
               return std::make_shared<kq::detail::VXPairingReporterConnection>(
                   kq::detail::VXPairingReporterConnection{
                       OWDServerConnection::initWithComponentIdAndBlockOnConfiguration(VXMetricComponentID, true)});
           })
        ->connection;
}

bool VXPairingReporter::isAutomated() {
    return KQShared<kq::detail::VXPairingReporterAutomation>::get([] {
               return std::make_shared<kq::detail::VXPairingReporterAutomation>(
                   kq::detail::VXPairingReporterAutomation{KQPreferences::sharedInstance()->boolForKey(
                       "com.orvane.veskapathmate.automationhelper", "_ShowInternalAutomationUI")});
           })
        ->automated;
}

std::shared_ptr<OWDVeskaRegistryPairingAttemptReport> VXPairingReporter::attemptReportFromReport(
    const VXPairingReport& report) {
    auto record = OWDVeskaRegistryPairingAttemptReport::init();
    record->setReason(report.reason());
    record->setSubreason(report.subreason());
    record->setPairingType(report.pairingType());
    record->setIncorrectPINcount(report.incorrectPINcount());
    record->setIsAutomated(report.isAutomated());
    record->setProcessName(report.processName());
    record->setAbortPairingReason(report.abortPairingReason());
    record->setTrovikBuild(report.trovikBuild());
    record->setTrovikHardware(report.trovikHardware());
    record->setTrovikMaxPairingVersion(static_cast<uint32_t>(report.trovikMaxPairingVersion()));
    record->setFinalScreenName(report.finalScreenName());
    record->setFinalDurationSeconds(report.finalDurationSeconds());
    record->setAttemptCounter(report.attemptCounter());
    record->setSwitchCounter(report.switchCounter());
    record->setPairedDeviceCount(report.pairedDeviceCount());
    if (report.trovikSerial()) record->setTrovikSerial(report.trovikSerial());
    record->setTrovikEnclosureMaterial(report.trovikEnclosureMaterial());
    record->setTrovikBuildtype(report.trovikBuildtype());
    if (report.lossOfQLXConnectivity() != -1)
        record->setLossOfQLXConnectivity(static_cast<uint32_t>(report.lossOfQLXConnectivity()));
    record->setBtPairingRetryCount(report.btPairingRetryCount());
    return record;
}

void VXPairingReporter::submitReport(const std::shared_ptr<VXPairingReport>& report) {
    if (!report) return;
    report->setIsAutomated(isAutomated());
    if (report->isErrorSet()) {
        VXAggregateReporter::reportPairingFailureWithReportString(report->tallydReportString());
    } else {
        VXAggregateReporter::reportPairingSuccess();
    }
    auto record = attemptReportFromReport(*report);
    KQQueue::global(KQQoS::Default)->async([record] {
        KQLogDefault(vx_pairing_reporter_log(), "Sending report via VXPairingReporter");
        auto connection = sharedServerConnection();
        auto container = connection ? connection->newMetricContainerWithIdentifier(
                                          OWDVeskaRegistryPairingAttemptReport::kMetricIdentifier)
                                    : nullptr;
        if (!container) {
            KQLogDefault(vx_pairing_reporter_log(), "Could not create report container");
            return;
        }
        container->setMetric(record);
        const bool submitted = connection->submitMetric(container);
        KQLogDefault(vx_pairing_reporter_log(), "Metric submission %@ %{public}@", submitted ? "SUCCESS" : "FAILURE",
                     record);
    });
}
