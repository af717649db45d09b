#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/log/KQLog.h"
#include "registry/bluetooth/KWCentralManager.h"

// Taking and dropping role resources on a manager that already holds its
// platform object: no platform object is made per resource, and the cost per
// resource should stay flat as the number of live resources grows.

namespace {

class Owner : public KWResourceOwnerDelegate {};

void BM_TakeAndDropCentralResource(benchmark::State& state) {
    KQLogSetStderrEnabled(false);  // the engine logs every resource's life
    auto queue = KQQueue::serial("com.orvane.veskaregistry.bench.engine");
    auto manager = KWCentralManagerManager::initWithQueue(queue);
    auto owner = std::make_shared<Owner>();
    std::vector<std::shared_ptr<KWCentralManager>> live;
    queue->sync([&] {
        for (int64_t i = 0; i < state.range(0) + 1; ++i) live.push_back(manager->newManagerWithDelegate(owner));
    });
    const auto platform = live.front()->manager();
    // The whole loop runs on the engine queue, as the engine's callers do.
    queue->sync([&] {
        for (auto _ : state) {
            auto resource = manager->newManagerWithDelegate(owner);
            benchmark::DoNotOptimize(resource.get());
            resource->invalidate();
        }
    });
    queue->sync([&] {
        if (live.front()->manager() != platform) state.SkipWithError("a platform object was made per resource");
        live.clear();
    });
    queue->sync([] {});  // queued removals and notices
}
BENCHMARK(BM_TakeAndDropCentralResource)->Arg(0)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
