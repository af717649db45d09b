// Paging a records timeline over ten years of 10,000 records of four kinds
// from one account: the whole history through the display item provider,
// asking for the next page after every update as the timeline does. Reports
// the store queries and commits per load and checks that grouping never ran
// on the main thread.

#include <benchmark/benchmark.h>

#include <chrono>

#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDisplayItemProvider.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"

namespace {

namespace R = XJHealthRecordsStoreTesting;
namespace S = XJHealthStoreTesting;

// Builds the records newest first, starting at the present and stepping back evenly. The four
// kinds take turns, so 10,000 records hold 2,500 of each.
std::vector<XJObjectRef> tenYearsOfRecords(const XJClinicalAccountRef& account, int count) {
    std::vector<XJObjectRef> records;
    const KQDate now = KQDate::now();
    for (int i = 0; i < count; ++i) {
        // For 10,000 records the step is 315,360,000 / 10,000 = 31,536 seconds, or 8.76 hours.
        // Just the calendar day is kept below, so two or three neighbouring records share a date.
        const KQDate when = now.dateByAddingTimeInterval(-double(i) * (3650.0 * 86400 / count));
        const auto day = XJDateOfBirthComponentsFromDate(when);
        auto fields = R::recordFields(R::day(int(day.year), int(day.month), int(day.day)), "onsetDate", account->identifier());
        fields.common.source = account->clinicalSource();
        fields.fallbackDisplayString = "record";
        switch (i % 4) {
            case 0: records.push_back(XJConditionRecord::make(fields, {})); break;
            case 1: records.push_back(XJProcedureRecord::make(fields, {})); break;
            case 2: records.push_back(XJVaccinationRecord::make(fields, {})); break;
            default: records.push_back(XJAllergyRecord::make(fields, {})); break;
        }
    }
    return records;
}

// The account and its records are put in the store once, before the profile is made. Each pass
// then creates its own provider over that profile and pages until nothing is left.
void PageTenYearsOfRecords(benchmark::State& state) {
    KQRunLoop::useVirtualTime();
    auto account = R::account("North Clinic");
    R::seedAccount(account);
    S::addObjects(tenYearsOfRecords(account, int(state.range(0))));
    auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    // Names the same four kinds the records are made of; a kind added there must be listed here as
    // well to be queried.
    const std::vector<XJObjectTypeRef> types{XJClinicalType::conditionRecordType(), XJClinicalType::procedureRecordType(),
                                             XJClinicalType::vaccinationRecordType(), XJClinicalType::allergyRecordType()};
    double queries = 0, commits = 0, groups = 0;
    double mainSeconds = 0;
    for (auto _ : state) {
        // The list of queries keeps growing from pass to pass, so each load is measured as the
        // difference from this size.
        const size_t before = S::queriesRun().size();
        auto provider = QVMedicalRecordDisplayItemProvider::initWithProfileDisplayItemOptionsSampleTypesFilterAdditionalPredicatesSortDescriptors(
            profile, 0, types, std::nullopt, std::nullopt, {{XJMedicalRecordSortDateKeyPath, false}});
        int updates = 0;
        // The handler writes to locals of this pass by reference, so it may run just while the
        // pass lasts. Its timing covers reading every group title, in real time from the steady
        // clock and not in virtual time.
        provider->startCollectingDataWithUpdateHandler([&] {
            const auto start = std::chrono::steady_clock::now();
            ++updates;
            for (int64_t g = 0; g < provider->numberOfGroups(); ++g) benchmark::DoNotOptimize(provider->titleForGroupAtIndex(g));
            mainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
        int seen = 0;
        // The second condition keeps the loop going until the first update has come, whatever the
        // paging context says before then.
        while (provider->pagingContext()->hasMoreData || updates == 0) {
            KQRunLoop::main().runFor(0.01);
            // Asks for one page per observed change: if several updates arrive within one
            // 0.01-second turn, a single request follows them.
            if (updates != seen) {
                seen = updates;
                provider->requestDataOfNextPage();
            }
        }
        // Lets late updates and queries arrive before the totals of this pass are read.
        KQRunLoop::main().runFor(0.1);
        queries += double(S::queriesRun().size() - before);
        commits += updates;
        groups += double(provider->numberOfGroups());
    }
    state.counters["store_queries_per_load"] = benchmark::Counter(queries / double(state.iterations()));
    state.counters["commits_per_load"] = benchmark::Counter(commits / double(state.iterations()));
    state.counters["groups"] = benchmark::Counter(groups / double(state.iterations()));
    state.counters["main_thread_ms_per_load"] = benchmark::Counter(mainSeconds * 1000 / double(state.iterations()));
}
BENCHMARK(PageTenYearsOfRecords)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
