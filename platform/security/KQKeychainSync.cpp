/*
 * Answers view-status queries from a table held in this process and filled by the testing calls.
 * Queries and settings share one state object behind one mutex. A query is recorded first, then
 * waits out the set duration with the mutex free, and only then takes an injected failure or looks
 * up the view, so settings changed during the wait affect its answer.
 */
#include "platform/security/KQKeychainSync.h"
#include "platform/security/KQKeychainSyncTesting.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

#include <map>
#include <mutex>

const char* const KQKeychainSyncViewMembershipChangedNotification = "com.orvane.security.keychainsync.viewmembershipchanged";
const char* const KQKeychainSyncErrorDomain = "KQKeychainSyncErrorDomain";

namespace kq::detail {
namespace {

constexpr size_t kJournalLimit = 4096;

struct KeychainSyncState {
    std::mutex mutex;  // short sections only
    std::map<std::string, int32_t> views;
    double queryDuration = 0;
    // Queries still to fail; zero or less injects nothing.
    int failuresLeft = 0;
    KQErrorRef failure;
    std::vector<KQKeychainSyncQueryRecord> journal;
};

// Made on first use and never deleted, so it stays valid for threads still running at process
// exit. The reset hook is added in the same one-time initialiser, hence only once.
KeychainSyncState& keychainSyncState() {
    static KeychainSyncState* s = [] {
        auto* made = new KeychainSyncState();
        addTestResetHook([] { KQKeychainSyncTesting::reset(); });
        return made;
    }();
    return *s;
}

KQ_LOG_HANDLE(keychainSyncLog, "kq", "keychainsync")

} // namespace
} // namespace kq::detail

int32_t KQKeychainSync::viewStatus(const std::string& view, int32_t action, KQErrorRef* error) {
    auto& st = kq::detail::keychainSyncState();
    // Called with the mutex held, which is not recursive, so nothing in here may lock this state
    // again.
    auto fail = [&](KQErrorRef e) {
        KQLogDebug(kq::detail::keychainSyncLog(), "view %{public}@ action %d failed: %@", view, action, e);
        if (error) *error = std::move(e);
        return static_cast<int32_t>(KQKeychainSyncViewStatusError);
    };
    if (error) *error = nullptr;

    double duration;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        // With 4096 records held, the oldest goes before the new one is added, so the journal
        // never grows past the limit.
        if (st.journal.size() >= kq::detail::kJournalLimit) st.journal.erase(st.journal.begin());
        st.journal.push_back({view, action, KQClock::now(KQClockKind::Uptime)});
        duration = st.queryDuration;
    }
    if (duration > 0) {
        // Waits through the dispatch layer, so a test's virtual clock decides when it answers.
        KQSemaphore::create(0)->wait(duration);
    }

    std::lock_guard<std::mutex> lock(st.mutex);
    // Injected failures come before the argument checks, so a query with an empty view uses one up
    // too. With a count of 2, two queries fail and the third is answered normally.
    if (st.failuresLeft > 0) {
        --st.failuresLeft;
        return fail(st.failure ? st.failure
                               : KQError::make(KQKeychainSyncErrorDomain, KQKeychainSyncErrorServiceUnavailable));
    }
    if (view.empty()) return fail(KQError::make(KQKeychainSyncErrorDomain, KQKeychainSyncErrorNoView));
    if (action != KQKeychainSyncViewActionQuery) {
        return fail(KQError::make(KQKeychainSyncErrorDomain, KQKeychainSyncErrorUnsupportedAction));
    }
    auto it = st.views.find(view);
    return it == st.views.end() ? static_cast<int32_t>(KQKeychainSyncViewStatusNotMember) : it->second;
}

void KQKeychainSyncTesting::setViewStatus(const std::string& view, int32_t status) {
    auto& st = kq::detail::keychainSyncState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.views[view] = status;
}

void KQKeychainSyncTesting::postViewMembershipChanged() { KQKelpra::post(KQKeychainSyncViewMembershipChangedNotification); }

void KQKeychainSyncTesting::setQueryDuration(double seconds) {
    auto& st = kq::detail::keychainSyncState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.queryDuration = seconds;
}

// Replaces what an earlier call left rather than adding to it: 3 and then 1 leaves one failure. A
// null error stands for ServiceUnavailable.
void KQKeychainSyncTesting::failNextQueries(int count, KQErrorRef error) {
    auto& st = kq::detail::keychainSyncState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.failuresLeft = count;
    st.failure = std::move(error);
}

std::vector<KQKeychainSyncQueryRecord> KQKeychainSyncTesting::queries() {
    auto& st = kq::detail::keychainSyncState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.journal;
}

void KQKeychainSyncTesting::reset() {
    auto& st = kq::detail::keychainSyncState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.views.clear();
    st.queryDuration = 0;
    st.failuresLeft = 0;
    st.failure = nullptr;
    st.journal.clear();
}
