// Round trips of one frame over the socket transport against the in-process
// hub, at the link level (what a call costs in transport alone).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCFrame.h"
#include "platform/ipc/bench/QIPCLinkEcho.h"
#include "platform/ipc/KQQIPCSocketTransport.h"

namespace {

using namespace kq::detail;

// Counts the echoed frames under the mutex. Because it keeps a count and not a flag, a frame that
// arrives before waitFor() is called is still seen.
class Waiter : public QIPCLinkEndpoint {
public:
    void linkReceivedFrame(const KQData&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++received_;
        cv_.notify_one();
    }
    void linkClosed(bool) override {}
    bool waitFor(int64_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        // False after ten seconds without the n-th frame, so a lost frame ends the run instead of
        // hanging it.
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return received_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int64_t received_ = 0;
};

void roundTrips(benchmark::State& state, QIPCTransport& transport) {
    char pattern[] = "/tmp/kqb-XXXXXX";
    // mkdtemp writes the directory's real name into `pattern`, which is why remove_all() at the
    // end can use it.
    KQRoot::setPathForTesting(::mkdtemp(pattern));
    const std::string service = "com.kq.bench.echo";
    auto echo = std::make_shared<QIPCLinkEcho>();
    transport.listen(service, echo, KQPeerIdentity{});
    auto waiter = std::make_shared<Waiter>();
    auto link = transport.connect(service, waiter, KQPeerIdentity{});
    if (!link) {
        state.SkipWithError("no link");
        return;
    }
    // A message frame as the connection services send it, with a body of the given size.
    KQData frame = *qipcEncodeFrame({{"t", "msg"}, {"body", KQData(static_cast<size_t>(state.range(0)), 0x5a)}});
    int64_t sent = 0;
    for (auto _ : state) {
        link->sendFrame(frame);
        // The waiter's count is never reset, so the third round waits for a total of 3. One frame
        // is under way at a time, which makes each iteration a full round trip.
        if (!waiter->waitFor(++sent)) {
            state.SkipWithError("a frame was lost");
            break;
        }
    }
    state.SetItemsProcessed(sent);
    link->close();
    transport.stopListening(service, echo.get());
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}

void BM_SocketRoundTrip(benchmark::State& state) { roundTrips(state, socketTransport()); }
void BM_HubRoundTrip(benchmark::State& state) { roundTrips(state, qipcTransport()); }

// Measured in real time because the calling thread mostly sleeps in waitFor(), which its CPU time
// would not show.
BENCHMARK(BM_SocketRoundTrip)->Arg(64)->Arg(4096)->UseRealTime();
BENCHMARK(BM_HubRoundTrip)->Arg(64)->Arg(4096)->UseRealTime();

}  // namespace
