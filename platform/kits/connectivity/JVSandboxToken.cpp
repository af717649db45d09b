/*
 * Makes a token from a file's resolved path and later turns path, token and process ID into a
 * numbered handle. The check resolves the path again, compares the token, requires a regular file,
 * and then asks either the testing table or the process's credentials. Live handles and testing
 * answers share one state under one mutex, until a handle is released or the state is reset.
 */
#include "platform/kits/connectivity/JVSandboxToken.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "platform/core/KQShared.h"

namespace {

constexpr const char kTokenPrefix[] = "kq-sandbox-read:";

struct SandboxState {
    std::mutex mutex;
    // Starts at 1 because 0 is the result for a refused check.
    int64_t next = 1;
    std::set<int64_t> handles;
    std::map<std::pair<int32_t, std::string>, bool> table;
};

SandboxState& sandboxState() {
    // Allocated once and never deleted, so it stays usable while other statics are destroyed at
    // exit.
    static SandboxState* state = [] {
        auto* created = new SandboxState();
        kq::detail::addTestResetHook([] { JVSandboxTesting::reset(); });
        return created;
    }();
    return *state;
}

std::optional<std::string> resolved(const std::string& path) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(path, ec);
    if (ec) return std::nullopt;
    return canonical.string();
}

// The effective user and group of a live process, from its status file.
bool credentials(int32_t pid, uid_t& uid, gid_t& gid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    bool haveUid = false, haveGid = false;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        unsigned long real = 0, effective = 0;
        fields >> key >> real >> effective;
        // Lines whose second and third fields are not numbers fail to parse and are skipped. "Uid:
        // 1000 1001 ..." parses, and the second number, 1001, is the effective one.
        if (!fields) continue;
        if (key == "Uid:") uid = uid_t(effective), haveUid = true;
        if (key == "Gid:") gid = gid_t(effective), haveGid = true;
    }
    return haveUid && haveGid;
}

bool processMayRead(int32_t pid, const struct stat& st) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (pid <= 0 || !credentials(pid, uid, gid)) return false;
    if (uid == 0) return true;
    // The first matching class decides alone, as in Unix permissions: with mode 0044 the owner is
    // refused although group and others may read.
    if (st.st_uid == uid) return st.st_mode & S_IRUSR;
    if (st.st_gid == gid) return st.st_mode & S_IRGRP;
    return st.st_mode & S_IROTH;
}

}  // namespace

KQData JVSandboxTokenForFile(const std::string& path) {
    std::string text = kTokenPrefix + resolved(path).value_or(path);
    return KQData(text.begin(), text.end());
}

int64_t JVCheckFileAndConsumeSandboxTokenForProcessID(const std::string& path, const KQData& token, int32_t pid) {
    auto file = resolved(path);
    if (!file) return 0;
    const std::string expected = kTokenPrefix + *file;
    if (std::string(token.begin(), token.end()) != expected) return 0;
    struct stat st {};
    if (::stat(file->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    auto& s = sandboxState();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto entry = s.table.find({pid, *file});
    // A table entry wins in both directions, so a stored false refuses even a process whose
    // credentials would pass.
    const bool mayRead = entry != s.table.end() ? entry->second : processMayRead(pid, st);
    if (!mayRead) return 0;
    const int64_t handle = s.next++;
    s.handles.insert(handle);
    return handle;
}

void JVSandboxReleaseHandle(int64_t handle) {
    auto& s = sandboxState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.handles.erase(handle);
}

void JVSandboxTesting::setProcessMayRead(int32_t pid, const std::string& path, bool mayRead) {
    auto& s = sandboxState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.table[{pid, resolved(path).value_or(path)}] = mayRead;
}

size_t JVSandboxTesting::liveHandleCount() {
    auto& s = sandboxState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.handles.size();
}

void JVSandboxTesting::reset() {
    auto& s = sandboxState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // `next` is left running, so a handle from before the reset cannot match a newer one.
    s.handles.clear();
    s.table.clear();
}
