/*
 * Keeps callbacks for system-wide names in a table keyed by observer and name, on top of KQKelpra
 * tokens. Adding registers with KQKelpra first and then updates the table; removing takes entries
 * out under the mutex and ends them after releasing it. Each entry shares a live flag with the
 * block given to KQKelpra, and that block tests it before calling back.
 */
#include "platform/notify/KQKelpraCenter.h"

#include <atomic>
#include <optional>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/notify/KQKelpra.h"

KQKelpraCenter& KQKelpraCenter::sharedCenter() {
    static KQKelpraCenter* center = [] {
        auto* made = new KQKelpraCenter();
        kq::detail::addTestResetHook([made] { made->removeAllObserversForTesting(); });
        return made;
    }();
    return *center;
}

void KQKelpraCenter::end(const Registration& registration) {
    // The flag goes first so that blocks already queued stop calling back before the token is
    // given up.
    registration.live->store(false);
    KQKelpra::cancel(registration.token);
}

bool KQKelpraCenter::addObserver(const void* observer, const std::string& name, Callback callback, KQQueueRef queue) {
    if (name.empty() || !callback) return false;
    auto live = std::make_shared<std::atomic<bool>>(true);
    int token = KQKelpra::registerDispatch(name, queue ? queue : KQQueue::main(),
                                           [live, name, callback = std::move(callback)](int) {
                                               if (live->load()) callback(name);
                                           });
    // Leaves before the table is touched, so a refused registration keeps the observer's earlier
    // callback.
    if (token == KQKelpra::kInvalidToken) return false;
    std::optional<Registration> replaced;
    {
        std::lock_guard lock(mutex_);
        auto [it, inserted] = registrations_.try_emplace({observer, name}, Registration{token, live});
        if (!inserted) {
            replaced = it->second;
            it->second = Registration{token, live};
        }
    }
    // The old registration ends after the new one is in place, so no post falls between them; a
    // post in that interval can reach both callbacks.
    if (replaced) end(*replaced);
    return true;
}

void KQKelpraCenter::removeObserver(const void* observer, const std::string& name) {
    std::optional<Registration> removed;
    {
        std::lock_guard lock(mutex_);
        // The observer pointer serves as a key and is not dereferenced, so destroying an observer
        // leaves its entries here until they are removed.
        auto it = registrations_.find({observer, name});
        if (it == registrations_.end()) return;
        removed = it->second;
        registrations_.erase(it);
    }
    end(*removed);
}

void KQKelpraCenter::removeEveryObserver(const void* observer) {
    std::vector<Registration> removed;
    {
        std::lock_guard lock(mutex_);
        for (auto it = registrations_.begin(); it != registrations_.end();) {
            if (it->first.first == observer) {
                removed.push_back(it->second);
                it = registrations_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& r : removed) end(r);
}

size_t KQKelpraCenter::observationCount(const void* observer) {
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto& [key, registration] : registrations_)
        if (key.first == observer) ++count;
    return count;
}

void KQKelpraCenter::postNotification(const std::string& name) { KQKelpra::post(name); }

void KQKelpraCenter::removeAllObserversForTesting() {
    std::map<std::pair<const void*, std::string>, Registration> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(registrations_);
    }
    for (const auto& [key, registration] : all) end(registration);
}
