#include "platform/launch/KQStatusBarOverrideAssertion.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"

namespace {

struct Entry {
    std::string statusString;
    bool acquired = false;
    bool ended = false;
    std::function<void()> invalidation;
};

struct StatusBar {
    std::mutex mutex;
    std::map<const KQStatusBarOverrideAssertion*, Entry> entries;
    std::vector<const KQStatusBarOverrideAssertion*> order;  // acquisition order
    size_t acquisitions = 0;
    size_t invalidations = 0;
    bool failNext = false;
};

StatusBar& statusBar() {
    static StatusBar* made = [] {
        auto* state = new StatusBar();
        kq::detail::addTestResetHook([] { KQStatusBarOverrideTesting::reset(); });
        return state;
    }();
    return *made;
}

KQ_LOG_HANDLE(statusBarLog, "com.kq.launch", "statusbar")

}  // namespace

std::shared_ptr<KQStatusBarOverrideAssertion> KQStatusBarOverrideAssertion::create(uint32_t overrides, int32_t pid,
                                                                                  bool exclusive,
                                                                                  bool showsWhenForeground) {
    auto made = std::shared_ptr<KQStatusBarOverrideAssertion>(
        new KQStatusBarOverrideAssertion(overrides, pid, exclusive, showsWhenForeground));
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    st.entries[made.get()];
    return made;
}

KQStatusBarOverrideAssertion::~KQStatusBarOverrideAssertion() {
    // Gone without an invalidation still ends the override.
    invalidate();
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    st.entries.erase(this);
}

void KQStatusBarOverrideAssertion::setStatusString(std::string text) {
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    st.entries[this].statusString = std::move(text);
}

std::string KQStatusBarOverrideAssertion::statusString() const {
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    auto it = st.entries.find(this);
    return it == st.entries.end() ? std::string() : it->second.statusString;
}

void KQStatusBarOverrideAssertion::acquireWithHandler(std::function<void(bool)> handler) {
    bool acquired = false;
    {
        auto& st = statusBar();
        std::lock_guard lock(st.mutex);
        Entry& entry = st.entries[this];
        if (!entry.ended && !entry.acquired && !std::exchange(st.failNext, false)) {
            entry.acquired = acquired = true;
            ++st.acquisitions;
            st.order.push_back(this);
        }
    }
    KQLogDefault(statusBarLog(), "override 0x%x for %d %{public}@", overrides_, pid_,
                 std::string(acquired ? "acquired" : "refused"));
    if (handler) KQQueue::main()->async([handler = std::move(handler), acquired] { handler(acquired); });
}

void KQStatusBarOverrideAssertion::setInvalidationHandler(std::function<void()> handler) {
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    st.entries[this].invalidation = std::move(handler);
}

void KQStatusBarOverrideAssertion::invalidate() {
    std::function<void()> handler;
    {
        auto& st = statusBar();
        std::lock_guard lock(st.mutex);
        auto it = st.entries.find(this);
        if (it == st.entries.end() || it->second.ended) return;
        it->second.ended = true;
        if (it->second.acquired) ++st.invalidations;
        it->second.acquired = false;
        st.order.erase(std::remove(st.order.begin(), st.order.end(), this), st.order.end());
        handler = std::move(it->second.invalidation);
    }
    if (handler) KQQueue::main()->async(std::move(handler));
}

bool KQStatusBarOverrideAssertion::isAcquired() const {
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    auto it = st.entries.find(this);
    return it != st.entries.end() && it->second.acquired;
}

std::string KQStatusBarOverrideAssertion::description() const {
    return KQFormat("<KQStatusBarOverrideAssertion: overrides 0x%x pid %d>", overrides_, pid_);
}

std::vector<KQStatusBarOverrideRecord> KQStatusBarOverrideTesting::acquired() {
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    std::vector<KQStatusBarOverrideRecord> out;
    for (const auto* assertion : st.order)
        out.push_back({assertion->overrides(), assertion->pid(), st.entries[assertion].statusString});
    return out;
}

size_t KQStatusBarOverrideTesting::acquisitionCount() {
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    return st.acquisitions;
}

size_t KQStatusBarOverrideTesting::invalidationCount() {
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    return st.invalidations;
}

void KQStatusBarOverrideTesting::failNextAcquisition() {
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    st.failNext = true;
}

void KQStatusBarOverrideTesting::reset() {
    auto& st = statusBar();
    std::lock_guard lock(st.mutex);
    st.order.clear();
    st.acquisitions = st.invalidations = 0;
    st.failNext = false;
    for (auto& [assertion, entry] : st.entries) entry.invalidation = nullptr;
}
