/*
 * Answers a recents search by reading the shared call history on a global utility queue and
 * wrapping each row in a proxy, with all rows in one group. The completion runs on that background
 * queue and receives a result set that guards its groups with its own mutex, since it may be read
 * or pruned from another thread. A one-shot flag, shared by the test face and the controller,
 * turns the next search into a failure.
 */
#include "platform/stores/telephony/WXSearchController.h"

#include <algorithm>
#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/telephony/WXCallHistoryController.h"

KQ_REGISTER_CLASS(WXProxyRecentCall)
KQ_REGISTER_CLASS(WXSearchResults)
KQ_REGISTER_CLASS(WXSearchController)

namespace {
// The first use also registers the reset hook, so a test reset clears a failure that was armed but
// not used.
std::atomic<bool>& failNext() {
    static std::atomic<bool> fail{false};
    static bool hooked = [] {
        kq::detail::addTestResetHook([] { WXSearchControllerTesting::reset(); });
        return true;
    }();
    (void)hooked;
    return fail;
}
}  // namespace

std::shared_ptr<WXProxyRecentCall> WXProxyRecentCall::initWithRecentCall(QYRecentCallRef call) {
    auto proxy = std::shared_ptr<WXProxyRecentCall>(new WXProxyRecentCall());
    proxy->call_ = std::move(call);
    return proxy;
}

std::shared_ptr<WXSearchResults> WXSearchResults::initWithResultGroups(std::vector<WXSearchResultGroup> groups) {
    auto results = std::shared_ptr<WXSearchResults>(new WXSearchResults());
    results->groups_ = std::move(groups);
    return results;
}

int64_t WXSearchResults::numberOfSections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int64_t>(groups_.size());
}

std::vector<WXSearchResultGroup> WXSearchResults::resultGroups() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return groups_;
}

void WXSearchResults::removeSearchItem(const std::shared_ptr<KQObject>& item) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Items compare by pointer, so another proxy of the same row does not match. A group left
    // empty stays in place, and the section count does not change.
    for (auto& group : groups_) group.results.erase(std::remove(group.results.begin(), group.results.end(), item), group.results.end());
}

std::shared_ptr<WXSearchController> WXSearchController::sharedInstance() {
    return KQShared<WXSearchController>::get([] { return std::shared_ptr<WXSearchController>(new WXSearchController()); });
}

void WXSearchController::recentsWithCompletion(Completion completion) {
    if (!completion) return;
    // The exchange reads and clears the flag in one step, so one armed failure hits one search
    // even if two start together.
    bool fail = failNext().exchange(false);
    KQQueue::global(KQQoS::Utility)->async([completion = std::move(completion), fail] {
        if (fail) {
            completion(false, nullptr);
            return;
        }
        WXSearchResultGroup group;
        // With no call list the search still succeeds, with one empty group.
        if (auto calls = WXCallHistoryController::sharedController()->recentCalls())
            for (const auto& call : *calls) group.results.push_back(WXProxyRecentCall::initWithRecentCall(call));
        completion(true, WXSearchResults::initWithResultGroups({std::move(group)}));
    });
}

void WXSearchControllerTesting::failNextSearch() { failNext() = true; }
void WXSearchControllerTesting::reset() { failNext() = false; }
