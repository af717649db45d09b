#include "platform/diagnostics/OWDServerConnection.h"

#include <map>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/diagnostics/KQDiagnosticsState.h"
#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/log/KQLog.h"

namespace kq::detail {

DiagnosticsState& diagnosticsState() {
    static DiagnosticsState* s = [] {
        auto* created = new DiagnosticsState();
        addTestResetHook([] { KQDiagnosticsTesting::reset(); });
        return created;
    }();
    return *s;
}

const KQLogHandle& diagnosticsLog() {
    static const KQLogHandle handle = KQLogCreate("kq", "diagnostics");
    return handle;
}

}  // namespace kq::detail

namespace {

using kq::detail::diagnosticsLog;
using kq::detail::diagnosticsState;

// The journal keeps the newest submissions only, so a long-running daemon stays bounded.
constexpr size_t kJournalLimit = 4096;

// Records a submission; false when the test face refused it.
bool record(OWDSubmittedMetric submitted) {
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.failNextSubmission) {
        st.failNextSubmission = false;
        return false;
    }
    if (st.metrics.size() >= kJournalLimit) st.metrics.erase(st.metrics.begin());
    st.metrics.push_back(std::move(submitted));
    return true;
}

std::shared_ptr<OWDServerConnection> sharedConnection(uint32_t component) {
    static std::mutex mutex;
    static auto* connections = new std::map<uint32_t, std::shared_ptr<OWDServerConnection>>();
    std::lock_guard<std::mutex> lock(mutex);
    auto& c = (*connections)[component];
    if (!c) c = OWDServerConnection::initWithComponentIdAndBlockOnConfiguration(component, true);
    return c;
}

}  // namespace

void OWDMetricContainer::setMetric(std::shared_ptr<WPCodable> metric) {
    std::lock_guard<std::mutex> lock(mutex_);
    metric_ = std::move(metric);
}

std::shared_ptr<WPCodable> OWDMetricContainer::metric() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return metric_;
}

std::shared_ptr<OWDServerConnection> OWDServerConnection::initWithComponentId(uint32_t componentId) {
    return initWithComponentIdAndBlockOnConfiguration(componentId, false);
}

std::shared_ptr<OWDServerConnection> OWDServerConnection::initWithComponentIdAndBlockOnConfiguration(
    uint32_t componentId, bool block) {
    if (componentId == 0 || componentId > 0xFFFF) {
        KQLogError(diagnosticsLog(), "No diagnostics component %u", componentId);
        return nullptr;
    }
    auto c = std::shared_ptr<OWDServerConnection>(new OWDServerConnection());
    c->componentId_ = componentId;
    c->blockOnConfiguration_ = block;
    return c;
}

std::shared_ptr<OWDMetricContainer> OWDServerConnection::newMetricContainerWithIdentifier(uint32_t identifier) const {
    if (OWDMetricComponent(identifier) != componentId_) {
        KQLogError(diagnosticsLog(), "Metric 0x%x is not of component %u", identifier, componentId_);
        return nullptr;
    }
    {
        auto& st = diagnosticsState();
        std::lock_guard<std::mutex> lock(st.mutex);
        if (st.failNextContainerRequest) {
            st.failNextContainerRequest = false;
            return nullptr;
        }
    }
    auto container = std::shared_ptr<OWDMetricContainer>(new OWDMetricContainer());
    container->metricId_ = identifier;
    return container;
}

bool OWDServerConnection::submitMetric(const std::shared_ptr<OWDMetricContainer>& container) const {
    auto metric = container ? container->metric() : nullptr;
    if (!metric) {
        KQLogError(diagnosticsLog(), "Metric submission without a record refused");
        return false;
    }
    // A copy, so later changes by the caller do not rewrite what was sent.
    auto copy = std::dynamic_pointer_cast<WPCodable>(metric->copy());
    const bool ok = record({container->metricId(), componentId_, metric->className(), metric->data(), copy});
    if (!ok) KQLogError(diagnosticsLog(), "Metric 0x%x submission refused", container->metricId());
    return ok;
}

OWDPostResult OWDPostMetricWithResult(uint32_t identifier, const std::shared_ptr<WPCodable>& metric) {
    auto connection = sharedConnection(OWDMetricComponent(identifier));
    if (!connection) return OWDPostResult::NoContainer;
    auto container = connection->newMetricContainerWithIdentifier(identifier);
    if (!container) return OWDPostResult::NoContainer;
    container->setMetric(metric);
    return connection->submitMetric(container) ? OWDPostResult::Posted : OWDPostResult::Refused;
}

bool OWDPostMetric(uint32_t identifier, const std::shared_ptr<WPCodable>& metric) {
    return OWDPostMetricWithResult(identifier, metric) == OWDPostResult::Posted;
}

bool OWDPostMetric(uint32_t identifier, const KQData& bytes) {
    const uint32_t component = OWDMetricComponent(identifier);
    if (component == 0) {
        KQLogError(diagnosticsLog(), "Metric 0x%x has no component", identifier);
        return false;
    }
    const bool ok = record({identifier, component, "", bytes, nullptr});
    if (!ok) KQLogError(diagnosticsLog(), "Metric 0x%x submission refused", identifier);
    return ok;
}

std::vector<OWDSubmittedMetric> KQDiagnosticsTesting::submittedMetrics() {
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.metrics;
}

std::vector<OWDSubmittedMetric> KQDiagnosticsTesting::submittedMetrics(uint32_t identifier) {
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    std::vector<OWDSubmittedMetric> list;
    for (const auto& m : st.metrics)
        if (m.identifier == identifier) list.push_back(m);
    return list;
}

void KQDiagnosticsTesting::failNextSubmission() {
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.failNextSubmission = true;
}

void KQDiagnosticsTesting::failNextContainerRequest() {
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.failNextContainerRequest = true;
}

void KQDiagnosticsTesting::reset() {
    std::vector<OWDSubmittedMetric> dropped;
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    dropped.swap(st.metrics);
    st.counters.clear();
    st.distributions.clear();
    st.failNextSubmission = false;
    st.failNextContainerRequest = false;
    st.stackshots.clear();
}
