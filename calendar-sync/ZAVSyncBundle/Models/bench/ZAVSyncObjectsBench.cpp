// ICS objects for 1,000 events of one user: interning of the self identity
// and compression of the longer texts on. Reports the peak resident size.

#include <benchmark/benchmark.h>
#include <sys/resource.h>


#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/bench/ZAVBenchSupport.h"
#include "platform/stores/calendar/KQCalendarStore.h"

namespace {

std::vector<std::shared_ptr<KQCalendarItem>> seededEvents(ZAVBenchStore& bench)
{
    auto& store = bench.store;
    auto calendar = bench.addCalendar();
    // One participant is reused for all 1,000 events, as an attendee and as the self attendee, so
    // the same identity comes up again with each event.
    KQCalendarParticipant me;
    me.emailAddress = "me@example.com";
    me.URL = "mailto:me@example.com";
    me.participantStatus = 2;
    std::vector<std::shared_ptr<KQCalendarItem>> events;
    for (int i = 0; i < 1000; ++i) {
        auto event = KQCalendarEvent::eventWithEventStore(store);
        event->setCalendar(calendar);
        event->setTitle("Meeting " + std::to_string(i));
        // Lengths run 0, 1000, 2000, 3000 and start over, so event 4 has empty notes again and 250
        // events have each length.
        event->setNotes(std::string(static_cast<size_t>(i % 4) * 1000, 'n'));  // every fourth text is short
        event->setStartDate(KQDate(800000000 + i * 3600));
        event->setEndDate(KQDate(800001800 + i * 3600));
        std::vector<KQCalendarParticipant> attendees;
        // Five guests and the user make six attendees per event.
        for (int a = 0; a < 5; ++a) {
            KQCalendarParticipant p;
            p.emailAddress = "guest" + std::to_string(a) + "@example.com";
            attendees.push_back(p);
        }
        attendees.push_back(me);
        event->setAttendees(attendees);
        event->setSelfAttendee(me);
        store->saveCalendarItemCommitError(event, false, nullptr);
        events.push_back(event);
    }
    store->commit(nullptr);
    return events;
}

void BM_ICSObjectsFor1000Events(benchmark::State& state)
{
    auto bench = ZAVBenchFreshStore("ics");
    auto events = seededEvents(bench);
    for (auto _ : state) {
        // The vector holds its wrappers until the iteration ends, so the 1,000 objects are alive
        // together and show in the peak.
        std::vector<std::shared_ptr<ZAVICSWrapper>> wrappers;
        for (auto& event : events)
            wrappers.push_back(ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(event, std::nullopt, nullptr));
        benchmark::DoNotOptimize(wrappers.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so dividing by 1024 gives MiB. It is the highest value of
    // the whole process, including the seeding and benchmarks run before this one.
    state.counters["peakRSS_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ICSObjectsFor1000Events)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
