/*
 * Measures integer writes and reads of JYWSQKeyValueStore against a real database file in a
 * temporary directory. Each Fixture brings its own directory, file and store.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/dispatch/KQSemaphore.h"
#include "sync-support/JYWSQKeyValueStore.h"

namespace {

constexpr int kKeys = 100000;

struct Fixture {
    std::string directory;
    std::shared_ptr<JYWSQFile> file;
    std::shared_ptr<JYWSQKeyValueStore> store;

    Fixture() {
        // mkdtemp writes the final name into its argument, so the pattern has to be a modifiable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "jyw-bench-XXXXXX").string();
        directory = ::mkdtemp(pattern.data());
        file = JYWSQFile::initWithPath(directory + "/bench.sqlite");
        store = JYWSQKeyValueStore::initWithName("tinyStore");
        auto ready = KQSemaphore::create(0);
        file->addSchemaCompletion(store, [ready] { ready->signal(); });
        // Waits for the schema completion, so the table is there before the first key is written.
        ready->wait();
    }
    ~Fixture() {
        // The store and file are released before their directory is deleted.
        store.reset();
        file.reset();
        std::filesystem::remove_all(directory);
    }
};

// Every set reuses one cached insert statement; one transaction keeps the
// disk's sync cost out of the figure.
void BM_InsertKeys(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Fixture fixture;
        state.ResumeTiming();
        fixture.file->executeSql("BEGIN");
        for (int i = 0; i < kKeys; ++i) fixture.store->setIntegerForKey(i, "key" + std::to_string(i));
        fixture.file->executeSql("COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_LookUpKeys(benchmark::State& state) {
    // Built and filled outside the loop, so each iteration reads the same rows.
    Fixture fixture;
    fixture.file->executeSql("BEGIN");
    for (int i = 0; i < kKeys; ++i) fixture.store->setIntegerForKey(i, "key" + std::to_string(i));
    fixture.file->executeSql("COMMIT");
    for (auto _ : state) {
        // When every key is found the sum is 4999950000, too large for 32 bits. Handing it to
        // DoNotOptimize keeps the compiler from dropping the lookups.
        int64_t sum = 0;
        for (int i = 0; i < kKeys; ++i) sum += fixture.store->getIntegerForKeyDefault("key" + std::to_string(i), 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

}  // namespace

BENCHMARK(BM_InsertKeys)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LookUpKeys)->Unit(benchmark::kMillisecond);
