#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/testing/KQBenchRoot.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/statemachine/VXRecoverySteps.h"

namespace {

std::string databasePath() { return VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(std::nullopt); }

// Every added step is new, so each one archives, digests and writes the database.
void BM_AddSteps(benchmark::State& state) {
    KQBenchRoot root("recovery");
    for (auto _ : state) {
        auto manager = VXRecoveryManager::initWithPath(databasePath());
        for (int i = 0; i < state.range(0); ++i)
            manager->addRecoveryStep(VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(KQUUID::random()));
        state.PauseTiming();
        std::filesystem::remove(databasePath());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddSteps)->Arg(1)->Arg(11);

// An unchanged database at the same path costs one archive and one digest, no file write.
void BM_WriteUnchangedDatabase(benchmark::State& state) {
    KQBenchRoot root("recovery");
    auto manager = VXRecoveryManager::initWithPath(databasePath());
    for (int i = 0; i < state.range(0); ++i)
        manager->addRecoveryStep(VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(KQUUID::random()));
    auto before = std::filesystem::last_write_time(databasePath());
    for (auto _ : state) benchmark::DoNotOptimize(manager->writeRecoveryDatabase());
    state.counters["file_writes"] = std::filesystem::last_write_time(databasePath()) == before ? 0 : 1;
}
BENCHMARK(BM_WriteUnchangedDatabase)->Arg(11)->Arg(100);

// Steps that hold their worker a moment: the peak of blocked workers stays at five.
class HoldingStep : public VXRecoveryStep {
    KQ_CLASS(HoldingStep, VXRecoveryStep)

public:
    static std::shared_ptr<HoldingStep> init(int id) {
        auto step = std::shared_ptr<HoldingStep>(new HoldingStep());
        step->id_ = id;
        return step;
    }
    void encodeWithCoder(KQCoder& coder) const override { coder.encodeInt64ForKey(id_, "id"); }
    bool isEqual(const KQObject& other) const override {
        auto* step = kq::as<const HoldingStep>(&other);
        return step && step->id_ == id_;
    }
    double start(const std::shared_ptr<VXRecoveryManagerStepDelegate>&) override {
        int now = ++running;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        KQSemaphore::create(0)->wait(0.002);
        --running;
        return 0;
    }
    static inline std::atomic<int> running{0};
    static inline std::atomic<int> peak{0};

protected:
    HoldingStep() = default;

private:
    int id_ = 0;
};

class DoneCounter : public VXRecoveryManagerDelegate {
public:
    void recoveryManagerDidEndRecovery(const std::shared_ptr<VXRecoveryManager>&) override { done->signal(); }
    KQSemaphoreRef done = KQSemaphore::create(0);
};

void BM_RunIndependentSteps(benchmark::State& state) {
    KQBenchRoot root("recovery");
    HoldingStep::peak = 0;
    for (auto _ : state) {
        auto manager = VXRecoveryManager::initWithPath(databasePath());
        for (int i = 0; i < state.range(0); ++i) manager->addRecoveryStep(HoldingStep::init(i));
        auto delegate = std::make_shared<DoneCounter>();
        manager->setDelegate(delegate);
        manager->setRecoveryRequested(true);
        manager->recover();
        delegate->done->wait();
    }
    state.counters["peak_concurrent_steps"] = HoldingStep::peak.load();
}
BENCHMARK(BM_RunIndependentSteps)->Arg(20)->UseRealTime();

}  // namespace
