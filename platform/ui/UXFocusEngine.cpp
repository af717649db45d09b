/*
 * Counts focus update requests per responder in one mutex-guarded map, keyed by address. The
 * responder is neither retained nor used beyond its address.
 */
#include "platform/ui/UXFocusEngine.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"

namespace {

std::mutex& requestsMutex() {
    static std::mutex m;
    return m;
}

// The first use also registers the test reset hook. Call with the mutex held.
std::map<const UXResponder*, int64_t>& requests() {
    static std::map<const UXResponder*, int64_t>* counts = [] {
        kq::detail::addTestResetHook([] { UXFocusEngineTesting::reset(); });
        return new std::map<const UXResponder*, int64_t>();
    }();
    return *counts;
}

}  // namespace

void UXSetNeedsFocusUpdate(const UXResponder& environment) {
    std::lock_guard<std::mutex> lock(requestsMutex());
    ++requests()[&environment];
}

int64_t UXFocusEngineTesting::focusUpdateRequests(const UXResponder& environment) {
    std::lock_guard<std::mutex> lock(requestsMutex());
    // Looks up with find, so asking about an unknown responder adds no entry.
    auto it = requests().find(&environment);
    return it == requests().end() ? 0 : it->second;
}

void UXFocusEngineTesting::reset() {
    std::lock_guard<std::mutex> lock(requestsMutex());
    requests().clear();
}
