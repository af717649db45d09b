/*
 * Logs each diagnostics event and keeps recent ones in a process-wide list that tests can read and
 * clear. One mutex guards the list.
 */
#include "platform/kits/connectivity/JVDashboard.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"

namespace {

constexpr size_t kKeptEvents = 256;

struct DashboardState {
    std::mutex mutex;
    std::vector<KQDictionary> events;
};

// Created on first use and never destroyed, so late callers at exit still find it. The reset hook
// re-enters this function and must not run before the initialiser ends.
DashboardState& dashboardState() {
    static DashboardState* state = [] {
        auto* created = new DashboardState();
        kq::detail::addTestResetHook([] { JVDashboardTesting::reset(); });
        return created;
    }();
    return *state;
}

}  // namespace

void JVDashboardLogJSON(const KQDictionary& event) {
    static const KQLogHandle log = KQLogCreate("com.orvane.wristlane", "dashboard");
    KQLogDefault(log, "%{public}@", KQValue(event).description());
    auto& st = dashboardState();
    std::lock_guard<std::mutex> lock(st.mutex);
    // At 256 events the oldest goes first, so the 257th pushes out the first.
    if (st.events.size() >= kKeptEvents) st.events.erase(st.events.begin());
    st.events.push_back(event);
}

std::vector<KQDictionary> JVDashboardTesting::events() {
    auto& st = dashboardState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.events;
}

void JVDashboardTesting::reset() {
    auto& st = dashboardState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.events.clear();
}
