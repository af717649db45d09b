#pragma once

// The storage-purge service: a daemon registers under a service name with
// a registration dictionary (the purge operations it offers, the
// entitlements a requester needs) and a callback; a purge request (a
// dictionary) reaches the callback on a queue of the service, and its reply
// dictionary goes back to the requester. Nothing here frees space by
// itself. Registering a name again replaces its entry.

#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"

class KQStoragePurge {
public:
    using Callback = std::function<KQDictionary(const KQDictionary& request)>;
    static void registerService(const std::string& serviceName, KQDictionary registration, Callback callback);
    static void unregisterService(const std::string& serviceName);
};

namespace KQStoragePurgeTesting {
// The registration of that name; none when it is not registered.
std::optional<KQDictionary> registration(const std::string& serviceName);
// Sends a purge request and waits for the reply; none when nothing is registered.
std::optional<KQDictionary> sendRequest(const std::string& serviceName, const KQDictionary& request);
}  // namespace KQStoragePurgeTesting
