#include "registry/store/VXSubmitMetric.h"

#include "platform/core/KQShared.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

namespace kq::detail {
namespace {
struct VXMetricConnection {
    std::shared_ptr<OWDServerConnection> connection;
};

std::shared_ptr<OWDServerConnection> metricConnection() {
    return KQShared<VXMetricConnection>::get([] {
               return std::make_shared<VXMetricConnection>(VXMetricConnection{
                   OWDServerConnection::initWithComponentIdAndBlockOnConfiguration(VXMetricComponentID, true)});
           })
        ->connection;
}
} // namespace
} // namespace kq::detail

bool VXSubmitMetric(uint32_t metricIdentifier, const std::shared_ptr<WPCodable>& record) {
    const std::string className = record ? record->className() : std::string("(null)");
    auto connection = kq::detail::metricConnection();
    auto container = connection ? connection->newMetricContainerWithIdentifier(metricIdentifier) : nullptr;
    if (!container) {
        KQLogDefault(vx_pairing_reporter_log(), "Could not create report container for metric %{public}@ %@", className,
                     record);
        return false;
    }
    container->setMetric(record);
    const bool submitted = connection->submitMetric(container);
    KQLogDefault(vx_pairing_reporter_log(), "Metric %{public}@ submission %@ %@", className,
                 submitted ? "SUCCESS" : "FAILURE", record);
    return submitted;
}
