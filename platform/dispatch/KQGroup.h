#pragma once
// Group of outstanding work: notify blocks run on their queues and waiters wake when the
// count returns to zero.

#include "platform/dispatch/KQQueue.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class KQGroup;
using KQGroupRef = std::shared_ptr<KQGroup>;

class KQGroup : public std::enable_shared_from_this<KQGroup> {
  struct PrivateTag {};

 public:
  static KQGroupRef create();

  void enter();
  // Unbalanced leave is fatal.
  void leave();
  void async(const KQQueueRef& queue, std::function<void()> block);
  // Runs once the group is empty (at once if it already is).
  void notify(const KQQueueRef& queue, std::function<void()> block);
  // True when the group emptied, false on time-out (uptime seconds; infinity waits forever).
  bool wait(double timeoutSeconds);
  void wait();

  explicit KQGroup(PrivateTag) {}

 private:
  // Guarded by the engine lock.
  long count_ = 0;
  std::vector<std::pair<KQQueueRef, std::function<void()>>> notifies_;
};
