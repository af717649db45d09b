#include "platform/launch/KQProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include <unistd.h>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQProcessTableTesting.h"
#include "platform/log/KQLog.h"

namespace {

KQ_LOG_HANDLE(logHandle, "kq", "processes")

struct TableState {
    std::mutex mutex;  // short sections only
    std::vector<KQProcessInfo> started;
    std::vector<KQProcessInfo> fake;
    std::map<int32_t, int> failures;
    std::map<int32_t, std::string> fakePaths;
    std::vector<KQSentSignal> sent;
    int32_t nextFakePid = 40000;
    bool forceStarted = false;
};

TableState& tableState() {
    static TableState* s = [] {
        auto* created = new TableState();
        kq::detail::addTestResetHook([] { KQProcessTableTesting::reset(); });
        return created;
    }();
    return *s;
}

// Tests never reach real processes unless a test asks for it.
bool usesFakeLocked(const TableState& st) {
    return !st.forceStarted && kq::detail::isDeterministicScheduler();
}

std::string shortNameOf(const std::string& name) { return name.substr(0, KQProcessTable::kMaxShortNameLength); }

// The kernel's name for `pid`, so a pid reused by another program is never signalled.
std::optional<std::string> kernelShortName(int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!in || !std::getline(in, name)) return std::nullopt;
    return name;
}

// Drops started processes that have gone (or whose pid now names another program).
void pruneStartedLocked(TableState& st) {
    std::erase_if(st.started, [](const KQProcessInfo& p) { return kernelShortName(p.pid) != p.shortName; });
}

std::vector<KQProcessInfo>& tableLocked(TableState& st) {
    if (usesFakeLocked(st)) return st.fake;
    pruneStartedLocked(st);
    return st.started;
}

}  // namespace

std::vector<KQProcessInfo> KQProcessTable::processes() {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return tableLocked(st);
}

int32_t KQProcessTable::findProcessNamed(const std::string& shortName) {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    for (const auto& p : tableLocked(st))
        if (p.shortName == shortName) return p.pid;
    return -1;
}

std::optional<std::string> KQProcessTable::executablePath(int32_t pid) {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    const auto& table = tableLocked(st);
    if (std::none_of(table.begin(), table.end(), [pid](const KQProcessInfo& p) { return p.pid == pid; }))
        return std::nullopt;
    if (usesFakeLocked(st)) {
        auto path = st.fakePaths.find(pid);
        if (path == st.fakePaths.end() || path->second.empty()) return std::nullopt;
        return path->second.substr(0, kMaxExecutablePathLength);
    }
    char buffer[kMaxExecutablePathLength];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

bool KQProcessTable::signalProcess(int32_t pid, int signal, int* error) {
    auto& st = tableState();
    int failure = 0;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        auto& table = tableLocked(st);
        auto it = std::find_if(table.begin(), table.end(), [pid](const KQProcessInfo& p) { return p.pid == pid; });
        if (it == table.end()) {
            failure = ESRCH;
        } else if (usesFakeLocked(st)) {
            if (auto f = st.failures.find(pid); f != st.failures.end()) {
                failure = f->second;
                st.failures.erase(f);
            } else {
                st.sent.push_back({pid, it->shortName, signal});
                // A killed fake process leaves the table as a real one would.
                if (signal == SIGKILL) table.erase(it);
            }
        } else if (::kill(pid, signal) != 0) {
            failure = errno;
        } else {
            st.sent.push_back({pid, it->shortName, signal});
        }
    }
    if (failure != 0) {
        KQLogError(logHandle(), "Signal %d to pid %d not delivered, error %d", signal, pid, failure);
        if (error) *error = failure;
        return false;
    }
    if (error) *error = 0;
    return true;
}

void KQProcessTable::registerStartedProcess(int32_t pid, const std::string& shortName) {
    if (pid <= 0 || shortName.empty()) return;
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    std::erase_if(st.started, [pid](const KQProcessInfo& p) { return p.pid == pid; });
    st.started.push_back({pid, shortNameOf(shortName)});
}

void KQProcessTable::unregisterStartedProcess(int32_t pid) {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    std::erase_if(st.started, [pid](const KQProcessInfo& p) { return p.pid == pid; });
}

int32_t KQProcessTableTesting::addProcess(const std::string& shortName, const std::string& executablePath) {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    const int32_t pid = st.nextFakePid++;
    st.fake.push_back({pid, shortNameOf(shortName)});
    if (!executablePath.empty()) st.fakePaths[pid] = executablePath;
    return pid;
}

void KQProcessTableTesting::removeProcess(int32_t pid) {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    std::erase_if(st.fake, [pid](const KQProcessInfo& p) { return p.pid == pid; });
}

void KQProcessTableTesting::failNextSignal(int32_t pid, int error) {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.failures[pid] = error;
}

std::vector<KQSentSignal> KQProcessTableTesting::signalsSent() {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.sent;
}

void KQProcessTableTesting::setUsesStartedProcesses(bool enabled) {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.forceStarted = enabled;
}

void KQProcessTableTesting::reset() {
    auto& st = tableState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.started.clear();
    st.fake.clear();
    st.failures.clear();
    st.fakePaths.clear();
    st.sent.clear();
    st.nextFakePid = 40000;
    st.forceStarted = false;
}
