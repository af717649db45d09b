#pragma once

// The in-call helpers ask platform services that answer on another queue
// while their caller, the main thread, waits. The wait is bounded: a service
// that never answers costs at most the timeout, and the caller treats the
// silence as an empty answer.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/dispatch/KQSemaphore.h"

// Key of the phone app's domain: the bound in seconds (a positive number); 2 when unset.
inline constexpr const char PHInCallPlatformAnswerTimeoutKey[] = "InCallPlatformAnswerTimeout";
double PHInCallPlatformAnswerTimeout();

// Calls `ask` with a completion and waits for it; none when the bound runs out.
template <class T>
std::optional<T> PHWaitForPlatformAnswer(const std::function<void(std::function<void(T)>)>& ask)
{
    struct State {
        std::mutex mutex;
        std::optional<T> answer;
        KQSemaphoreRef done = KQSemaphore::create(0);
    };
    auto state = std::make_shared<State>();
    ask([state](T answer) {
        {
            std::lock_guard lock(state->mutex);
            if (!state->answer) state->answer = std::move(answer);
        }
        state->done->signal();
    });
    state->done->wait(PHInCallPlatformAnswerTimeout());
    std::lock_guard lock(state->mutex);
    return state->answer;
}
