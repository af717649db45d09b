/*
 * Turns an asynchronous signal into ordinary handler runs. A resumed source enters the registry;
 * on a signal the handler writes one byte to a pipe, the reader thread turns that byte into a
 * deliver() call, and deliver() notifies every live source of that number. The registry mutex
 * guards the lists and the saved dispositions, so the signal handler stays away from it and uses
 * only an atomic descriptor. Under the deterministic scheduler resuming stops after the
 * registration.
 */
#include "platform/dispatch/KQSignalSource.h"

#include "platform/dispatch/KQDispatchEngine.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using kq::detail::Engine;

namespace {

struct Registry {
  std::mutex m;  // short sections only
  // Weak, so being registered does not keep a source alive; didCancel sweeps out expired entries.
  std::map<int, std::vector<std::weak_ptr<KQSignalSource>>> sources;
  std::map<int, struct sigaction> previous;  // signals whose disposition we replaced
  int pipeRead = -1;
  std::thread reader;
};

Registry& registry() {
  static Registry* r = new Registry();  // the reader thread may outlive static destruction
  return *r;
}

std::atomic<int> gPipeWrite{-1};

extern "C" void onSignal(int sig) {
  // write may change errno, and the interrupted code may be about to read its own value.
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  int fd = gPipeWrite.load(std::memory_order_relaxed);
  if (fd >= 0) {
    ssize_t n = write(fd, &b, 1);
    (void)n;  // a full pipe already holds a wake-up
  }
  errno = saved;
}

void readerLoop(int fd) {
  for (;;) {
    unsigned char b = 0;
    ssize_t n = read(fd, &b, 1);
    if (n < 0 && errno == EINTR) continue;
    // Zero is the stop byte: create() refuses signal 0, so it cannot be a real one.
    if (n <= 0 || b == 0) return;
    KQSignalSource::deliver(b);
  }
}

// Registry lock held.
void startReader(Registry& r) {
  if (r.pipeRead >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) kq::detail::dispatchFatal("KQSignalSource: cannot create its pipe");
  // Only the write end is non-blocking: the signal handler must not stall on a full pipe, while
  // the reader should sleep in read.
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  r.pipeRead = fds[0];
  gPipeWrite = fds[1];
  r.reader = std::thread(readerLoop, fds[0]);
}

struct ReaderStop {
  ~ReaderStop() {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.m);
    if (!r.reader.joinable()) return;
    unsigned char zero = 0;
    if (write(gPipeWrite.load(), &zero, 1) == 1)
      r.reader.join();
    else
      r.reader.detach();
  }
} readerStop;

}  // namespace

KQSignalSource::KQSignalSource(PrivateTag, int signal, KQQueueRef queue, std::function<void()> handler)
    : KQEventSource(std::move(queue), std::move(handler)), signal_(signal) {}

KQSignalSourceRef KQSignalSource::create(int signal, KQQueueRef queue, std::function<void()> handler) {
  if (!queue) kq::detail::dispatchFatal("KQSignalSource::create without a queue");
  if (signal <= 0 || signal >= NSIG || signal == SIGKILL || signal == SIGSTOP) return nullptr;
  return std::make_shared<KQSignalSource>(PrivateTag{}, signal, std::move(queue), std::move(handler));
}

void KQSignalSource::didResume() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.m);
  r.sources[signal_].push_back(std::static_pointer_cast<KQSignalSource>(shared_from_this()));
  // A second source must not install again: old would then be onSignal itself, and the last cancel
  // would restore that.
  if (Engine::shared().deterministic() || r.previous.count(signal_)) return;
  startReader(r);
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  struct sigaction old {};
  if (sigaction(signal_, &sa, &old) == 0) r.previous[signal_] = old;
}

void KQSignalSource::didCancel() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.m);
  auto& list = r.sources[signal_];
  std::erase_if(list, [&](const std::weak_ptr<KQSignalSource>& w) {
    auto s = w.lock();
    return !s || s.get() == this;
  });
  if (!list.empty()) return;
  r.sources.erase(signal_);
  if (auto it = r.previous.find(signal_); it != r.previous.end()) {
    sigaction(signal_, &it->second, nullptr);
    r.previous.erase(it);
  }
}

void KQSignalSource::deliver(int signal) {
  std::vector<KQSignalSourceRef> targets;
  {
    // Strong references are taken under the mutex and used after it, so notify() runs without the
    // lock that didResume and didCancel need.
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.m);
    auto it = r.sources.find(signal);
    if (it == r.sources.end()) return;
    for (auto& w : it->second)
      if (auto s = w.lock()) targets.push_back(std::move(s));
  }
  for (auto& s : targets) s->notify(1);
}
