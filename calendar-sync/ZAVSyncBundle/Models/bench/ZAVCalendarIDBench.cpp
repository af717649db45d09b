/*
 * Times the creation of calendar identities from a small and a large set of identifiers, and the
 * debug description of an event whose start date cycles through a given number of values. Each
 * loop walks its inputs round robin, so the size of the input set decides how often a cached
 * result can be reused. The event comes from a store built once per process.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarEntityHelpers.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarID.h"
#include "platform/fs/KQRoot.h"
#include "platform/stores/calendar/KQCalendarStoreTesting.h"

namespace {

std::vector<std::string> identifiers(size_t count)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back("calendar-identifier-" + std::to_string(i));
    return out;
}

// Forty calendars, so every identity stays in the cache.
void BM_CalendarIDInterned(benchmark::State& state)
{
    const auto ids = identifiers(40);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(ids[i++ % ids.size()], false));
}
BENCHMARK(BM_CalendarIDInterned);

// Every identity new: a miss, a fresh object and an insertion that evicts.
void BM_CalendarIDNotInterned(benchmark::State& state)
{
    // An identifier returns only after 4,095 others: iteration 4,096 asks for number 0 again. The
    // set must stay larger than the cache for that to be a miss.
    const auto ids = identifiers(4096);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(ids[i++ % ids.size()], false));
}
BENCHMARK(BM_CalendarIDNotInterned);

std::shared_ptr<KQCalendarEvent> benchEvent()
{
    // The root has to be set before the store is initialised, so both happen in the one
    // initialiser.
    static std::shared_ptr<KQCalendarStore> store = [] {
        char root[] = "/tmp/kq-zizazi-bench.XXXXXX";
        if (mkdtemp(root))
            KQRoot::setPathForTesting(root);
        return KQCalendarStore::init();
    }();
    auto event = KQCalendarEvent::eventWithEventStore(store);
    event->setTitle("Quarterly planning");
    return event;
}

// state.range(0) distinct dates: 20 fit the cache of 25, 100 do not.
void BM_DebugDesc(benchmark::State& state)
{
    auto event = benchEvent();
    const auto dates = static_cast<size_t>(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        // With 20 dates, iteration 20 is back at the first one; with 100, a date returns after 99
        // others.
        event->setStartDate(KQDate(788918400.0 + 3600.0 * static_cast<double>(i++ % dates)));
        benchmark::DoNotOptimize(dbs_debugDesc(*event));
    }
}
BENCHMARK(BM_DebugDesc)->Arg(20)->Arg(100);

}  // namespace
