#include "platform/kits/messages/QLXDaemonController.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct State {
    std::mutex mutex;
    std::vector<std::pair<std::string, uint64_t>> listeners;
    std::optional<std::string> account;
};

State& state() {
    static State* s = [] {
        auto* made = new State();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->listeners.clear();
            made->account.reset();
        });
        return made;
    }();
    return *s;
}

}  // namespace

QLXDaemonController& QLXDaemonController::sharedInstance() {
    static QLXDaemonController controller;
    return controller;
}

void QLXDaemonController::addListenerIDCapabilities(const std::string& identifier, uint64_t capabilities) {
    std::lock_guard lock(state().mutex);
    auto& list = state().listeners;
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == identifier; });
    if (found != list.end()) found->second = capabilities;
    else list.emplace_back(identifier, capabilities);
}

void QLXDaemonController::removeListenerID(const std::string& identifier) {
    std::lock_guard lock(state().mutex);
    std::erase_if(state().listeners, [&](const auto& entry) { return entry.first == identifier; });
}

std::vector<std::pair<std::string, uint64_t>> QLXDaemonController::listeners() const {
    std::lock_guard lock(state().mutex);
    return state().listeners;
}

std::optional<std::string> QLXPreferredAccountDisplayName() {
    std::lock_guard lock(state().mutex);
    return state().account;
}

namespace QLXTesting {
void setPreferredAccountDisplayName(std::optional<std::string> name) {
    std::lock_guard lock(state().mutex);
    state().account = std::move(name);
}
}  // namespace QLXTesting
