#include "registry/store/VXWattbook.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQClock.h"
#include "platform/launch/KQPowerLog.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace kq::detail {
namespace {

constexpr int64_t kPowerLogClientIdentifier = 1;

struct WattbookState {
    std::mutex mutex;
    std::optional<KQDictionary> stepDurations;  // present only while a pairing is timed
    std::string lastStateName;
    int32_t stepIndex = 0;
    double lastStepTime = 0;
};

WattbookState& wattbookState() {
    static WattbookState* state = [] {
        auto* made = new WattbookState();
        addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->stepDurations.reset();
            made->lastStateName.clear();
            made->stepIndex = 0;
            made->lastStepTime = 0;
        });
        return made;
    }();
    return *state;
}

} // namespace
} // namespace kq::detail

void VXWattbook::logStateWithEvent(const std::string& newState, const std::string& event) {
    auto& st = kq::detail::wattbookState();
    std::optional<KQDictionary> finished;
    {
        // The state machine calls from one queue; the lock only keeps stray callers apart.
        std::lock_guard<std::mutex> lock(st.mutex);
        const double now = KQClock::now(KQClockKind::Wall);
        if (st.stepDurations) {
            const std::string key = KQFormat("%@.%@.%@.%03d", st.lastStateName, event, newState, st.stepIndex);
            const double elapsed = st.lastStateName == "unpaired" ? 0.0 : now - st.lastStepTime;
            st.stepDurations->set(key, elapsed);
            ++st.stepIndex;
            if (newState == "paired" || newState == "unpaired") {
                if (!st.stepDurations->empty()) {
                    st.stepDurations->set("platform", "companion");
                    finished = std::move(st.stepDurations);
                }
                st.stepDurations.reset();
            }
            st.lastStateName = newState;
            st.lastStepTime = now;
        } else if (newState == "unpaired") {
            st.stepDurations.emplace();
            st.stepIndex = 0;
            st.lastStateName = "unpaired";
        }
    }
    if (finished) KQPowerLog::logRegisteredEvent(kq::detail::kPowerLogClientIdentifier, VXWattbookPowerLogEventName, *finished);
}
