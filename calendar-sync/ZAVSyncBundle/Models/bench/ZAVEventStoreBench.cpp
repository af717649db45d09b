// A full enumeration of 10,000 events and 2,000 reminders (and of a fifth of
// that), reporting the time and how far the resident size rose while the
// pipe was drained: it should not grow with the number of items.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncWindow.h"
#include "calendar-sync/ZAVSyncBundle/Models/bench/ZAVBenchSupport.h"
#include "platform/stores/calendar/KQCalendarStore.h"

namespace {

// The second field of statm is the resident size in pages, so it is multiplied by the page size:
// 25,600 pages of 4,096 bytes give 100 MiB. If the file can't be opened or parsed, the result is
// 0.
double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Items are saved without a commit and go in together with the calendar at the single commit at
// the end. The event count is part of the store name, so the runs for 2,000 and 10,000 don't share
// a root.
void seed(int events, int reminders)
{
    auto bench = ZAVBenchFreshStore("enumeration-" + std::to_string(events));
    auto& store = bench.store;
    auto calendar = bench.addCalendar(KQCalendarAllowsEvents | KQCalendarAllowsReminders);
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    for (int i = 0; i < events; ++i) {
        auto event = KQCalendarEvent::eventWithEventStore(store);
        event->setCalendar(calendar);
        event->setTitle("Event " + std::to_string(i));
        // Starts repeat after 300 hours: event 300 falls on the same time as event 0, which keeps
        // the events within 12.5 days of now however many there are.
        event->setStartDate(KQDate(now + (i % 300) * 3600));
        event->setEndDate(KQDate(now + (i % 300) * 3600 + 1800));
        store->saveCalendarItemCommitError(event, false, nullptr);
    }
    for (int i = 0; i < reminders; ++i) {
        auto reminder = KQCalendarReminder::reminderWithEventStore(store);
        reminder->setCalendar(calendar);
        reminder->setTitle("Reminder " + std::to_string(i));
        store->saveCalendarItemCommitError(reminder, false, nullptr);
    }
    store->commit(nullptr);
}

void BM_FullEnumeration(benchmark::State& state)
{
    const int events = static_cast<int>(state.range(0));
    seed(events, events / 5);
    auto environment = ZAVEnvironment::init();
    environment->setRecordMap(ZAVRecordMap::initWithDatabaseManager(nullptr));
    environment->setTinyStore(ZAVTinyStore::initWithDatabaseManager(nullptr));
    auto eventStore = ZAVEventStore::initWithEnvironment(environment);
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(true, environment->tinyStore());
    double rise = 0;
    size_t objects = 0;
    for (auto _ : state) {
        // The baseline is taken anew in each pass, so memory used by the seeding is not counted as
        // a rise.
        const double before = residentMiB();
        double peak = before;
        eventStore->startMappingEntities();
        auto pipe = eventStore->allItemsWithEventFilterTaskWindow(ZAVEventFilter::Sendable, window);
        while (auto batch = pipe->waitForBatch()) {
            objects += batch->count();
            // Sampled once per batch, after it arrives; a rise that comes and goes between two
            // batches isn't seen.
            peak = std::max(peak, residentMiB());
        }
        eventStore->endMappingEntities();
        rise = std::max(rise, peak - before);
    }
    state.counters["objects"] = static_cast<double>(objects) / static_cast<double>(state.iterations());
    state.counters["residentRiseMiB"] = rise;
}
// A fixed count keeps the library from calling the function again with larger counts, which would
// seed the store anew each time.
BENCHMARK(BM_FullEnumeration)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
