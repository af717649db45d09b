#pragma once
// Runs a handler on a queue when a signal arrives, off the async-signal context.
// Production: the first resumed source of a signal installs a handler that only writes the
// signal number to a pipe; a reader thread posts the handlers. Cancelling the last source
// of a signal restores its previous disposition. Under the deterministic scheduler the
// kernel is never involved: KQDispatchTesting::deliverSignal() delivers.

#include "platform/dispatch/KQQueue.h"

#include <cstdint>
#include <functional>
#include <memory>

class KQSignalSource;
using KQSignalSourceRef = std::shared_ptr<KQSignalSource>;

class KQSignalSource : public std::enable_shared_from_this<KQSignalSource> {
  struct PrivateTag {};

 public:
  // Starts suspended; resume() starts delivery.
  static KQSignalSourceRef create(int signal, KQQueueRef queue, std::function<void()> handler);

  void resume();
  void cancel();
  bool isCancelled() const;
  int signalNumber() const { return signal_; }
  // Signals merged into the event being handled (valid inside the handler).
  uint64_t data() const { return data_; }

  KQSignalSource(PrivateTag, int signal, KQQueueRef queue, std::function<void()> handler);
  ~KQSignalSource();

  // Used by the reader thread and the test face.
  static void deliver(int signal);

 private:
  void notify();
  void runHandler();

  int signal_;
  KQQueueRef queue_;
  std::function<void()> handler_;
  // Guarded by the source registry lock.
  bool active_ = false;
  bool cancelled_ = false;
  bool queued_ = false;
  uint64_t pending_ = 0;
  uint64_t data_ = 0;
};
