#pragma once
// Runs a function once per token. Usable as a static. Callers that arrive while the first
// call runs park through the dispatch layer; if the function throws, the next caller tries
// again.

#include <atomic>
#include <functional>
#include <utility>

class KQOnce {
 public:
  constexpr KQOnce() = default;
  KQOnce(const KQOnce&) = delete;
  KQOnce& operator=(const KQOnce&) = delete;

  template <class F>
  void call(F&& fn) {
    if (state_.load(std::memory_order_acquire) == kDone) return;
    callSlow(std::function<void()>(std::forward<F>(fn)));
  }
  bool isDone() const { return state_.load(std::memory_order_acquire) == kDone; }

 private:
  static constexpr int kIdle = 0, kRunning = 1, kDone = 2;
  void callSlow(const std::function<void()>& fn);
  std::atomic<int> state_{kIdle};
  const void* owner_ = nullptr;  // guarded by the engine lock
};
