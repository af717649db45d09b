/*
 * Passes directory enable and disable requests to the launch host and hands back its errno-style
 * result. Both entry points run through call, which under the deterministic scheduler asks no host
 * but records the request and takes the next scripted result. The record, the script and the hook
 * flag share gMutex.
 */
#include "platform/launch/KQLauncherDirectory.h"

#include <cerrno>
#include <deque>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/launch/KQLauncherTesting.h"

namespace {

std::mutex gMutex;
std::vector<KQLauncherCall> gCalls;
std::deque<int> gScript;
bool gResetHookAdded = false;

// Needs gMutex held. The flag outlives reset, so the hook is added once per process.
void addResetHookLocked() {
    if (gResetHookAdded) return;
    gResetHookAdded = true;
    kq::detail::addTestResetHook([] { KQLauncherTesting::reset(); });
}

int call(const char* operation, const char* hostOp, const char* path) {
    if (!path || path[0] != '/') return EINVAL;
    if (kq::detail::isDeterministicScheduler()) {
        std::lock_guard<std::mutex> lock(gMutex);
        addResetHookLocked();
        gCalls.push_back({operation, path});
        // With EPERM as the only scripted result, the first call gives EPERM and the second 0. Bad
        // paths returned earlier, so they use up nothing.
        if (gScript.empty()) return 0;
        int result = gScript.front();
        gScript.pop_front();
        return result;
    }
    auto reply = KQLaunchHostClient::request({{"op", hostOp}, {"path", std::string(path)}});
    if (!reply) return ECONNREFUSED;
    return int(reply->get("result").integerValue());
}

}  // namespace

int launcher_enable_directory(const char* path) { return call("launcher_enable_directory", "enable-directory", path); }

int launcher_disable_directory(const char* path) {
    return call("launcher_disable_directory", "disable-directory", path);
}

std::vector<KQLauncherCall> KQLauncherTesting::calls() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gCalls;
}

void KQLauncherTesting::scriptResults(std::vector<int> results) {
    std::lock_guard<std::mutex> lock(gMutex);
    addResetHookLocked();
    gScript.assign(results.begin(), results.end());
}

void KQLauncherTesting::reset() {
    std::lock_guard<std::mutex> lock(gMutex);
    gCalls.clear();
    gScript.clear();
}
