#pragma once

// Shared state of the diagnostics recorders (internal to the module).

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "platform/log/KQLog.h"

namespace kq::detail {

struct DiagnosticsState {
    std::mutex mutex;  // short sections only
    std::vector<OWDSubmittedMetric> metrics;
    std::map<std::string, int64_t> counters;
    std::map<std::string, std::vector<double>> distributions;
    bool failNextSubmission = false;
    bool failNextContainerRequest = false;
    std::vector<KQStackshotRequest> stackshots;
};

DiagnosticsState& diagnosticsState();
const KQLogHandle& diagnosticsLog();

}  // namespace kq::detail
