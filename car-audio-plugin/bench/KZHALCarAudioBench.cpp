// The car audio device's IO operation and zero-time-stamp call, with the
// allocations each call makes (the figure to reach is 0).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "car-audio-plugin/KZHALCarAudioPrivate.h"
#include "platform/dispatch/KQClock.h"
#include "platform/media/KZCarLink.h"
#include "platform/media/KZCarLinkAudio.h"

namespace {
// Counts the calls to the replaced operator new below. The default array and nothrow forms end up
// there too, so vectors and strings are included. Relaxed order is enough, as the count guards no
// other data.
std::atomic<uint64_t> allocations{0};
// Out of line: a free inlined beside the allocation below is taken by GCC for a mismatch.
[[gnu::noinline]] void releaseAllocation(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may give null, which would look like a lack of memory, so a request for zero bytes
    // asks for one.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { releaseAllocation(p); }
void operator delete(void* p, size_t) noexcept { releaseAllocation(p); }

namespace {

// A car with one audio stream and a device on it whose IO is already running, so that a benchmark
// loop measures the steady state alone.
struct Rig {
    KZRef<> mapper;
    KZHALHost host{};
    KZRef<> formats;
    KZRef<> provider;
    KZRef<> device;
    KZTypeRef endpointStream = nullptr;

    Rig() {
        KZCarLink::reset();
        KZCarLinkAudio::useDiscard();
        formats = KZRef<>::adopt(KZCarLink::formatsCreate(KZCarLinkStandardFormats()));
        KZProviderConfig config;
        config.followsHostClockAtRate = 48000;
        provider = KZRef<>::adopt(KZCarLink::providerCreate(config));
        KZTypeRef endpoint = KZCarLink::addEndpoint({});
        endpointStream = KZCarLink::addStream(endpoint, {}, formats.get(), provider.get());
        ZanthHALAudioObjectMapperCreate(nullptr, mapper.out());
        // Making a stream active announces a property change to the host, so the device needs a
        // callback here. A lambda without captures converts to the plain function pointer.
        host.propertiesChanged = [](const KZHALHost*, uint32_t, uint32_t, const KZPropertyAddress*) -> KZStatus { return 0; };
        KZHALCarAudioDeviceCreateForEndpointStream(nullptr, mapper.get(), &host, endpoint, endpointStream, device.out());
        const uint32_t on = 1;
        const KZPropertyAddress sact{KZFourCC("sact"), kKZScopeGlobal, 0};
        // Both streams are made active before the start. One made active later has nothing
        // attached, so its IO operations would take a different and shorter path than the one to
        // be measured.
        for (KZTypeRef s : {kzcar::deviceOf(device.get())->inputStream, kzcar::deviceOf(device.get())->outputStream})
            kzcar::streamClassTable()->object->setPropertyData(s, &sact, 0, nullptr, 4, &on);
        kzcar::carDevice_StartIO(device.get());
    }
    ~Rig() {
        kzcar::carDevice_StopIO(device.get());
        // Members are destroyed after this body has run. Without this line the device would
        // outlive the reset of the car link it was built on.
        device = KZRef<>();
        KZCarLink::reset();
    }
};

void BM_WriteMix(benchmark::State& state) {
    Rig rig;
    KZTypeRef output = kzcar::deviceOf(rig.device.get())->outputStream;
    std::vector<int16_t> buffer(2 * 480, 100);
    KZIOCycleInfo cycle{};
    // Read after the rig and the buffer are made, so their allocations stay out of the figure.
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        // Moves on by the 480 frames of one buffer, so the calls follow each other without gap or
        // overlap, as in real IO.
        cycle.outputTime.sampleTime += 480;
        benchmark::DoNotOptimize(kzcar::streamClassTable()->stream->doIOOperation(
            output, kKZIOOperationWriteMix, 480, &cycle, buffer.data(), nullptr));
    }
    // An average over the run: 5 allocations in 1000 calls show as 0.005, so a rare allocation
    // still keeps the figure off 0.
    state.counters["allocs_per_call"] = double(allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_WriteMix);

void BM_ReadInput(benchmark::State& state) {
    Rig rig;
    KZTypeRef input = kzcar::deviceOf(rig.device.get())->inputStream;
    // 480 stereo frames of 16-bit samples, allocated before the count is read.
    std::vector<int16_t> buffer(2 * 480);
    KZIOCycleInfo cycle{};
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        cycle.inputTime.sampleTime += 480;
        benchmark::DoNotOptimize(kzcar::streamClassTable()->stream->doIOOperation(
            input, kKZIOOperationReadInput, 480, &cycle, buffer.data(), nullptr));
    }
    state.counters["allocs_per_call"] = double(allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_ReadInput);

void BM_ZeroTimeStamp(benchmark::State& state) {
    Rig rig;
    double sampleTime = 0;
    uint64_t hostTime = 0, seed = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kzcar::carDevice_GetZeroTimeStamp(rig.device.get(), &sampleTime, &hostTime, &seed));
    }
    state.counters["allocs_per_call"] = double(allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_ZeroTimeStamp);

}  // namespace
