/*
 * Turns a set of keys into a request carrying their current values, records it and passes it to
 * the installed transport. The two active-watch entry points leave the pairing to send, which
 * drops the request when no watch is active; the pairing form fills it in itself and goes straight
 * to deliver. Transport and journal are static state shared by all managers and guarded by one
 * mutex.
 */
#include "platform/prefs/QEJManager.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"

KQ_REGISTER_CLASS(QEJManager)

namespace {

struct State {
    std::mutex mutex;
    QEJManager::Transport transport;
    std::vector<QEJSyncRequest> journal;
};

State& state() {
    // Allocated once and never freed, so the pointer captured by the reset hook stays valid until
    // the process ends. The hook clears only the journal; an installed transport survives it.
    static State* s = [] {
        auto* created = new State();
        kq::detail::addTestResetHook([created] {
            std::lock_guard lock(created->mutex);
            created->journal.clear();
        });
        return created;
    }();
    return *s;
}

std::vector<std::string> sortedKeys(const KQSet& keys) {
    std::vector<std::string> list;
    // Elements that aren't strings are skipped, so a set holding nothing else gives an empty list
    // and its request is dropped.
    for (const auto& k : keys)
        if (k.isString()) list.push_back(k.stringValue());
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

KQDictionary QEJSyncRequest::plist() const {
    KQArray removed;
    // Keys [a, b] with a value for a alone give "values" {a: ...} and "removed" [b].
    for (const auto& k : keys)
        if (values.get(k).isNil()) removed.add(k);
    return {{"domain", domain}, {"kind", userDefaults ? "userDefaults" : "veska"}, {"values", values}, {"removed", removed}};
}

std::shared_ptr<QEJManager> QEJManager::init() { return std::shared_ptr<QEJManager>(new QEJManager()); }

void QEJManager::synchronizeVeskaDomainKeys(const std::string& domain, const KQSet& keys) {
    QEJSyncRequest request{domain, false, sortedKeys(keys), {}, {}, std::nullopt};
    if (auto accessor = QEJDomainAccessor::initWithDomain(domain))
        for (const auto& k : request.keys)
            if (KQValue v = accessor->objectForKey(k); !v.isNil()) request.values.set(k, v);
    send(std::move(request));
}

void QEJManager::synchronizeUserDefaultsDomainKeys(const std::string& domain, const KQSet& keys) {
    QEJSyncRequest request{domain, true, sortedKeys(keys), {}, {}, std::nullopt};
    auto prefs = KQPreferences::sharedInstance();
    for (const auto& k : request.keys)
        if (KQValue v = prefs->valueForKey(domain, k); !v.isNil()) request.values.set(k, v);
    send(std::move(request));
}

void QEJManager::synchronizeVeskaDomainKeysForPairing(const std::string& domain, const KQSet& keys,
                                                      const KQUUID& pairingID, const std::string& pairingDataStore,
                                                      const KQUUID& linkDevice) {
    QEJSyncRequest request{domain, false, sortedKeys(keys), {}, pairingID, linkDevice};
    // Repeats the checks of send, because this path bypasses it and deliver makes none of its own.
    if (request.keys.empty() || !KQPreferences::isValidDomainName(domain)) return;
    if (auto accessor = QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(domain, pairingID, pairingDataStore))
        for (const auto& k : request.keys)
            if (KQValue v = accessor->objectForKey(k); !v.isNil()) request.values.set(k, v);
    deliver(request);
}

void QEJManager::send(QEJSyncRequest request) {
    if (request.keys.empty() || !KQPreferences::isValidDomainName(request.domain)) return;
    auto watch = QEJDomainAccessor::activePairing();
    if (!watch) return;
    request.pairingID = watch->pairingID;
    deliver(request);
}

void QEJManager::deliver(const QEJSyncRequest& request) {
    // The transport is copied under the lock but called after it is released: one that calls
    // journal() or setTransport would otherwise block on a mutex its own thread holds. Journalling
    // comes first, so the request is recorded even without a transport.
    Transport transport;
    {
        std::lock_guard lock(state().mutex);
        state().journal.push_back(request);
        transport = state().transport;
    }
    if (transport) transport(request);
}

void QEJManager::setTransport(Transport transport) {
    std::lock_guard lock(state().mutex);
    state().transport = std::move(transport);
}

std::vector<QEJSyncRequest> QEJManager::journal() {
    std::lock_guard lock(state().mutex);
    return state().journal;
}

void QEJManager::clearJournal() {
    std::lock_guard lock(state().mutex);
    state().journal.clear();
}
