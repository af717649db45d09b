// The whole pairing road as a user runs it, `scripts/run.sh pair` on a fresh
// root of its own, in real time: each counter is the second at which kqpair
// saw that step (from its own start), "pairedToCompleted" the seconds from the
// Bluetooth pairing to the completed initial sync, and "client.<label>" how
// long that paired-sync client's session took, so the report shows where the
// time goes.
// Needs a build with every daemon (the whole tree). Not run by CI.

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

// "  [+1.234s] text" -> (1.234, "text"); false for other lines.
bool parseStep(const std::string& line, double& seconds, std::string& text) {
    const size_t open = line.find("[+");
    const size_t close = line.find("s] ", open);
    if (open == std::string::npos || close == std::string::npos) return false;
    seconds = std::atof(line.substr(open + 2, close - open - 2).c_str());
    text = line.substr(close + 3);
    return true;
}

const std::pair<const char*, const char*> kSteps[] = {
    {"discovered", "discovered "},
    {"connected", "connected"},
    {"bluetoothPaired", "paired over Bluetooth"},
    {"configure", "the watch is in the configure state"},
    {"daemonsEnabled", "watch-support daemons enabled"},
    {"active", "active: "},
    {"syncAdvised", "paired sync advised"},
    {"sessionStarted", "sync session started"},
    {"syncCompleted", "initial sync completed"},
};

void PairingRoad(benchmark::State& state) {
    std::map<std::string, double> sums;
    int runs = 0;
    for (auto _ : state) {
        char pattern[] = "/tmp/kqroad-XXXXXX";
        const char* root = ::mkdtemp(pattern);
        if (!root) return state.SkipWithError("no temporary root");
        const std::string command = std::string("KQ_ROOT=") + root + " KQ_BUILD_DIR=" KQ_BENCH_BUILD_DIR
                                    " KQ_PAIR_TIMINGS=1 KQ_PAIR_TIMEOUT=120 " KQ_BENCH_SOURCE_DIR "/scripts/run.sh pair 2>&1";
        FILE* out = ::popen(command.c_str(), "r");
        if (!out) return state.SkipWithError("run.sh did not start");
        std::map<std::string, double> seen, clientStart;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, out)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            double seconds = 0;
            std::string text;
            if (!parseStep(line, seconds, text)) continue;
            for (const auto& [name, prefix] : kSteps)
                if (text.rfind(prefix, 0) == 0 && !seen.count(name)) seen[name] = seconds;
            if (text.rfind("client ", 0) == 0) {
                const std::string label = text.substr(7, text.find(' ', 7) - 7);
                if (text.find(" session started") != std::string::npos) clientStart[label] = seconds;
                if ((text.find(" completed") != std::string::npos || text.find(" finished") != std::string::npos) &&
                    clientStart.count(label))
                    seen["client." + label] = seconds - clientStart[label];
            }
        }
        const int status = ::pclose(out);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !seen.count("syncCompleted"))
            return state.SkipWithError("the road did not complete");
        // The road's own wall time: from the watch's pairing to the completed initial sync.
        if (seen.count("bluetoothPaired")) seen["pairedToCompleted"] = seen["syncCompleted"] - seen["bluetoothPaired"];
        for (const auto& [name, seconds] : seen) sums[name] += seconds;
        ++runs;
    }
    for (const auto& [name, total] : sums) state.counters[name] = total / runs;
}

BENCHMARK(PairingRoad)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
