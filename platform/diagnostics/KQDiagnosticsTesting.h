#pragma once

// Test face of diagnostics: submitted metrics and counted values.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/proto/WPCodable.h"

struct OWDSubmittedMetric {
    uint32_t identifier;
    uint32_t componentId;              // of the connection that submitted it
    std::string className;             // of the record; "" for raw bytes
    KQData bytes;                      // the encoded record
    std::shared_ptr<WPCodable> record; // a copy taken at submission; nullptr for raw bytes
};

struct KQStackshotRequest {
    std::string reason;
    uint32_t exceptionCode;
};

class KQDiagnosticsTesting {
public:
    static std::vector<OWDSubmittedMetric> submittedMetrics();
    static std::vector<OWDSubmittedMetric> submittedMetrics(uint32_t identifier);
    // The next submission is refused.
    static void failNextSubmission();
    // The next newMetricContainerWithIdentifier answers none.
    static void failNextContainerRequest();

    // nullopt when never set (or cleared).
    static std::optional<int64_t> counterValue(const std::string& key);
    static std::map<std::string, int64_t> counters();
    static std::vector<double> distributionValues(const std::string& key);

    // Stackshot reports asked for, in order.
    static std::vector<KQStackshotRequest> stackshotRequests();

    static void reset();
};
