#include "platform/diagnostics/KQStackshot.h"

#include "platform/diagnostics/KQDiagnosticsState.h"

namespace {
// Keeps a long-running daemon's memory bounded.
constexpr size_t kJournalLimit = 4096;
}

void KQStackshot::writeStackshotReportWithReasonExceptionCode(const std::string& reason, uint32_t exceptionCode) {
    KQLogDefault(kq::detail::diagnosticsLog(), "Stackshot requested: %{public}@ (0x%08x)", reason, exceptionCode);
    auto& st = kq::detail::diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.stackshots.size() >= kJournalLimit) st.stackshots.erase(st.stackshots.begin());
    st.stackshots.push_back({reason, exceptionCode});
}

std::vector<KQStackshotRequest> KQDiagnosticsTesting::stackshotRequests() {
    auto& st = kq::detail::diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.stackshots;
}
