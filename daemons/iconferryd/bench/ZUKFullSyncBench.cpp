// The answering side of a full icon sync for 100 first-party apps in the two
// icon variants: list the apps, render each variant and encode the response.
#include <benchmark/benchmark.h>

#include "daemons/iconferryd/ZUKFullSync.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQBenchRoot.h"

namespace {

void FullSyncAnswerFor100Apps(benchmark::State& state) {
    KQBenchRoot root("iconferry");
    std::filesystem::create_directories(root.path + "/etc");
    KQArray apps;
    for (int i = 0; i < 100; ++i)
        apps.add(KQDictionary{{"BundleIdentifier", "com.orvane.app" + std::to_string(i)}, {"ApplicationType", "System"}});
    KQPlist::write(apps, root.path + "/etc/installed-applications.plist", KQPlistFormat::Binary);
    auto request = ZUKPBFullSyncRequest::init();
    request->addIconVariants(47);
    request->addIconVariants(48);
    size_t bytes = 0;
    for (auto _ : state) {
        auto response = ZUKFullSyncResponseOperation::responseForRequest(*request);
        const KQData encoded = response->data();
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(FullSyncAnswerFor100Apps)->Unit(benchmark::kMillisecond);

}  // namespace

