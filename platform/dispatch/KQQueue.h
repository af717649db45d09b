#pragma once
// Dispatch queues.
//
// Serial queues run their blocks one at a time in FIFO order. A queue with a target is
// serialised with it: a block of a child runs only when the whole target chain is free, so it
// never overlaps the target's own blocks or another child's. Global queues are concurrent.
// The main queue runs only on the main thread, while the main run loop (or, in tests, a pump
// of KQDispatchTesting) drains it.
//
// Rule that keeps the deterministic scheduler sound: code blocks only through this layer
// (sync, KQSemaphore, KQGroup, KQUnfairLock, KQOnce, run-loop waits). A plain std::mutex may
// guard only short sections that never wait.

#include <functional>
#include <memory>
#include <string>

enum class KQQoS : int {
  Unspecified = 0,
  Background = 9,
  Utility = 17,
  Default = 21,
  UserInitiated = 25,
  UserInteractive = 33,
};

class KQQueue;
using KQQueueRef = std::shared_ptr<KQQueue>;

struct KQQueueAttributes {
  KQQoS qos = KQQoS::Unspecified;
  KQQueueRef target = nullptr;
  bool autoreleasePerItem = false;  // kept for callers; there is no pool to drain
  bool initiallySuspended = false;  // runs nothing until the first resume()
  int relativePriority = 0;

  // A serial queue whose every work item runs in its own release pool.
  static KQQueueAttributes autoreleasing() {
    KQQueueAttributes attributes;
    attributes.autoreleasePerItem = true;
    return attributes;
  }
};

namespace kq::detail {
class Engine;
struct QueueState;
}  // namespace kq::detail

class KQQueue : public std::enable_shared_from_this<KQQueue> {
  struct PrivateTag {};

 public:
  static KQQueueRef serial(std::string label, KQQueueAttributes attrs = {});
  static KQQueueRef main();
  // Concurrent; the same object for the same class (Unspecified means Default).
  static KQQueueRef global(KQQoS qos = KQQoS::Default);
  // The queue whose block the caller runs (innermost sync included); the main queue on the
  // main thread outside any block; nullptr on a thread the layer does not know.
  static KQQueueRef current();
  // Looked up along the current queue and its targets.
  static std::shared_ptr<void> getCurrentSpecific(const void* key);

  void async(std::function<void()> block);
  // Runs `block` at once when the caller holds this queue (isCurrent), else queues it.
  void asyncUnlessCurrent(std::function<void()> block);
  // Runs `block` and waits for it. Inline on the caller's thread when the queue is free;
  // on the main thread for the main queue and queues targeting it. Fatal when the caller
  // already holds this queue or one of its targets (it would wait for itself), and when it
  // closes a cycle of sync waits. An exception thrown by `block` reaches the caller.
  void sync(const std::function<void()>& block);
  // After `seconds` on the uptime clock (truncated to whole nanoseconds).
  void after(double seconds, std::function<void()> block);

  // Counted; a suspended queue starts no block (running ones finish). Suspending a target
  // holds its children too. Resuming below zero is fatal.
  void suspend();
  void resume();

  const std::string& label() const { return label_; }
  // Own class, else the target's.
  KQQoS qos() const;
  KQQueueRef target() const { return target_; }
  bool isConcurrent() const { return concurrent_; }
  bool autoreleasePerItem() const { return autoreleasePerItem_; }
  int relativePriority() const { return relativePriority_; }

  void setSpecific(const void* key, std::shared_ptr<void> value);
  std::shared_ptr<void> getSpecific(const void* key) const;

  // True when the calling thread holds this queue: it runs a block of this queue or of a
  // queue targeting it, directly or through a nested sync. The main thread always holds
  // the main queue.
  bool isCurrent() const;

  KQQueue(PrivateTag, std::string label, KQQueueAttributes attrs, bool concurrent, bool isMain);
  ~KQQueue();
  KQQueue(const KQQueue&) = delete;
  KQQueue& operator=(const KQQueue&) = delete;

 private:
  friend class kq::detail::Engine;

  std::string label_;
  KQQoS qos_;
  KQQueueRef target_;
  bool concurrent_;
  bool isMain_;
  bool mainRooted_;  // the chain ends at the main queue: blocks run on the main thread
  bool autoreleasePerItem_;
  int relativePriority_;
  std::unique_ptr<kq::detail::QueueState> s_;  // guarded by the engine lock
};

namespace kq::detail {
void assertOnQueue(const KQQueueRef& queue, const char* file, int line);
// True under the deterministic test scheduler, so facilities that would reach real
// processes can stay fake without including the test face.
bool isDeterministicScheduler();
}

// Fatal when the caller does not hold `queue` (see KQQueue::isCurrent).
#define KQ_ASSERT_ON_QUEUE(queue) ::kq::detail::assertOnQueue((queue), __FILE__, __LINE__)
