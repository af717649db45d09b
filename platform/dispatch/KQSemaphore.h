#pragma once
// Counting semaphore. A wait parks through the dispatch layer, so under the deterministic
// scheduler it hands control back (and a wait with a time-out can make virtual time jump).

#include <memory>

class KQSemaphore;
using KQSemaphoreRef = std::shared_ptr<KQSemaphore>;

class KQSemaphore {
  struct PrivateTag {};

 public:
  // nullptr for a negative value.
  static KQSemaphoreRef create(long value);

  // True when obtained, false on time-out (seconds on the uptime clock; <= 0 polls,
  // infinity waits forever).
  bool wait(double timeoutSeconds);
  void wait();
  // True when a waiter was woken.
  bool signal();

  explicit KQSemaphore(PrivateTag, long value) : count_(value) {}

 private:
  long count_;  // guarded by the engine lock
};
