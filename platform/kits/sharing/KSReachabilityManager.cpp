/*
 * Answers reachability queries from a process-wide table of scripted answers kept per service. A
 * query reads the table at the moment it is asked, groups the statuses into batches and hands them
 * to the manager's serial queue, where the updates run before the completion. One lock guards the
 * table, the batching choice and the managers; each manager has its own lock for its count of open
 * queries.
 */
#include "platform/kits/sharing/KSReachabilityManager.h"

#include <mutex>
#include <optional>

#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/kits/sharing/KSTesting.h"

KQ_REGISTER_CLASS(KSReachabilityManager)

namespace {

struct ReachabilityState {
    std::mutex mutex;
    std::map<std::string, std::map<std::string, bool>> answers;  // service → destination → reachable
    std::set<std::string> singleBatch;
    std::map<std::string, std::shared_ptr<KSReachabilityManager>> managers;
};

// Allocated once and never deleted, so it stays usable during static destruction. The reset hook
// empties the containers in place, which keeps its captured pointer valid.
ReachabilityState& state() {
    static ReachabilityState* s = [] {
        auto* made = new ReachabilityState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->answers.clear();
            made->singleBatch.clear();
            made->managers.clear();
        });
        return made;
    }();
    return *s;
}

}  // namespace

std::shared_ptr<KSReachabilityManager> KSReachabilityManager::sharedInstanceForServiceIdentifier(const std::string& service) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto& slot = s.managers[service];
    if (!slot) {
        slot = std::shared_ptr<KSReachabilityManager>(new KSReachabilityManager());
        slot->service_ = service;
        slot->queue_ = KQQueue::serial("com.orvane.Kinloop.reachability." + service);
    }
    return slot;
}

void KSReachabilityManager::queryDestinationsUpdateHandlerCompletionHandler(const std::set<std::string>& destinations,
                                                                            UpdateHandler update, CompletionHandler completion) {
    std::vector<std::map<std::string, int64_t>> batches;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // A service with no answers yet gets an empty map here, so each of its destinations falls
        // through to status 0.
        const auto& answers = s.answers[service_];
        std::map<std::string, int64_t> all;
        for (const auto& destination : destinations) {
            auto found = answers.find(destination);
            const int64_t status = found != answers.end() && found->second ? 1 : 0;
            // With a reachable and b unscripted, the single batch is {a: 1, b: 0}; otherwise there
            // are two batches, {a: 1} and {b: 0}.
            if (s.singleBatch.count(service_)) all[destination] = status;
            else batches.push_back({{destination, status}});
        }
        // An empty set of destinations leaves no batch at all: the update handler is not called,
        // but the completion still runs.
        if (!all.empty()) batches.push_back(std::move(all));
    }
    {
        // Counted before the work is queued, so the query shows in numberOfScheduledQueries as
        // soon as this call returns.
        std::lock_guard lock(mutex_);
        ++scheduled_;
    }
    // A queued query does not keep its manager alive; the handlers run even when the manager is
    // gone, and just the count is skipped.
    std::weak_ptr<KSReachabilityManager> weak = std::static_pointer_cast<KSReachabilityManager>(shared_from_this());
    KQOnceCallback<> once(completion ? std::move(completion) : std::function<void()>([] {}), "reachability completion");
    queue_->async([weak, batches = std::move(batches), update = std::move(update), once] {
        for (const auto& batch : batches)
            if (update) update(batch);
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->mutex_);
            // The count drops and the lock is released before the completion runs, so a completion
            // may call numberOfScheduledQueries without deadlock and no longer finds this query in
            // it.
            --self->scheduled_;
        }
        once();
    });
}

int64_t KSReachabilityManager::numberOfScheduledQueries() const {
    std::lock_guard lock(mutex_);
    return scheduled_;
}

void KSTesting::setReachability(const std::string& service, const std::string& destination, std::optional<bool> reachable) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (reachable) s.answers[service][destination] = *reachable;
    else s.answers[service].erase(destination);
}

void KSTesting::setReachabilityBatchesPerDestination(const std::string& service, bool perDestination) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (perDestination) s.singleBatch.erase(service);
    else s.singleBatch.insert(service);
}
