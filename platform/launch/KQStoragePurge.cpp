#include "platform/launch/KQStoragePurge.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

namespace {

struct Entry {
    KQDictionary registration;
    KQStoragePurge::Callback callback;
};

struct PurgeState {
    std::mutex mutex;
    std::map<std::string, Entry> entries;
};

PurgeState& state() {
    static PurgeState* s = [] {
        auto* made = new PurgeState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->entries.clear();
        });
        return made;
    }();
    return *s;
}

KQQueueRef purgeQueue() {
    static KQQueueRef queue = KQQueue::serial("com.kq.launch.storagepurge");
    return queue;
}

}  // namespace

void KQStoragePurge::registerService(const std::string& serviceName, KQDictionary registration, Callback callback) {
    std::lock_guard lock(state().mutex);
    state().entries[serviceName] = Entry{std::move(registration), std::move(callback)};
}

void KQStoragePurge::unregisterService(const std::string& serviceName) {
    std::lock_guard lock(state().mutex);
    state().entries.erase(serviceName);
}

std::optional<KQDictionary> KQStoragePurgeTesting::registration(const std::string& serviceName) {
    std::lock_guard lock(state().mutex);
    auto found = state().entries.find(serviceName);
    if (found == state().entries.end()) return std::nullopt;
    return found->second.registration;
}

std::optional<KQDictionary> KQStoragePurgeTesting::sendRequest(const std::string& serviceName,
                                                              const KQDictionary& request) {
    KQStoragePurge::Callback callback;
    {
        std::lock_guard lock(state().mutex);
        auto found = state().entries.find(serviceName);
        if (found == state().entries.end()) return std::nullopt;
        callback = found->second.callback;
    }
    KQDictionary reply;
    purgeQueue()->sync([&] {
        if (callback) reply = callback(request);
    });
    return reply;
}
