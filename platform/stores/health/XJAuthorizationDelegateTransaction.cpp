/*
 * Keeps one process-wide table of authorization sessions behind a mutex and lets a transaction
 * open or close only as that table allows. A session is first registered with its owner's bundle
 * identifier; a begin checks that owner, enters the session in the open map and the journal, then
 * asks the store for the app's source. An end, or a failure from the store's side, takes the
 * session out of the open map and stamps its journal record. Handlers are called after the mutex
 * is released, so they can call back into these functions.
 */
#include "platform/stores/health/XJAuthorizationDelegateTransaction.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/stores/health/XJHealthStore.h"

namespace {

// Kept per open transaction so that failTransaction, which is handed no store, can still report on
// the right queue.
struct Open {
    std::function<void(const KQUUID&, KQErrorRef)> errorHandler;
    KQQueueRef queue;
};

// The mutex guards all three containers. Ending a transaction leaves the owners entry in place, so
// a session can be opened again and then has a second journal record.
struct Sessions {
    std::mutex mutex;
    std::map<KQUUID, std::string> owners;
    std::map<KQUUID, Open> open;
    std::vector<XJHealthStoreTesting::XJTransactionRecord> journal;
};

Sessions& sessions() {
    static Sessions* s = [] {
        auto* made = new Sessions();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->owners.clear();
            made->open.clear();
            made->journal.clear();
        });
        return made;
    }();
    return *s;
}

KQErrorRef transactionError(int64_t code, const std::string& description) {
    return KQError::make(XJErrorDomain, code, KQDictionary{{KQLocalizedDescriptionKey, description}});
}

void markEnded(Sessions& s, const KQUUID& session, const KQErrorRef& error) {
    // Searches from the newest record, with the mutex held by the caller. For a session opened,
    // ended and opened again, the second record is the one stamped.
    for (auto it = s.journal.rbegin(); it != s.journal.rend(); ++it)
        if (it->session == session && !it->ended) {
            it->ended = true;
            it->error = error;
            return;
        }
}

}  // namespace

void XJRegisterAuthorizationSession(const KQUUID& sessionIdentifier, const std::string& bundleIdentifier) {
    std::lock_guard lock(sessions().mutex);
    sessions().owners[sessionIdentifier] = bundleIdentifier;
}

void XJBeginAuthorizationDelegateTransaction(const std::shared_ptr<XJHealthStore>& store, const KQUUID& sessionIdentifier,
                                             const std::string& hostBundleIdentifier,
                                             std::function<void(const KQUUID&, XJSourceRef)> sourceHandler,
                                             std::function<void(const KQUUID&, KQErrorRef)> errorHandler) {
    auto& s = sessions();
    KQErrorRef refused;
    {
        std::lock_guard lock(s.mutex);
        auto owner = s.owners.find(sessionIdentifier);
        // Ownership is tested before openness, so another app gets the same denial whether or not
        // the session is open.
        if (owner == s.owners.end())
            refused = transactionError(XJErrorCodeInvalidArgument, "No authorization session with that identifier");
        else if (owner->second != hostBundleIdentifier)
            refused = transactionError(XJErrorCodeAuthorizationDenied, "The authorization session belongs to another app");
        else if (s.open.count(sessionIdentifier))
            refused = transactionError(XJErrorCodeInvalidArgument, "The authorization session is already open");
        else {
            s.open[sessionIdentifier] = {errorHandler, store->queue()};
            s.journal.push_back({sessionIdentifier, hostBundleIdentifier, false, nullptr});
        }
    }
    if (refused) {
        if (errorHandler) store->queue()->async([errorHandler, sessionIdentifier, refused] { errorHandler(sessionIdentifier, refused); });
        return;
    }
    store->allSourcesWithCompletion([sessionIdentifier, hostBundleIdentifier, sourceHandler](std::optional<std::vector<XJSourceRef>> all,
                                                                                              KQErrorRef) {
        XJSourceRef source;
        // A failed lookup counts as an empty list, so the handler still gets a source. With
        // several matches the last one is used.
        for (const auto& candidate : all.value_or(std::vector<XJSourceRef>{}))
            if (candidate->bundleIdentifier() == hostBundleIdentifier) source = candidate;
        // An app that never saved anything is still a source of the request.
        if (!source) source = XJSource::initWithNameBundleIdentifierIsApplication(hostBundleIdentifier, hostBundleIdentifier, true);
        if (sourceHandler) sourceHandler(sessionIdentifier, source);
    });
}

void XJEndAuthorizationDelegateTransaction(const std::shared_ptr<XJHealthStore>&, const KQUUID& sessionIdentifier, KQErrorRef error) {
    auto& s = sessions();
    std::lock_guard lock(s.mutex);
    // Erase returns 0 for a session never opened or already closed, so a late end cannot overwrite
    // the first outcome.
    if (!s.open.erase(sessionIdentifier)) return;
    markEnded(s, sessionIdentifier, error);
}

namespace XJHealthStoreTesting {

std::vector<XJTransactionRecord> transactions() {
    std::lock_guard lock(sessions().mutex);
    return sessions().journal;
}

void failTransaction(const KQUUID& sessionIdentifier, KQErrorRef error) {
    auto& s = sessions();
    Open open;
    {
        std::lock_guard lock(s.mutex);
        auto found = s.open.find(sessionIdentifier);
        if (found == s.open.end()) return;
        // Copied out because the erase destroys the entry, while the handler is needed after the
        // lock is gone.
        open = found->second;
        s.open.erase(found);
        markEnded(s, sessionIdentifier, error);
    }
    if (open.errorHandler) open.queue->async([open, sessionIdentifier, error] { open.errorHandler(sessionIdentifier, error); });
}

}  // namespace XJHealthStoreTesting
