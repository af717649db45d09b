#pragma once
// Small non-recursive lock for short sections. Contention parks through the dispatch layer,
// so under the deterministic scheduler a waiter hands control back. Unlock hands ownership
// to the oldest waiter. Relocking from the owner and unlocking from another thread are fatal.

class KQUnfairLock {
 public:
  constexpr KQUnfairLock() = default;
  KQUnfairLock(const KQUnfairLock&) = delete;
  KQUnfairLock& operator=(const KQUnfairLock&) = delete;

  void lock();
  void unlock();
  bool tryLock();
  // Fatal unless the calling thread owns the lock.
  void assertOwner() const;

  // For std::lock_guard / std::unique_lock.
  bool try_lock() { return tryLock(); }

 private:
  const void* owner_ = nullptr;  // guarded by the engine lock
};

class KQUnfairLockGuard {
 public:
  explicit KQUnfairLockGuard(KQUnfairLock& lock) : lock_(lock) { lock_.lock(); }
  ~KQUnfairLockGuard() { lock_.unlock(); }
  KQUnfairLockGuard(const KQUnfairLockGuard&) = delete;
  KQUnfairLockGuard& operator=(const KQUnfairLockGuard&) = delete;

 private:
  KQUnfairLock& lock_;
};
