// A census over 100 calendars of 100 recurring events each: two queries per
// calendar and no event read, whatever the time it takes.

#include <benchmark/benchmark.h>


#include "calendar-sync/ZAVSyncBundle/Models/ZAVValidationWrapper.h"
#include "calendar-sync/ZAVSyncBundle/Models/bench/ZAVBenchSupport.h"
#include "platform/core/KQDate.h"
#include "platform/stores/calendar/KQCalendarStore.h"

namespace {

void seedCalendars()
{
    // The library may call the benchmark several times while it settles the iteration count;
    // without the flag each call would build the 10,000 events again.
    static bool seeded = false;
    if (seeded)
        return;
    seeded = true;
    auto bench = ZAVBenchFreshStore("census");
    auto& store = bench.store;
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    for (int c = 0; c < 100; ++c) {
        auto calendar = bench.addCalendar();
        for (int e = 0; e < 100; ++e) {
            auto event = KQCalendarEvent::eventWithEventStore(store);
            event->setCalendar(calendar);
            // Series start between 30 days ago and 99 hours after that, about 25.9 days ago, so
            // they already have past occurrences.
            event->setStartDate(KQDate(now - 30 * 86400 + e * 3600));
            event->setEndDate(KQDate(now - 30 * 86400 + e * 3600 + 1800));
            // Even numbers repeat daily, odd ones weekly: 50 series of each kind per calendar.
            event->setRecurrenceRules({KQCalendarRecurrenceRule::rule(
                e % 2 ? KQCalendarRecurrenceFrequency::Weekly : KQCalendarRecurrenceFrequency::Daily)});
            store->saveCalendarItemCommitError(event, false, nullptr);
        }
    }
    store->commit(nullptr);
}

void BM_CensusOf100CalendarsOf100Series(benchmark::State& state)
{
    // Seeding leaves KQ_ROOT pointing at the census store; the census call below is given no store
    // of its own.
    seedCalendars();
    for (auto _ : state) {
        auto census = ZAVValidationWrapper::validationWrapperForRightNow();
        benchmark::DoNotOptimize(census->occurrenceCount());
    }
}
BENCHMARK(BM_CensusOf100CalendarsOf100Series)->Unit(benchmark::kMillisecond);

}  // namespace
