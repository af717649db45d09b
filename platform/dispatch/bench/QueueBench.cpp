#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"

#include <benchmark/benchmark.h>

// Blocks per second through one serial queue under the threaded scheduler.
static void BM_SerialAsyncThroughput(benchmark::State& state) {
  auto q = KQQueue::serial("bench.serial");
  const int batch = int(state.range(0));
  long sink = 0;
  for (auto _ : state) {
    auto group = KQGroup::create();
    group->enter();
    for (int i = 0; i < batch; ++i) q->async([&sink] { ++sink; });
    q->async([group] { group->leave(); });
    group->wait();
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SerialAsyncThroughput)->Arg(1)->Arg(100)->Arg(10000)->UseRealTime();

// Inline sync on an idle serial queue.
static void BM_SerialSyncIdle(benchmark::State& state) {
  auto q = KQQueue::serial("bench.sync");
  long sink = 0;
  for (auto _ : state) q->sync([&sink] { ++sink; });
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_SerialSyncIdle);
