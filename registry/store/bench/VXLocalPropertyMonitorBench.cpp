#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"
#include "registry/store/VXLocalPropertyMonitor.h"

namespace {

// A device with typical answers, so every reader takes its usual path.
struct BenchRoot {
    BenchRoot() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/kq-monitor-bench-XXXXXX";
        path = ::mkdtemp(pattern.data());
        KQRoot::setPathForTesting(path);
        std::filesystem::create_directories(path + "/etc");
        KQPlist::write(KQDictionary{{"UserAssignedDeviceName", "Phone"},
                                    {"SerialNumber", "KQSER0000000"},
                                    {"ProductType", "VP75,12"},
                                    {"UniqueDeviceID", "0000A1D8-000000000000001E"},
                                    {"ChipID", 0xA1D8},
                                    {"main-screen-width", 1200},
                                    {"main-screen-height", 2600},
                                    {"main-screen-scale", 3},
                                    {"telephony", true},
                                    {"DiskUsage", KQDictionary{{"TotalDataCapacity", 128000000000}}}},
                       path + "/etc/device.plist");
        KQLogSetStderrEnabled(false);
    }
    ~BenchRoot() {
        KQLogSetStderrEnabled(true);
        KQRoot::setPathForTesting({});
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// One full poll: all 41 getters timed, compared and cached, observers none.
// It must stay far below the 0.1 s a single getter may take before it is
// logged as slow.
void BM_FullPoll(benchmark::State& state) {
    BenchRoot root;
    auto server = VXRegistryServer::init();
    VXLocalPropertyMonitor::setHistorySource(server);
    auto monitor = VXLocalPropertyMonitor::init();
    for (auto _ : state) monitor->refreshPropertyCache();
    benchmark::DoNotOptimize(monitor->propertyCache().count());
}
BENCHMARK(BM_FullPoll)->Unit(benchmark::kMicrosecond);

}  // namespace
