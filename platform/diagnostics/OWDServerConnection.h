#pragma once

// Diagnostics metrics. A connection belongs to one component; it makes a
// container for a metric identifier of that component (identifier =
// component << 16 | number), the caller puts the protobuf record into it and
// submits it. Submissions are recorded (KQDiagnosticsTesting.h); failures
// are answered and logged, never raised.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/proto/WPCodable.h"

constexpr uint32_t OWDMetricIdentifier(uint32_t component, uint32_t number) {
    return (component << 16) | (number & 0xFFFFu);
}
constexpr uint32_t OWDMetricComponent(uint32_t identifier) { return identifier >> 16; }

class OWDMetricContainer : public KQObject {
    KQ_CLASS(OWDMetricContainer, KQObject)

public:
    uint32_t metricId() const { return metricId_; }
    void setMetric(std::shared_ptr<WPCodable> metric);
    std::shared_ptr<WPCodable> metric() const;

protected:
    OWDMetricContainer() = default;

private:
    friend class OWDServerConnection;
    uint32_t metricId_ = 0;
    mutable std::mutex mutex_;
    std::shared_ptr<WPCodable> metric_;
};

class OWDServerConnection : public KQObject {
    KQ_CLASS(OWDServerConnection, KQObject)

public:
    static std::shared_ptr<OWDServerConnection> initWithComponentId(uint32_t componentId);
    // Blocking on configuration only matters to a real service; it is kept.
    static std::shared_ptr<OWDServerConnection> initWithComponentIdAndBlockOnConfiguration(uint32_t componentId,
                                                                                          bool block);

    uint32_t componentId() const { return componentId_; }
    bool blockOnConfiguration() const { return blockOnConfiguration_; }

    // nullptr (and an error line) when the identifier is of another component.
    std::shared_ptr<OWDMetricContainer> newMetricContainerWithIdentifier(uint32_t identifier) const;
    // False for a missing container or record, or a refused submission.
    bool submitMetric(const std::shared_ptr<OWDMetricContainer>& container) const;

protected:
    OWDServerConnection() = default;

private:
    uint32_t componentId_ = 0;
    bool blockOnConfiguration_ = false;
};

// One-call submission on a process-wide connection of the identifier's component.
bool OWDPostMetric(uint32_t identifier, const std::shared_ptr<WPCodable>& metric);
// The same, telling a container the service did not give from a submission it refused.
enum class OWDPostResult { Posted, NoContainer, Refused };
OWDPostResult OWDPostMetricWithResult(uint32_t identifier, const std::shared_ptr<WPCodable>& metric);
// For records that arrive already encoded.
bool OWDPostMetric(uint32_t identifier, const KQData& bytes);
