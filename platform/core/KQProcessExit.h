#pragma once

// Ending the process on purpose: a test installs a hook that records the
// status in place of the exit; a program exits for real.

#include <cstdlib>
#include <functional>

namespace kq::detail {
inline std::function<void(int)>& processExitHook()
{
    static std::function<void(int)> hook;
    return hook;
}
}  // namespace kq::detail

inline void KQExitProcess(int status)
{
    if (auto& hook = kq::detail::processExitHook()) {
        hook(status);
        return;
    }
    std::exit(status);
}

// None: exit for real again.
inline void KQSetProcessExitHookForTesting(std::function<void(int)> hook) { kq::detail::processExitHook() = std::move(hook); }
