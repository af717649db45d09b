#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/KQRoot.h"
#include "platform/prefs/KQPreferences.h"

namespace {

constexpr const char* kDomain = "com.orvane.bench";

struct BenchRoot {
    BenchRoot() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/kq-prefs-bench-XXXXXX";
        path = ::mkdtemp(pattern.data());
        KQRoot::setPathForTesting(path);
    }
    ~BenchRoot() {
        KQRoot::setPathForTesting({});
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

void BM_ReadCachedValue(benchmark::State& state) {
    BenchRoot root;
    auto prefs = KQPreferences::init();
    for (int i = 0; i < state.range(0); ++i) prefs->setValueForKey(kDomain, "key" + std::to_string(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(prefs->integerForKey(kDomain, "key0"));
}
BENCHMARK(BM_ReadCachedValue)->Arg(1)->Arg(100)->Arg(1000);

void BM_WriteValue(benchmark::State& state) {
    BenchRoot root;
    auto prefs = KQPreferences::init();
    for (int i = 0; i < state.range(0); ++i) prefs->setValueForKey(kDomain, "key" + std::to_string(i), i);
    int64_t n = 0;
    for (auto _ : state) prefs->setValueForKey(kDomain, "counter", ++n);
}
BENCHMARK(BM_WriteValue)->Arg(1)->Arg(100);

}  // namespace
