// One chunk of 500 ICS objects from the watch, applied to the store: the
// time per chunk, and the number of import calls the chunk took (one).

#include <benchmark/benchmark.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/bench/ZAVBenchSupport.h"
#include "platform/log/KQLogTesting.h"

namespace {

constexpr uint32_t kImportTraceStart = 0x2BBF0004;

// The events serve only to produce ICS data: they are never saved to the seeding store, so what
// the timed loop applies comes from the wrappers.
void BM_ApplyICSChunk(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto bench = ZAVBenchFreshStore("incoming-" + std::to_string(count));
    auto calendar = bench.addCalendar(KQCalendarAllowsEvents);
    // addCalendar leaves the calendar uncommitted; it has to be in the store before the chunk that
    // names it is applied through another event store.
    bench.store->commit(nullptr);
    auto calendarID = ZAVCalendarID::initWithCalendar(calendar);

    std::vector<std::shared_ptr<ZAVICSWrapper>> chunk;
    const double start = KQDate::now().timeIntervalSinceReferenceDate();
    for (int i = 0; i < count; ++i) {
        auto event = KQCalendarEvent::eventWithEventStore(bench.store);
        const std::string uid = "bench-" + std::to_string(i);
        event->setUniqueIdentifier(uid);
        event->setTitle("Event " + std::to_string(i));
        event->setStartDate(KQDate(start + i * 3600));
        event->setEndDate(KQDate(start + i * 3600 + 1800));
        auto wrapper = ZAVICSWrapper::init();
        wrapper->calendarIdentifier = calendarID;
        wrapper->setICSData(bench.store->ICSDataForCalendarItemsOptions({event}, 0));
        // The properties are filed under the same UID that was set on the event, which ties the
        // entity type to that item.
        wrapper->settablePropertiesForCalendarItemIdentifier(uid)->entityType =
            static_cast<uint64_t>(ZAVWireItemKind::Event);
        chunk.push_back(wrapper);
    }

    auto environment = ZAVEnvironment::init();
    environment->setRecordMap(ZAVRecordMap::initWithDatabaseManager(nullptr));
    environment->setTinyStore(ZAVTinyStore::initWithDatabaseManager(nullptr));
    auto eventStore = ZAVEventStore::initWithEnvironment(environment);
    // Started after the setup, so that trace points from the seeding and the export are not
    // counted.
    KQLogCapture capture;
    for (auto _ : state) {
        auto store = eventStore->freshEventStore();
        // The same chunk is applied in each iteration, so from the second one on its UIDs have
        // already been through the store.
        eventStore->updateICSStoreResetSync(chunk, store, false);
        eventStore->saveEventStore(store);
    }
    size_t imports = 0;
    for (const auto& point : capture.tracePoints())
        imports += point.code == kImportTraceStart ? 1 : 0;
    // The capture spans the whole loop, hence the division: 8 imports over 8 iterations report 1.
    state.counters["importCallsPerChunk"] = static_cast<double>(imports) / static_cast<double>(state.iterations());
    state.counters["objects"] = count;
}
BENCHMARK(BM_ApplyICSChunk)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
