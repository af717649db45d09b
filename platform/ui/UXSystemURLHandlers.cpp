/*
 * Keeps one process-wide, mutex-guarded table from URL scheme to handler, where registering a
 * scheme again replaces its handler.
 */
#include "platform/ui/UXSystemURLHandlers.h"

#include <map>
#include <mutex>

namespace {

struct Handlers {
    std::mutex mutex;
    std::map<std::string, UXSystemURLHandler> byScheme;
};

Handlers& handlers() {
    static auto* h = new Handlers();
    return *h;
}

}  // namespace

void UXRegisterSystemURLHandler(const std::string& scheme, UXSystemURLHandler handler) {
    auto& h = handlers();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.byScheme[scheme] = std::move(handler);
}

UXSystemURLHandler kq::detail::systemURLHandlerForScheme(const std::string& scheme) {
    auto& h = handlers();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = h.byScheme.find(scheme);
    // A copy leaves the lock, so the handler runs unlocked and may itself register; an unknown
    // scheme gives an empty function.
    return it == h.byScheme.end() ? UXSystemURLHandler() : it->second;
}
