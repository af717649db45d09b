/*
 * Queue objects are thin handles: scheduling, suspension and the notion of a current queue live in
 * the shared Engine, to which most calls are passed on. Label, class and target are set at
 * construction and read here without a lock, while the keyed values in the queue's state are read
 * and changed under the engine lock.
 */
#include "platform/dispatch/KQQueue.h"

#include "platform/dispatch/KQDispatchEngine.h"

using kq::detail::Engine;

KQQueue::KQQueue(PrivateTag, std::string label, KQQueueAttributes attrs, bool concurrent, bool isMain)
    : label_(std::move(label)),
      qos_(attrs.qos),
      target_(std::move(attrs.target)),
      concurrent_(concurrent),
      isMain_(isMain),
      mainRooted_(isMain || (target_ && target_->mainRooted_)),
      autoreleasePerItem_(attrs.autoreleasePerItem),
      relativePriority_(attrs.relativePriority),
      s_(std::make_unique<kq::detail::QueueState>()) {
  if (attrs.initiallySuspended) s_->suspendCount = 1;
}

// Only a suspended queue goes with blocks still queued (the engine holds every other one
// while it has any), and only once its last holder let go: nothing else reaches it then.
KQQueue::~KQQueue() {
  if (!s_->items.empty()) Engine::shared().forget(*this);
}

KQQueueRef KQQueue::serial(std::string label, KQQueueAttributes attrs) {
  return std::make_shared<KQQueue>(PrivateTag{}, std::move(label), std::move(attrs), false, false);
}

KQQueueRef KQQueue::main() { return Engine::shared().mainQueue(); }

KQQueueRef KQQueue::global(KQQoS qos) { return Engine::shared().globalQueue(qos); }

KQQueueRef KQQueue::current() {
  KQQueue* q = Engine::shared().currentQueue();
  return q ? q->shared_from_this() : nullptr;
}

std::shared_ptr<void> KQQueue::getCurrentSpecific(const void* key) {
  Engine& e = Engine::shared();
  KQQueue* q = e.currentQueue();
  std::lock_guard<std::mutex> g(e.m);
  // The nearest queue wins, so a child's value hides its target's for the same key. getSpecific()
  // looks at one queue only.
  for (; q; q = q->target_.get()) {
    auto it = q->s_->specifics.find(key);
    if (it != q->s_->specifics.end()) return it->second;
  }
  return nullptr;
}

void KQQueue::async(std::function<void()> block) { Engine::shared().async(*this, std::move(block)); }

void KQQueue::asyncUnlessCurrent(std::function<void()> block) {
  // Calling an empty function would throw. An inline block overtakes those already queued.
  if (!block) return;
  if (isCurrent()) block();
  else async(std::move(block));
}

void KQQueue::after(double seconds, std::function<void()> block) {
  Engine::shared().after(*this, seconds, std::move(block));
}

void KQQueue::suspend() { Engine::shared().suspend(*this); }

void KQQueue::resume() { Engine::shared().resume(*this); }

KQQoS KQQueue::qos() const {
  if (qos_ == KQQoS::Unspecified && target_) return target_->qos();
  return qos_;
}

void KQQueue::setSpecific(const void* key, std::shared_ptr<void> value) {
  // Declared before the guard and so destroyed after it, because the old value's destructor may
  // itself need the engine lock. A null value removes the key.
  std::shared_ptr<void> old;
  Engine& e = Engine::shared();
  std::lock_guard<std::mutex> g(e.m);
  auto& specifics = s_->specifics;
  auto it = specifics.find(key);
  if (it != specifics.end()) old = std::move(it->second);  // released after the lock
  if (value)
    specifics[key] = std::move(value);
  else if (it != specifics.end())
    specifics.erase(it);
}

std::shared_ptr<void> KQQueue::getSpecific(const void* key) const {
  Engine& e = Engine::shared();
  std::lock_guard<std::mutex> g(e.m);
  auto it = s_->specifics.find(key);
  return it == s_->specifics.end() ? nullptr : it->second;
}

bool KQQueue::isCurrent() const { return Engine::shared().isCurrent(*this); }

void kq::detail::assertOnQueue(const KQQueueRef& queue, const char* file, int line) {
  // A null queue fails the check as well and is reported as "(null)".
  if (queue && queue->isCurrent()) return;
  dispatchFatal(std::string("not on queue '") + (queue ? queue->label() : "(null)") + "' at " + file +
                ":" + std::to_string(line));
}
