#pragma once
// Runs a handler on a queue when a signal arrives, off the async-signal context.
// Production: the first resumed source of a signal installs a handler that only writes the
// signal number to a pipe; a reader thread posts the handlers. Cancelling the last source
// of a signal restores its previous disposition. Under the deterministic scheduler the
// kernel is never involved: KQDispatchTesting::deliverSignal() delivers.
// data() counts the signals merged into one run of the handler.

#include "platform/dispatch/KQEventSource.h"

#include <functional>
#include <memory>

class KQSignalSource;
using KQSignalSourceRef = std::shared_ptr<KQSignalSource>;

class KQSignalSource : public KQEventSource {
  struct PrivateTag {};

 public:
  // Starts suspended; resume() starts delivery.
  static KQSignalSourceRef create(int signal, KQQueueRef queue, std::function<void()> handler);

  int signalNumber() const { return signal_; }

  KQSignalSource(PrivateTag, int signal, KQQueueRef queue, std::function<void()> handler);

  // Used by the reader thread and the test face.
  static void deliver(int signal);

 private:
  void didResume() override;
  void didCancel() override;

  int signal_;
};
