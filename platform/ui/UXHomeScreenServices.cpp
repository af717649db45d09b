/*
 * Keeps one process-wide, mutex-guarded record of button consumers, suppression assertions and
 * whether biometrics are available. Registering hands the caller an object whose invalidation or
 * destruction removes its own entry, so the caller must hold on to it for as long as the entry
 * should count. The testing calls read and change the same record. The mutex is not recursive, so
 * callers' code is run only after it has been released.
 */
#include "platform/ui/UXHomeScreenServices.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"

namespace {

class Token;
struct HomeState {
    std::mutex mutex;
    struct Registration {
        int64_t kind;
        int64_t priority;
        uint64_t order;
        std::weak_ptr<UXHardwareButtonEventConsumer> consumer;
        // Serves only as an identity to compare, and is not dereferenced. The token's destructor
        // erases the entry, so a later token at the same address cannot match a stale one.
        const Token* token;
    };
    std::vector<Registration> registrations;
    // Grows with each registration and breaks ties between equal priorities.
    uint64_t next = 0;
    bool biometrics = true;
    std::vector<std::pair<const UXInvalidatable*, std::string>> assertions;
};

// The state is allocated once and not deleted, so a token destroyed during program exit can still
// lock its mutex. The first use also adds the hook that resets it between tests.
HomeState& home() {
    static HomeState* s = [] {
        auto* made = new HomeState();
        kq::detail::addTestResetHook([] { UXHomeScreenTesting::reset(); });
        return made;
    }();
    return *s;
}

class Token final : public UXInvalidatable {
public:
    void invalidate() override {
        std::lock_guard guard(home().mutex);
        valid_ = false;
        // Invalidating twice, or after a reset has cleared the list, finds nothing to erase and
        // does no harm.
        std::erase_if(home().registrations, [&](const auto& r) { return r.token == this; });
    }
    bool isValid() const override { return valid_; }
    ~Token() override { invalidate(); }

private:
    bool valid_ = true;
};

class SuppressionAssertion final : public UXInvalidatable {
public:
    void invalidate() override {
        std::lock_guard guard(home().mutex);
        valid_ = false;
        std::erase_if(home().assertions, [&](const auto& a) { return a.first == this; });
    }
    bool isValid() const override { return valid_; }
    ~SuppressionAssertion() override { invalidate(); }

private:
    bool valid_ = true;
};

}  // namespace

std::shared_ptr<UXInvalidatable> UXHardwareButtonService::beginConsumingPressesForButtonKind(
    int64_t kind, const std::shared_ptr<UXHardwareButtonEventConsumer>& consumer, int64_t priority) {
    // The token is made before the guard, so if push_back throws, the guard is released first and
    // the token's destructor can take the mutex.
    auto token = std::make_shared<Token>();
    std::lock_guard guard(home().mutex);
    home().registrations.push_back({kind, priority, home().next++, consumer, token.get()});
    return token;
}

std::shared_ptr<UXBiometricsService> UXBiometricsService::create() {
    std::lock_guard guard(home().mutex);
    if (!home().biometrics) return nullptr;
    return std::make_shared<UXBiometricsService>();
}

void UXBiometricsService::acquireWalletPreArmSuppressionAssertionWithReason(
    const std::string& reason, std::function<void(std::shared_ptr<UXInvalidatable>)> completion) {
    auto assertion = std::make_shared<SuppressionAssertion>();
    {
        // The lock must end before the completion runs, because invalidating the assertion there
        // locks again. If nobody keeps the pointer, the assertion dies on return and its reason
        // leaves the list.
        std::lock_guard guard(home().mutex);
        home().assertions.emplace_back(assertion.get(), reason);
    }
    if (completion) completion(assertion);
}

void UXHomeScreenTesting::reset() {
    std::lock_guard guard(home().mutex);
    home().registrations.clear();
    home().biometrics = true;
}

bool UXHomeScreenTesting::doublePress(int64_t kind) {
    // Declared outside the locked block: the strong reference keeps the consumer alive during the
    // call, and releasing it, which may destroy the consumer and a token it owns, happens with the
    // mutex free.
    std::shared_ptr<UXHardwareButtonEventConsumer> consumer;
    {
        std::lock_guard guard(home().mutex);
        const HomeState::Registration* best = nullptr;
        for (const auto& r : home().registrations) {
            if (r.kind != kind || r.consumer.expired()) continue;
            // With priorities 5, 5 and 3 registered in that order, the second wins: it ties with
            // the first and has the higher order number.
            if (!best || r.priority > best->priority || (r.priority == best->priority && r.order > best->order)) best = &r;
        }
        if (best) consumer = best->consumer.lock();
    }
    if (!consumer) return false;
    consumer->consumeDoublePressUpForButtonKind(kind);
    return true;
}

int UXHomeScreenTesting::consumerCount(int64_t kind) {
    std::lock_guard guard(home().mutex);
    return int(std::count_if(home().registrations.begin(), home().registrations.end(),
                             [&](const auto& r) { return r.kind == kind; }));
}

void UXHomeScreenTesting::setBiometricsAvailable(bool available) {
    std::lock_guard guard(home().mutex);
    home().biometrics = available;
}

std::vector<std::string> UXHomeScreenTesting::liveSuppressionAssertions() {
    std::lock_guard guard(home().mutex);
    std::vector<std::string> out;
    for (const auto& a : home().assertions) out.push_back(a.second);
    return out;
}
