/*
 * Plays the watch's side of syncing and injects synchronize failures, using two mutex-guarded
 * stores in memory. installWatchCopy routes manager requests into a map keyed by pairing and
 * domain, which watchDomain reads and setWatchValue also changes. Failures wait in a second map
 * until takeInjectedSynchronizeFailure uses them up. Each store registers its test reset hook on
 * first use.
 */
#include "platform/prefs/QEJTesting.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/core/KQShared.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

namespace {

struct WatchCopies {
    std::mutex mutex;
    std::map<std::pair<KQUUID, std::string>, KQDictionary> domains;
    bool installed = false;
};

WatchCopies& copies() {
    static WatchCopies* c = [] {
        auto* made = new WatchCopies();
        kq::detail::addTestResetHook([made] {
            // The flag is read and cleared under the lock, but the transport is dropped after it,
            // so this mutex isn't held while the manager's is taken. A reset leaves the transport
            // alone unless installWatchCopy ran since the last one.
            bool installed;
            {
                std::lock_guard lock(made->mutex);
                made->domains.clear();
                installed = std::exchange(made->installed, false);
            }
            if (installed) QEJManager::setTransport(nullptr);
        });
        return made;
    }();
    return *c;
}

struct SynchronizeFailure {
    KQErrorRef error;
    int count = 0;
};

struct SynchronizeFailures {
    std::mutex mutex;
    std::map<std::pair<bool, std::string>, SynchronizeFailure> due;
};

SynchronizeFailures& synchronizeFailures() {
    static SynchronizeFailures* f = [] {
        auto* made = new SynchronizeFailures();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->due.clear();
        });
        return made;
    }();
    return *f;
}

void addSynchronizeFailure(bool phone, const std::string& domain, KQErrorRef error, int count) {
    auto& f = synchronizeFailures();
    std::lock_guard lock(f.mutex);
    // A count of zero or less cancels a pending failure. A second call for the same side and
    // domain replaces the error and count; they don't add up.
    if (count <= 0) f.due.erase({phone, domain});
    else f.due[{phone, domain}] = SynchronizeFailure{std::move(error), count};
}

}  // namespace

KQErrorRef kq::detail::takeInjectedSynchronizeFailure(bool phone, const std::string& domain) {
    auto& f = synchronizeFailures();
    std::lock_guard lock(f.mutex);
    if (f.due.empty()) return nullptr;
    auto it = f.due.find({phone, domain});
    if (it == f.due.end()) return nullptr;
    // The error is copied out before the entry can be erased. With a count of 2, the first call
    // leaves 1, the second reaches 0 and erases the entry, and the third returns null.
    KQErrorRef error = it->second.error ? it->second.error
                                        : KQError::errorWithDomain(QEJErrorDomain, QEJErrorSynchronizeFailed);
    if (--it->second.count <= 0) f.due.erase(it);
    return error;
}

namespace QEJTesting {

void failNextSynchronize(const std::string& domain, KQErrorRef error, int count) {
    addSynchronizeFailure(false, domain, std::move(error), count);
}

void failNextPhoneSynchronize(const std::string& domain, int count) { addSynchronizeFailure(true, domain, nullptr, count); }


void installWatchCopy() {
    {
        std::lock_guard lock(copies().mutex);
        copies().installed = true;
    }
    QEJManager::setTransport([](const QEJSyncRequest& request) {
        std::lock_guard lock(copies().mutex);
        KQDictionary& domain = copies().domains[{request.pairingID, request.domain}];
        // Walks keys, not values: a key without a value reads as nil, and setting nil drops it
        // from the copy.
        for (const auto& key : request.keys) domain.set(key, request.values.get(key));
    });
}

KQDictionary watchDomain(const KQUUID& pairingID, const std::string& domain) {
    std::lock_guard lock(copies().mutex);
    auto it = copies().domains.find({pairingID, domain});
    // Uses find, since operator[] would add an empty domain just by looking.
    return it == copies().domains.end() ? KQDictionary() : it->second;
}

void setWatchValue(const KQUUID& pairingID, const std::string& pairingDataStore, const std::string& domain,
                   const std::string& key, const KQValue& value) {
    {
        std::lock_guard lock(copies().mutex);
        copies().domains[{pairingID, domain}].set(key, value);
    }
    KQPreferences::initWithDirectory(QEJDomainAccessor::syncedPreferencesFolder(pairingDataStore))
        ->setValueForKey(domain, key, value);
}

}  // namespace QEJTesting
