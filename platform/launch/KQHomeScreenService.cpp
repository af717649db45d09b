#include "platform/launch/KQHomeScreenService.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"

namespace {

constexpr size_t kJournalLimit = 1024;

KQ_LOG_HANDLE(logHandle, "kq", "homescreen")

struct HomeScreenState {
    std::mutex mutex;  // short sections only
    bool locked = false;
    bool overLockScreen = false;
    std::string frontmost;
    std::vector<KQHomeScreenRequest> journal;
};

HomeScreenState& state() {
    static HomeScreenState* s = [] {
        auto* created = new HomeScreenState();
        kq::detail::addTestResetHook([] { KQHomeScreenTesting::reset(); });
        return created;
    }();
    return *s;
}

void recordLocked(HomeScreenState& st, KQHomeScreenRequestKind kind, std::string bundleIdentifier) {
    if (st.journal.size() >= kJournalLimit) st.journal.erase(st.journal.begin());
    st.journal.push_back({kind, std::move(bundleIdentifier)});
}

}  // namespace

KQScreenLockStatus KQHomeScreenService::screenLockStatus() {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    recordLocked(st, KQHomeScreenRequestKind::LockStatus, st.frontmost);
    return {st.locked, st.locked && st.overLockScreen};
}

void KQHomeScreenService::suspendFrontmostApplication() {
    std::string suspended;
    {
        auto& st = state();
        std::lock_guard<std::mutex> lock(st.mutex);
        suspended = st.frontmost;
        recordLocked(st, KQHomeScreenRequestKind::SuspendFrontmost, suspended);
        st.frontmost.clear();
        st.overLockScreen = false;
    }
    KQLogDefault(logHandle(), "Suspended the frontmost application %{public}@", suspended);
}

void KQHomeScreenService::lockDevice() {
    {
        auto& st = state();
        std::lock_guard<std::mutex> lock(st.mutex);
        recordLocked(st, KQHomeScreenRequestKind::LockDevice, st.frontmost);
        st.locked = true;
    }
    KQLogDefault(logHandle(), "Locked the device");
}

void KQHomeScreenService::requestUnlockForApplication(const std::string& bundleIdentifier) {
    {
        auto& st = state();
        std::lock_guard<std::mutex> lock(st.mutex);
        recordLocked(st, KQHomeScreenRequestKind::RequestUnlock, bundleIdentifier);
    }
    KQLogDefault(logHandle(), "Unlock requested for %{public}@; waiting for the passcode", bundleIdentifier);
}

void KQHomeScreenService::applicationCameToFront(const std::string& bundleIdentifier) {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.frontmost = bundleIdentifier;
    st.overLockScreen = st.locked;
}

void KQHomeScreenTesting::setLocked(bool locked) {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.locked = locked;
    if (!locked) st.overLockScreen = false;
}

std::string KQHomeScreenService::frontmostApplication() { return KQHomeScreenTesting::frontmostApplication(); }

std::string KQHomeScreenTesting::frontmostApplication() {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.frontmost;
}

std::vector<KQHomeScreenRequest> KQHomeScreenTesting::requests() {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.journal;
}

std::vector<KQHomeScreenRequestKind> KQHomeScreenTesting::actions() {
    std::vector<KQHomeScreenRequestKind> out;
    for (const auto& r : requests())
        if (r.kind != KQHomeScreenRequestKind::LockStatus) out.push_back(r.kind);
    return out;
}

void KQHomeScreenTesting::reset() {
    auto& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.locked = false;
    st.overLockScreen = false;
    st.frontmost.clear();
    st.journal.clear();
}
