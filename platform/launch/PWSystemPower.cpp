#include "platform/launch/PWSystemPower.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

struct PWRunLoopSource {
    bool added = false;
};

struct PWNotificationPort {
    PWRunLoopSourceRef source = std::make_shared<PWRunLoopSource>();
};

namespace {

struct Registration {
    std::shared_ptr<PWSystemPowerCallback> callback;
    std::weak_ptr<PWNotificationPort> port;
};

struct PowerState {
    std::mutex mutex;
    PWConnect nextConnect = 1;
    PWNotifier nextNotifier = 1;
    std::set<PWConnect> open;
    std::map<PWNotifier, Registration> registrations;
    std::vector<PWSystemPowerTesting::AllowedChange> allowed;
};

PowerState& state() {
    static PowerState* s = [] {
        auto* made = new PowerState();
        kq::detail::addTestResetHook([] { PWSystemPowerTesting::reset(); });
        return made;
    }();
    return *s;
}

}  // namespace

PWConnect PWRegisterForSystemPower(PWSystemPowerCallback callback, PWNotificationPortRef* port, PWNotifier* notifier) {
    if (!callback || !port || !notifier) return 0;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    *port = std::make_shared<PWNotificationPort>();
    *notifier = s.nextNotifier++;
    s.registrations[*notifier] = {std::make_shared<PWSystemPowerCallback>(std::move(callback)), *port};
    const PWConnect connect = s.nextConnect++;
    s.open.insert(connect);
    return connect;
}

PWRunLoopSourceRef PWNotificationPortGetRunLoopSource(const PWNotificationPortRef& port) {
    return port ? port->source : nullptr;
}

void PWRunLoopAddSource(const PWRunLoopSourceRef& source) {
    if (!source) return;
    std::lock_guard lock(state().mutex);
    source->added = true;
}

void PWRunLoopRemoveSource(const PWRunLoopSourceRef& source) {
    if (!source) return;
    std::lock_guard lock(state().mutex);
    source->added = false;
}

int PWDeregisterForSystemPower(PWNotifier* notifier) {
    if (!notifier) return -1;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const bool found = s.registrations.erase(*notifier) > 0;
    *notifier = 0;
    return found ? 0 : -1;
}

void PWNotificationPortDestroy(const PWNotificationPortRef& port) {
    if (!port) return;
    std::lock_guard lock(state().mutex);
    port->source->added = false;
}

int PWServiceClose(PWConnect connect) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.open.erase(connect) > 0 ? 0 : -1;
}

int PWAllowPowerChange(PWConnect connect, intptr_t argument) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.open.contains(connect)) return -1;
    s.allowed.push_back({connect, argument});
    return 0;
}

namespace PWSystemPowerTesting {

void send(uint32_t message, intptr_t argument) {
    std::vector<std::shared_ptr<PWSystemPowerCallback>> listening;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        for (const auto& [notifier, registration] : s.registrations) {
            auto port = registration.port.lock();
            if (port && port->source->added) listening.push_back(registration.callback);
        }
    }
    for (const auto& callback : listening)
        KQQueue::main()->async([callback, message, argument] { (*callback)(message, argument); });
}

std::vector<AllowedChange> allowedChanges() {
    std::lock_guard lock(state().mutex);
    return state().allowed;
}

size_t registrationCount() {
    std::lock_guard lock(state().mutex);
    return state().registrations.size();
}

void reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.open.clear();
    s.registrations.clear();
    s.allowed.clear();
}

}  // namespace PWSystemPowerTesting
