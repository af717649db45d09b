// Category look-ups by number, and the detail rows of 1,000 records of mixed
// kinds (medications, results with values, conditions, allergies, procedures,
// vaccinations, unknown records) fetched through their display interface.

#include <benchmark/benchmark.h>

#include <atomic>

#include "health/Models/Clinical/QVMedicalRecordCategory.h"
#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStore.h"

namespace {

namespace R = XJHealthRecordsStoreTesting;

void CategoryLookUps(benchmark::State& state) {
    const auto& byType = QVMedicalRecordDisplayItemProvider::supportedRecordCategoriesByCategoryType();
    int64_t type = 0;
    for (auto _ : state) {
        // Steps through 1 to 8 and back to 1: 0 gives 1, 7 gives 8, 8 gives 1. The look-up by at()
        // throws for a missing key, so all eight numbers must be in the map.
        type = type % 8 + 1;
        benchmark::DoNotOptimize(byType.at(type)->displayName());
        benchmark::DoNotOptimize(OWDCategoryIDForCategoryType(type));
    }
}
BENCHMARK(CategoryLookUps);

// Makes exactly one record per turn, since each branch of the switch adds one; the size therefore
// equals i at the loop test. A new branch must also add one record, or the mix shifts. With 1,000
// records, remainders 0 to 5 occur 143 times each and remainder 6 occurs 142 times.
std::vector<XJMedicalRecordRef> mixedRecords(size_t count) {
    R::seedConcept("rx", "active", "Active");
    auto task = [] { return R::task({R::coding("rx", "active")}); };
    std::vector<XJMedicalRecordRef> records;
    for (size_t i = 0; records.size() < count; ++i) {
        // Days stop at 28 so that every month has the date. For i = 30 this gives month 7, day 3.
        auto fields = R::recordFields(R::day(2020, 1 + int(i % 12), 1 + int(i % 28)));
        fields.note = "Note";
        switch (i % 7) {
            case 0: {
                XJMedicationOrder::Fields f;
                f.statusCodingTasks = {task()};
                f.prescriber = "Dr. Ames";
                records.push_back(XJMedicationOrder::make(fields, f));
                break;
            }
            case 1: {
                XJDiagnosticTestResult::Fields f;
                f.category = "laboratory";
                // The value 5.5 lies inside the reference range of 4.0 to 7.0 set below.
                f.value = XJInspectableValueCollection::inspectableValueCollectionSingleWithValue(XJInspectableValue::quantity(5.5, "mmol/L"));
                f.referenceRanges = {{4.0, 7.0}};
                f.statusCodingTasks = {task()};
                records.push_back(XJDiagnosticTestResult::make(fields, f));
                break;
            }
            case 2: {
                XJConditionRecord::Fields f;
                f.clinicalStatusCodingTasks = {task()};
                records.push_back(XJConditionRecord::make(fields, f));
                break;
            }
            case 3: {
                XJAllergyRecord::Fields f;
                f.criticalityCodingTasks = {task()};
                records.push_back(XJAllergyRecord::make(fields, f));
                break;
            }
            case 4: records.push_back(XJProcedureRecord::make(fields, {})); break;
            case 5: records.push_back(XJVaccinationRecord::make(fields, {})); break;
            default: records.push_back(XJUnknownRecord::make(fields, {})); break;
        }
    }
    return records;
}

// Starts the fetches for all records before waiting once for the whole batch, so the time per pass
// covers 1,000 fetches together.
void DetailItemsOfMixedRecords(benchmark::State& state) {
    const auto records = mixedRecords(size_t(state.range(0)));
    auto store = XJHealthRecordsStore::initWithHealthStore(XJHealthStore::init());
    for (auto _ : state) {
        auto done = KQSemaphore::create(0);
        // Atomic, so the count stays right if handlers run on several threads; exactly one of them
        // takes it to 0 and signals.
        std::atomic<size_t> left{records.size()};
        for (const auto& record : records) {
            QVMedicalRecordDisplayableForRecord(record)->fetchDetailItemsWithHealthRecordsStore(store, [&](QVMedicalRecordDisplayItems items) {
                benchmark::DoNotOptimize(items.size());
                if (--left == 0) done->signal();
            });
        }
        // The handlers hold references to the counter and the semaphore, so the pass must not end
        // before the last one has counted down. This needs every fetch to call its handler once,
        // and at least one record, as nothing else signals.
        done->wait();
    }
    // Counts records rather than passes, which makes the reported rate records per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DetailItemsOfMixedRecords)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
