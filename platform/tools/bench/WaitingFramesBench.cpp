// What the watch simulator's delivery of one frame to a served service costs
// with many frames already held for a service nobody serves: it must not
// grow with them.

#include <benchmark/benchmark.h>

#include "platform/tools/watchsim/KQWatchWaitingFrames.h"

namespace {

void BM_ServedFrameBesideHeldOnes(benchmark::State& state) {
    kq::watchsim::WaitingFrames waiting;
    const KQData payload(256, 0x5a);
    for (int64_t i = 0; i < state.range(0); ++i) waiting.hold({"watch", "unserved"}, {}, payload, 0);
    auto served = [](const kq::watchsim::WaitingQueue& queue) { return queue.service == "served"; };
    auto send = [](const kq::watchsim::WaitingQueue&, const std::string&, const KQData&) { return true; };
    for (auto _ : state) {
        waiting.hold({"watch", "served"}, {}, payload, 0);
        waiting.deliver(served, send);
    }
}
BENCHMARK(BM_ServedFrameBesideHeldOnes)->Arg(0)->Arg(1000)->Arg(100000);

}  // namespace
