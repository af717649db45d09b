/*
 * Wraps a function so that, of all calls made through any copy, only the first runs it. The copies
 * share one State whose mutex decides which call is first; the function itself runs after the lock
 * is released.
 */
#pragma once

// A completion that must run exactly once. Copies share one state; a second
// call is ignored and reported at error level (in tests, where assertions
// throw, it throws KQAssertionFailure).

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace kq::detail {
void onceCallbackCalledAgain(const std::string& name);
}

template <class... Args>
class KQOnceCallback {
public:
    KQOnceCallback() = default;
    KQOnceCallback(std::function<void(Args...)> fn, std::string name = {})
        : state_(std::make_shared<State>()) {
        state_->fn = std::move(fn);
        state_->name = std::move(name);
    }
    template <class F>
        requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, KQOnceCallback> &&
                 !std::is_same_v<std::decay_t<F>, std::function<void(Args...)>>)
    KQOnceCallback(F fn) : KQOnceCallback(std::function<void(Args...)>(std::move(fn))) {}

    void operator()(Args... args) const {
        // A default-constructed callback has no state, so calling it does nothing, however often.
        if (!state_) return;
        std::function<void(Args...)> fn;
        bool again = false;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (state_->called) {
                again = true;
            } else {
                state_->called = true;
                // Moved out so the captures die with this call, not with the last copy. Running it
                // outside the lock lets it call a copy or wasCalled() without deadlock.
                fn = std::move(state_->fn);
                state_->fn = nullptr;
            }
        }
        if (again) {
            kq::detail::onceCallbackCalledAgain(state_->name);
            return;
        }
        if (fn) fn(std::forward<Args>(args)...);
    }

    // Tells whether there is a state, so it stays true after the call and for an empty function.
    explicit operator bool() const { return state_ != nullptr; }
    // Turns true just before the function starts, not when it finishes.
    bool wasCalled() const {
        if (!state_) return false;
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->called;
    }

private:
    struct State {
        std::mutex mutex;
        std::function<void(Args...)> fn;
        std::string name;
        bool called = false;
    };
    std::shared_ptr<State> state_;
};
