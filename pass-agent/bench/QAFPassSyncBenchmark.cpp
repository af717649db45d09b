// What grows with the number of passes on the sync road: encoding a resync's
// adds one after another (each message's pass data is released before the
// next, so peak memory stays flat; reported as the resident-size growth), and
// classifying the watch pass database against a source in a reconciliation
// (enumerated without images, compared by complete hash).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <map>
#include <memory>
#include <string>

#include "pass-agent/sync/QAFPassMessages.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/testing/KQBenchRoot.h"

namespace {

// File contents come from the low byte of i, so they repeat after 256 passes: passes 7 and 263
// carry identical files and differ only in their IDs, "P7" and "P263".
std::shared_ptr<QKPass> makePass(int64_t i) {
    auto pass = QKPass::init();
    pass->uniqueID = 'P' + std::to_string(i);
    pass->serialNumber = pass->uniqueID;
    KQData image(4096, uint8_t(i));
    pass->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"icon.png", image}, {"strip.txt", KQData{uint8_t(i)}}}));
    return pass;
}

std::shared_ptr<QAFTrovikDatabase> seeded(const std::string& path, int64_t count) {
    auto database = QAFTrovikDatabase::initWithPath(path);
    std::vector<std::shared_ptr<QKPass>> passes;
    for (int64_t i = 0; i < count; ++i) passes.push_back(makePass(i));
    database->rebuildDatabaseWithPasses(passes);
    return database;
}

long peakKilobytes() {
    // Zeroed first, so a failing getrusage gives 0 and not garbage. ru_maxrss is a high-water
    // mark, which does not fall again during the process.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ResyncAdds(benchmark::State& state) {
    KQBenchRoot root("pass-resync");
    auto database = seeded(root.path + "/watch.sqlite", state.range(0));
    // The host pointer is empty, so the messages are serialized with no host behind them.
    QAFPassMessages messages{std::weak_ptr<QAFPassMessagesHost>()};
    // Read after seeding, so memory used to build the passes is already in the baseline and only
    // growth beyond it is reported.
    const long before = peakKilobytes();
    for (auto _ : state) {
        // One iteration is a whole resync: an argument of 1000 means 1000 lookups and 1000
        // messages per timed iteration.
        for (int64_t i = 0; i < state.range(0); ++i) {
            auto pass = database->passForUniqueID('P' + std::to_string(i));
            benchmark::DoNotOptimize(messages.serializedAddPassWithNewLibraryHashOmitHashForChunkingCatalogSyncIDResyncID(
                pass, std::nullopt, true, nullptr, 1u, 2u));
        }
    }
    state.counters["peak_growth_kB"] = double(peakKilobytes() - before);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ResyncAdds)->Arg(1000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_ReconcileClassification(benchmark::State& state) {
    KQBenchRoot root("pass-reconcile");
    auto database = seeded(root.path + "/watch.sqlite", state.range(0));
    std::map<std::string, std::shared_ptr<QKPass>> source;
    // One entry in ten is made to differ: key "P10" holds pass 11, while "P11" holds pass 11
    // itself. With 10000 passes, 1000 entries carry another pass's content.
    for (int64_t i = 0; i < state.range(0); ++i) source[makePass(i)->uniqueID] = makePass(i % 10 ? i : i + 1);
    for (auto _ : state) {
        size_t changed = 0;
        database->enumerateAllPassesWithBlockIncludeImageSets(
            [&](const std::shared_ptr<QKPass>& watchPass, bool*) {
                auto it = source.find(watchPass->uniqueID);
                // Both sides are hashed with the same version, 2, so the values are comparable.
                // The source hash is computed here too, so the time covers two hashes per matched
                // pass.
                if (it != source.end() && qafCompleteHashForBriselVersion(*it->second, 2) !=
                                              qafCompleteHashForBriselVersion(*watchPass, 2))
                    ++changed;
            },
            false);
        benchmark::DoNotOptimize(changed);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReconcileClassification)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
