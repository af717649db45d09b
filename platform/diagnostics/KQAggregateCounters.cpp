#include "platform/diagnostics/KQAggregateCounters.h"

#include <limits>

#include "platform/diagnostics/KQDiagnosticsState.h"

namespace {

using kq::detail::diagnosticsLog;
using kq::detail::diagnosticsState;

// Pushed values kept per distribution key; older ones are dropped.
constexpr size_t kDistributionLimit = 1024;

bool usableKey(const std::string& key) {
    if (!key.empty()) return true;
    KQLogError(diagnosticsLog(), "Aggregate counter without a key ignored");
    return false;
}

}  // namespace

void KQAggregateCounters::setValue(const std::string& key, int64_t value) {
    if (!usableKey(key)) return;
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.counters[key] = value;
}

void KQAggregateCounters::addValue(const std::string& key, int64_t delta) {
    if (!usableKey(key)) return;
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    int64_t& v = st.counters[key];
    if (__builtin_add_overflow(v, delta, &v))
        v = delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

void KQAggregateCounters::clear(const std::string& key) {
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.counters.erase(key);
    st.distributions.erase(key);
}

void KQAggregateCounters::pushValue(const std::string& key, double value) {
    if (!usableKey(key)) return;
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto& values = st.distributions[key];
    if (values.size() >= kDistributionLimit) values.erase(values.begin());
    values.push_back(value);
}

std::optional<int64_t> KQDiagnosticsTesting::counterValue(const std::string& key) {
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.counters.find(key);
    if (it == st.counters.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, int64_t> KQDiagnosticsTesting::counters() {
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.counters;
}

std::vector<double> KQDiagnosticsTesting::distributionValues(const std::string& key) {
    auto& st = diagnosticsState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.distributions.find(key);
    return it == st.distributions.end() ? std::vector<double>{} : it->second;
}
