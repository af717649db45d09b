#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/bluetooth/RVTesting.h"
#include "platform/core/KQFormat.h"
#include "platform/log/KQLog.h"
#include "registry/bluetooth/KWFactory.h"

// Advertisements through the discoverer manager and its collection with many
// scripted peers: each costs a count and a hand-over to the record, and the
// cost stays flat in the number of discoverers and of peers.

namespace {

class Delegate : public KWDiscovererDelegate {};
class Owner : public KWResourceOwnerDelegate {};

void BM_AdvertisementThroughDiscoverer(benchmark::State& state) {
    KQLogSetStderrEnabled(false);
    const int64_t peers = state.range(0);
    const int64_t discoverers = state.range(1);
    // The factory keeps the first queue for the process.
    static const KQQueueRef queue = KQQueue::serial("com.orvane.veskaregistry.bench.discovery");
    std::vector<KQUUID> ids;
    for (int64_t i = 0; i < peers; ++i) {
        RVTestPeer peer;
        peer.identifier = *KQUUID::initWithUUIDString(KQFormat("CCCCCCCC-0000-4000-8000-%012lld", static_cast<long long>(i)));
        peer.name = "Watch";
        RVTesting::addPeer(peer);
        ids.push_back(peer.identifier);
    }
    auto delegate = std::make_shared<Delegate>();
    auto owner = std::make_shared<Owner>();
    std::vector<std::shared_ptr<KWDiscoverer>> held;
    std::shared_ptr<KWCentralManager> central;
    std::vector<std::shared_ptr<RVPeripheral>> peripherals;
    std::shared_ptr<KWDiscovererManager> manager;
    queue->sync([&] {
        auto factory = KWFactory::sharedFactoryWithQueue(queue);
        manager = factory->discovererManager();
        for (int64_t i = 0; i < discoverers; ++i) held.push_back(factory->newDiscovererWithDelegate(delegate));
        central = factory->newCentralManagerWithDelegate(owner);
        peripherals = central->manager()->retrievePeripheralsWithIdentifiers(ids);
    });
    const KQDictionary advertisement{{RVAdvertisementDataLocalNameKey, "Watch"}};
    // Every peer once first: a new record runs a pass over the collection,
    // a known one is only handed the sighting.
    queue->sync([&] {
        for (const auto& p : peripherals)
            manager->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(central->manager(), p, advertisement, -50);
    });
    queue->sync([&] {
        size_t next = 0;
        for (auto _ : state) {
            manager->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(central->manager(), peripherals[next],
                                                                              advertisement, -50);
            next = (next + 1) % peripherals.size();
        }
    });
    state.SetItemsProcessed(state.iterations());
    queue->sync([&] {
        held.clear();
        manager->clear();
        central.reset();
        peripherals.clear();
    });
    queue->sync([] {});
}
BENCHMARK(BM_AdvertisementThroughDiscoverer)->Args({100, 1})->Args({100, 10})->Args({100, 100})->Args({1000, 1});

}  // namespace
