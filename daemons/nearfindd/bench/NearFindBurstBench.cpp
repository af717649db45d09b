// nearfindd's memory after one entitled client asks the watch to play its
// sound 200,000 times as fast as it can, with the watch in reach (the watch
// simulator's finder answers each ping) and out of it: the real daemon and
// watch simulator in a state root of the benchmark's own, the client in this
// process. Reports the daemon's peak and final resident memory (MB) and how
// many requests it answered NO at once for being past the client's bound.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/kits/proximity/JEQSeekwell.h"
#include "platform/kits/proximity/JEQSeekwellConnection.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQBenchRoot.h"

namespace {

constexpr int64_t kCalls = 200000;
constexpr auto kPatience = std::chrono::seconds(300);

class Client : public JEQWhereIsMyCompanionConnectionProtocol {
public:
    void applicationIdentifierWithReply(std::function<void(std::string)> reply) override { reply("com.example.bench"); }
    void playedSound(bool didPlay) override { ++(didPlay ? played : refused); }
    void playedSoundAndLED(bool) override {}
    std::atomic<int64_t> played{0}, refused{0};
};

template <class F>
bool waitFor(F done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done())
        if (std::chrono::steady_clock::now() > deadline) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

// Starts `program`; with a ready line, returns once it printed it.
pid_t start(const std::string& program, std::vector<std::string> arguments, const char* readyLine) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return -1;
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string seen;
    char buffer[256];
    pollfd readable{out[0], POLLIN, 0};
    while (readyLine && seen.find(readyLine) == std::string::npos && ::poll(&readable, 1, 30000) > 0) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, size_t(n));
    }
    ::close(out[0]);
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// "VmHWM" or "VmRSS" of the process, in MB.
double memoryOf(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

// The daemon's processor time so far, in clock ticks.
long long cpuTicksOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return utime + stime;
}

void BM_NearFindBurstOfOneClient(benchmark::State& state) {
    const bool linkUp = state.range(0) != 0;
    KQBenchRoot root("nearfind");
    ::setenv("KQ_ROOT", root.path.c_str(), 1);
    ::setenv("KQ_TRANSPORT", "sockets", 1);
    namespace fs = std::filesystem;
    fs::create_directories(root.path + "/etc/entitlements");
    fs::copy_file(std::string(KQ_BENCH_NEARFIND_FOLDER) + "/entitlements.plist", root.path + "/etc/entitlements/nearfindd.plist");
    const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    KQPlist::write(KQDictionary{{JEQFindLocalDeviceEntitlementName, true}}, root.path + "/etc/entitlements/" + self + ".plist",
                   KQPlistFormat::XML);
    KQPlist::write(KQDictionary{{"Peers", KQArray{"finder"}}}, root.path + "/etc/watchsim.plist", KQPlistFormat::XML);
    const pid_t watchsim = start(KQ_BENCH_WATCHSIM_PATH, {}, "watchsim ready");
    const pid_t daemon = start(KQ_BENCH_NEARFINDD_PATH, {}, nullptr);

    auto client = std::make_shared<Client>();
    auto connection = KQQIPCConnection::initWithServiceName(JEQFindLocalDeviceServerName);
    connection->setRemoteObjectInterface(JEQSeekwellControllerQIPCInterface());
    connection->setExportedInterface(JEQWhereIsMyCompanionConnectionProtocolQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<JEQWhereIsMyCompanionConnectionProtocol>(client));
    // The daemon's service and its link to the watch are up once a first ping comes back played.
    if (!waitFor([&] { return fs::exists(root.path + "/run/qipc/" + JEQFindLocalDeviceServerName); })) {
        state.SkipWithError("nearfindd does not listen");
    } else {
        connection->resume();
        auto proxy = connection->remoteObjectProxy<JEQSeekwellController>();
        proxy->playSoundRemotely();
        if (!waitFor([&] { return client->played > 0; })) state.SkipWithError("the watch does not answer");
        if (!linkUp) kq::detail::socketAsk("watchsim.sock", {{"op", "setLink"}, {"up", false}});
        const double before = memoryOf(daemon, "VmRSS");
        for (auto _ : state) {
            for (int64_t i = 0; i < kCalls; ++i) proxy->playSoundRemotely();
            if (linkUp) {
                // Every request is answered: NO at once past the bound, else with the watch's answer.
                if (!waitFor([&] { return client->played + client->refused >= kCalls + 1; }))
                    state.SkipWithError("not every request was answered");
            } else {
                // Out of reach only the refused are answered: the burst is over once the daemon rests
                // (its processor time stands still for half a second).
                long long ticks = -1;
                int still = 0;
                waitFor([&] {
                    const long long now = cpuTicksOf(daemon);
                    still = now == ticks ? still + 1 : 0;
                    ticks = now;
                    return still >= 25;
                });
            }
        }
        state.counters["rssBeforeMB"] = before;
        state.counters["peakMB"] = memoryOf(daemon, "VmHWM");
        state.counters["rssAfterMB"] = memoryOf(daemon, "VmRSS");
        state.counters["refused"] = double(client->refused.load());
        state.counters["played"] = double(client->played.load());
    }
    connection->invalidate();
    stop(daemon);
    stop(watchsim);
}
BENCHMARK(BM_NearFindBurstOfOneClient)->ArgName("linkUp")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
