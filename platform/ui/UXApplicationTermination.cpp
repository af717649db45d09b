/*
 * Runs `_terminate()` and then leaves the process with status 0, unless a hook is set, which is
 * called in place of the exit; the hook lives in one mutex-guarded state that a test reset clears.
 */
#include <cstdlib>
#include <functional>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXApplication.h"

namespace {

struct TerminationHook {
    std::mutex mutex;
    std::function<void()> hook;
};

TerminationHook& termination() {
    static TerminationHook* made = [] {
        auto* state = new TerminationHook();
        kq::detail::addTestResetHook([state] {
            std::lock_guard lock(state->mutex);
            state->hook = nullptr;
        });
        return state;
    }();
    return *made;
}

KQ_LOG_HANDLE(terminationLog, "com.kq.ui", "application")

}  // namespace

void UXApplication::terminateWithSuccess() {
    KQLogDefault(terminationLog(), "Terminating with success");
    _terminate();
    std::function<void()> hook;
    {
        // The hook is copied here and called after the lock is released, so it can set another
        // hook without deadlocking.
        std::lock_guard lock(termination().mutex);
        hook = termination().hook;
    }
    if (hook) return hook();
    std::exit(0);
}

void UXApplication::_setTerminationHookForTesting(std::function<void()> hook) {
    std::lock_guard lock(termination().mutex);
    termination().hook = std::move(hook);
}
