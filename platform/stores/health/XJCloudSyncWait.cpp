/*
 * Keeps the cloud-sync waits that callers open on a health store and lets test code decide when
 * and how they end. A wait either ends at once with NothingToRestore or, while the hold is on,
 * joins a process-wide list guarded by one mutex. The testing calls then send progress to that
 * list or empty it with a final status. Handlers are posted to the queue of the store that opened
 * the wait, and the list doesn't keep that store alive.
 */
#include "platform/stores/health/XJCloudSyncWait.h"

#include <functional>
#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/stores/health/XJHealthStore.h"

namespace {

struct OpenWait {
    // Weak, so a wait that is never finished can't keep its store alive.
    std::weak_ptr<XJHealthStore> store;
    std::function<void(std::shared_ptr<KQProgress>)> progress;
    std::function<void(int64_t)> completion;
};

struct Script {
    std::mutex mutex;
    bool holds = false;
    std::vector<std::shared_ptr<OpenWait>> open;
};

Script& script() {
    static Script* made = [] {
        auto* s = new Script();
        // Registered once, with the first use of the script. The reset drops open waits without
        // calling their completions.
        kq::detail::addTestResetHook([s] {
            std::lock_guard lock(s->mutex);
            s->holds = false;
            s->open.clear();
        });
        return s;
    }();
    return *made;
}

// Runs on the wait's store queue; a store that is gone answers nothing.
void answer(const std::shared_ptr<OpenWait>& wait, std::function<void(OpenWait&)> call) {
    // The strong reference is needed only to reach the queue. The posted block holds the wait
    // itself, so the wait may leave the list before the block runs.
    auto store = wait->store.lock();
    if (!store) return;
    store->queue()->async([wait, call = std::move(call)] { call(*wait); });
}

}  // namespace

std::string XJCloudSyncWaitStatusToString(int64_t status) {
    switch (status) {
    case XJCloudSyncWaitStatusWaitAgain: return "WaitAgain";
    case XJCloudSyncWaitStatusNothingToRestore: return "NothingToRestore";
    case XJCloudSyncWaitStatusRestored: return "Restored";
    case XJCloudSyncWaitStatusFailed: return "Failed";
    default: return "Unknown(" + std::to_string(status) + ")";
    }
}

void XJHealthStore::waitOnHealthCloudSyncWithProgress(std::function<void(std::shared_ptr<KQProgress>)> progressHandler,
                                                      std::function<void(int64_t)> completion) {
    auto wait = std::make_shared<OpenWait>();
    wait->store = std::static_pointer_cast<XJHealthStore>(shared_from_this());
    wait->progress = std::move(progressHandler);
    wait->completion = std::move(completion);
    Script& s = script();
    {
        std::lock_guard lock(s.mutex);
        if (s.holds) {
            // Checked and added under one lock, so a concurrent finish either takes this wait or
            // runs wholly before it.
            s.open.push_back(wait);
            return;
        }
    }
    answer(wait, [](OpenWait& w) {
        if (w.completion) w.completion(XJCloudSyncWaitStatusNothingToRestore);
    });
}

void XJHealthStoreTesting::setHoldsCloudSyncWaits(bool holds) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    // Turning the hold off affects new waits only; those already open stay until
    // finishCloudSyncWaits.
    s.holds = holds;
}

size_t XJHealthStoreTesting::openCloudSyncWaitCount() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.open.size();
}

void XJHealthStoreTesting::reportCloudSyncProgress(const std::shared_ptr<KQProgress>& progress) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    for (const auto& wait : s.open)
        answer(wait, [progress](OpenWait& w) {
            if (w.progress) w.progress(progress);
        });
}

void XJHealthStoreTesting::finishCloudSyncWaits(int64_t status) {
    std::vector<std::shared_ptr<OpenWait>> ending;
    {
        Script& s = script();
        std::lock_guard lock(s.mutex);
        // Emptying the list in one step means each wait gets one status: with two open, both are
        // answered and the count is 0 at once, before their completions have run.
        ending.swap(s.open);
    }
    for (const auto& wait : ending)
        answer(wait, [status](OpenWait& w) {
            if (w.completion) w.completion(status);
        });
}
