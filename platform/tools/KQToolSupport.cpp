/*
 * Turns signals into bytes on a pipe for a poll loop, and keeps a bit for each so that
 * signalArrived() can answer without reading the pipe.
 */
#include "platform/tools/KQToolSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>

namespace kq::tools {
namespace {
int gSignalPipe[2] = {-1, -1};
// One bit per signal that came; lock-free, so the handler may set it.
std::atomic<uint64_t> gArrived{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

void onSignal(int sig) {
    // write() may change errno, which the interrupted code may be about to read.
    int saved = errno;
    if (sig > 0 && sig < 64) gArrived.fetch_or(uint64_t(1) << sig);
    unsigned char b = static_cast<unsigned char>(sig);
    // With the pipe full the non-blocking write fails and the byte is dropped, but the bit set
    // above still tells of the signal.
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[1], &b, 1);
    errno = saved;
}
}  // namespace

int installSignalPipe(std::initializer_list<int> signals, int saFlags) {
    // The pipe is made once; later calls add their signals to the same one.
    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = saFlags;
    for (int sig : signals) ::sigaction(sig, &sa, nullptr);
    return gSignalPipe[0];
}

bool signalArrived(int signal) {
    return signal > 0 && signal < 64 && (gArrived.load() & (uint64_t(1) << signal)) != 0;
}

void restoreDefaultSignals(std::initializer_list<int> signals) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : signals) ::sigaction(sig, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kq::tools
