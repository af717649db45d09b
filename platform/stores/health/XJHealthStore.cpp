#include "platform/stores/health/XJHealthStore.h"

#include <mutex>

#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStoreTesting.h"

namespace {

struct Script {
    std::mutex mutex;
    XJForcedSyncAnswer answer = XJForcedSyncAnswer::AtOnce;
    double delay = 0;
    size_t count = 0;
    bool lastPull = false;
};

Script& script() {
    static Script* s = [] {
        auto* made = new Script();
        kq::detail::addTestResetHook([] { XJHealthStoreTesting::reset(); });
        return made;
    }();
    return *s;
}

const KQLogHandle& healthLog() {
    static const KQLogHandle handle = KQLogCreate("com.kq.health", "store");
    return handle;
}

}  // namespace

XJHealthStore::XJHealthStore() : queue_(KQQueue::serial("com.kq.health.store")) {}

std::shared_ptr<XJHealthStore> XJHealthStore::init() { return std::shared_ptr<XJHealthStore>(new XJHealthStore()); }

void XJHealthStore::forceVeskaSyncWithPullRequestCompletion(bool pullRequest, SyncCompletion completion) {
    XJForcedSyncAnswer answer;
    double delay;
    {
        Script& s = script();
        std::lock_guard lock(s.mutex);
        ++s.count;
        s.lastPull = pullRequest;
        answer = s.answer;
        delay = s.delay;
    }
    KQLogDefault(healthLog(), "Forced watch sync, pull request %d", pullRequest ? 1 : 0);
    if (!completion || answer == XJForcedSyncAnswer::Never) return;
    KQOnceCallback<bool, KQErrorRef> once(std::move(completion), "forceVeskaSyncWithPullRequest");
    auto finish = [once] { once(true, nullptr); };
    if (answer == XJForcedSyncAnswer::Later) {
        queue_->after(delay, finish);
    } else {
        queue_->async(finish);
    }
}

namespace XJHealthStoreTesting {

void setForcedSyncAnswer(XJForcedSyncAnswer answer, double delaySeconds) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.answer = answer;
    s.delay = delaySeconds;
}

size_t forcedSyncCount() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.count;
}

bool lastPullRequest() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.lastPull;
}

void reset() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.answer = XJForcedSyncAnswer::AtOnce;
    s.delay = 0;
    s.count = 0;
    s.lastPull = false;
}

}  // namespace XJHealthStoreTesting
