#include "platform/launch/KQSpawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"

extern char** environ;

namespace {

struct Spawns {
    std::mutex mutex;
    std::condition_variable reaped;
    std::vector<KQSpawnRecord> records;
    size_t running = 0;
};

Spawns& spawns() {
    static Spawns* made = [] {
        auto* state = new Spawns();
        kq::detail::addTestResetHook([] { KQSpawnTesting::reset(); });
        return state;
    }();
    return *made;
}

KQ_LOG_HANDLE(spawnLog, "com.kq.launch", "spawn")

constexpr size_t kKept = 256;

// Under st.mutex.
void keep(Spawns& st, KQSpawnRecord record) {
    if (st.records.size() >= kKept) st.records.erase(st.records.begin());
    st.records.push_back(std::move(record));
}

void note(KQSpawnRecord record) {
    auto& st = spawns();
    std::lock_guard lock(st.mutex);
    keep(st, std::move(record));
}

}  // namespace

pid_t KQSpawn::spawnProgram(const std::string& path, const std::vector<std::string>& arguments) {
    KQSpawnRecord record{path, arguments};
    if (path.empty() || path[0] != '/') {
        KQLogError(spawnLog(), "Not starting %{public}@: not an absolute path", path);
        note(record);
        return 0;
    }
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    auto& st = spawns();
    std::unique_lock lock(st.mutex);
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        lock.unlock();
        KQLogError(spawnLog(), "Could not start %{public}@: error %d", path, error);
        note(record);
        return 0;
    }
    record.pid = pid;
    keep(st, std::move(record));
    ++st.running;
    lock.unlock();
    KQLogDefault(spawnLog(), "Started %{public}@ (%d)", path, int(pid));
    std::thread([path, pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const int ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        KQLogDefault(spawnLog(), "%{public}@ (%d) exited with status %d", path, int(pid), ended);
        auto& st = spawns();
        std::lock_guard lock(st.mutex);
        for (auto& r : st.records)
            if (r.pid == pid && !r.exitStatus) r.exitStatus = ended;
        --st.running;
        st.reaped.notify_all();
    }).detach();
    return pid;
}

void KQSpawnTesting::waitForExits() {
    auto& st = spawns();
    std::unique_lock lock(st.mutex);
    st.reaped.wait(lock, [&] { return st.running == 0; });
}

std::vector<KQSpawnRecord> KQSpawnTesting::records() {
    auto& st = spawns();
    std::lock_guard lock(st.mutex);
    return st.records;
}

void KQSpawnTesting::reset() {
    auto& st = spawns();
    std::unique_lock lock(st.mutex);
    st.reaped.wait(lock, [&] { return st.running == 0; });
    st.records.clear();
}
