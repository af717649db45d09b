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

}  // namespace

namespace QEJTesting {

void installWatchCopy() {
    {
        std::lock_guard lock(copies().mutex);
        copies().installed = true;
    }
    QEJManager::setTransport([](const QEJSyncRequest& request) {
        std::lock_guard lock(copies().mutex);
        KQDictionary& domain = copies().domains[{request.pairingID, request.domain}];
        for (const auto& key : request.keys) domain.set(key, request.values.get(key));
    });
}

KQDictionary watchDomain(const KQUUID& pairingID, const std::string& domain) {
    std::lock_guard lock(copies().mutex);
    auto it = copies().domains.find({pairingID, domain});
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
