// The socket link between two processes against a bare Unix-socket echo of the
// same frame (a 32-bit length, then the bytes of a message frame with a 64 B or
// 4 KB body). The echo side runs in a child process started from this binary;
// every round trip checks that the bytes came back unchanged.
//
//   Roundtrip/N   one frame there and back, body of N bytes

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCFrame.h"
#include "platform/ipc/KQQIPCReadingLink.h"
#include "platform/ipc/KQQIPCSocketTransport.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/ipc/bench/QIPCLinkEcho.h"

extern char** environ;

namespace {

using namespace kq::detail;

const char* const kService = "com.kq.bench.compare.echo";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "socket comparison: %s\n", what);
  std::abort();
}

KQData messageFrame(size_t body) {
  return *qipcEncodeFrame({{"t", "msg"}, {"body", KQData(body, 0x5a)}});
}

// ---- the echo side (child process)

bool readAll(int fd, void* to, size_t n) {
  auto* p = static_cast<uint8_t*>(to);
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

bool writeAll(int fd, const void* from, size_t n) {
  auto* p = static_cast<const uint8_t*>(from);
  while (n > 0) {
    ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= size_t(r);
  }
  return true;
}

std::string barePath() { return KQRoot::path() + "/bare-echo.sock"; }

// The echo a C++ engineer writes without a framework: accept one peer, read a
// length and the bytes, write them back.
void serveBare() {
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, barePath().c_str(), sizeof address.sun_path - 1);
  ::unlink(address.sun_path);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0)
    fail("bare echo cannot listen");
  [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, "r", 1);
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  std::string buffer;
  for (;;) {
    uint32_t length = 0;
    if (!readAll(fd, &length, 4)) break;
    buffer.resize(ntohl(length) + 4);
    std::memcpy(buffer.data(), &length, 4);
    if (!readAll(fd, buffer.data() + 4, buffer.size() - 4) || !writeAll(fd, buffer.data(), buffer.size())) break;
  }
  ::_exit(0);
}

void serveLink() {
  auto echo = std::make_shared<QIPCLinkEcho>();
  if (!socketTransport().listen(kService, echo, KQPeerIdentity{})) fail("link echo cannot listen");
  [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, "r", 1);
  char c;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
  ::_exit(0);  // the parent went away
}

// ---- the measuring side

// The echo child: started with its mode, ready once it wrote a byte, gone when its
// stdin closes (or, for the bare echo, when its peer hangs up).
class Child {
 public:
  explicit Child(const char* mode) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    char* argv[] = {self.data(), const_cast<char*>(mode), nullptr};
    if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, environ) != 0) fail("spawn");
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    char c;
    if (!readAll(out[0], &c, 1)) fail("the echo child did not start");
    ::close(out[0]);
  }
  ~Child() {
    ::close(stdin_);
    int status;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
};

class Waiter : public QIPCLinkEndpoint {
 public:
  void linkReceivedFrame(const KQData& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = frame;
    ++received_;
    cv_.notify_one();
  }
  void linkClosed(bool) override {}
  // As a synchronous call sends and waits: with the read turn taken first, reading
  // the link itself while nobody else does.
  const KQData& sendAndWait(QIPCLink& link, const KQData& frame, int64_t n) {
    auto send = [&] {
      if (!link.sendFrame(frame)) fail("send");
      return true;
    };
    if (auto* reading = dynamic_cast<QIPCReadingLink*>(&link)) {
      reading->sendThenReadUntil(
          send,
          [&] {
            std::lock_guard<std::mutex> lock(mutex_);
            return received_ >= n;
          },
          10);
    } else {
      send();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::seconds(10), [&] { return received_ >= n; })) fail("a frame was lost");
    return last_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int64_t received_ = 0;
  KQData last_;
};

void BM_RoundtripOurs(benchmark::State& state) {
  Child child("--serve-link");
  auto waiter = std::make_shared<Waiter>();
  auto link = socketTransport().connect(kService, waiter, KQPeerIdentity{});
  if (!link) fail("no link");
  const KQData frame = messageFrame(size_t(state.range(0)));
  int64_t sent = 0;
  for (auto _ : state) {
    if (waiter->sendAndWait(*link, frame, ++sent) != frame) fail("the echo changed the frame");
  }
  link->close();
  state.SetItemsProcessed(sent);
}

void BM_RoundtripBare(benchmark::State& state) {
  Child child("--serve-bare");
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, barePath().c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("bare connect");
  const KQData frame = messageFrame(size_t(state.range(0)));
  std::string out(4, '\0');
  uint32_t length = htonl(uint32_t(frame.size()));
  std::memcpy(out.data(), &length, 4);
  out.append(reinterpret_cast<const char*>(frame.data()), frame.size());
  std::string back(out.size(), '\0');
  for (auto _ : state) {
    if (!writeAll(fd, out.data(), out.size())) fail("bare send");
    if (!readAll(fd, back.data(), back.size()) || back != out) fail("the bare echo changed the frame");
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_RoundtripOurs)->Arg(64)->Arg(4096)->UseRealTime();
BENCHMARK(BM_RoundtripBare)->Arg(64)->Arg(4096)->UseRealTime();

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--serve-link") == 0) serveLink();
  if (argc == 2 && std::strcmp(argv[1], "--serve-bare") == 0) serveBare();
  // Both sides share one throw-away state root (the child inherits KQ_ROOT).
  char pattern[] = "/tmp/kqsb-XXXXXX";
  if (!::mkdtemp(pattern)) fail("mkdtemp");
  ::setenv("KQ_ROOT", pattern, 1);
  KQRoot::setPathForTesting(pattern);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return 0;
}
