// What the watch simulator's status costs for what the phone sent, once the
// phone sent 200,000 messages: listing and encoding it must not grow with
// them (the record keeps counts and the latest few).

#include <benchmark/benchmark.h>

#include "platform/ipc/KQSocketFrames.h"
#include "platform/tools/watchsim/KQWatchReceived.h"

namespace {

void BM_StatusOfWhatThePhoneSent(benchmark::State& state) {
    kq::watchsim::ReceivedMessages received;
    const KQData payload(64, 0x5a);
    for (int64_t i = 0; i < state.range(0); ++i) {
        const std::string service = "com.kq.bench.service" + std::to_string(i % 4);
        received.add(service,
                     KQDictionary{{"identifier", "5A1D0E2C-0000-4000-8000-" + std::to_string(100000000000 + i)},
                                  {"type", uint64_t(1)}, {"response", false}, {"payload", payload},
                                  {"device", "5A1D0E2C-0000-4000-8000-00000000A11C"}, {"inAnswerTo", ""},
                                  {"subService", ""}, {"expectsResponse", false}, {"priority", int64_t(200)},
                                  {"kind", "protobuf"}, {"resourceName", ""}, {"metadata", KQDictionary{}}});
    }
    size_t bytes = 0;
    for (auto _ : state) {
        auto frame = kq::detail::encodeSocketDictionary(
            KQDictionary{{"op", "reply"}, {"received", received.latest()}, {"receivedCounts", received.counts()}});
        bytes = frame ? frame->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_StatusOfWhatThePhoneSent)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
