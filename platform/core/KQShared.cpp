#include "platform/core/KQShared.h"

#include <vector>

#include "platform/core/KQAssert.h"

namespace {
struct Hooks {
    std::mutex mutex;
    std::vector<std::function<void()>> sharedResets;
    std::vector<std::function<void()>> testHooks;
};
Hooks& hooks() {
    static Hooks* h = new Hooks();
    return *h;
}
}  // namespace

namespace kq::detail {

void registerSharedInstanceReset(std::function<void()> reset) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().sharedResets.push_back(std::move(reset));
}

void resetSharedInstancesForTesting() {
    std::vector<std::function<void()>> resets;
    {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        resets = hooks().sharedResets;
    }
    // Newest first: later instances may hold on to earlier ones.
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}

void addTestResetHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(hooks().mutex);
    hooks().testHooks.push_back(std::move(hook));
}

void runTestResetHooks() {
    std::vector<std::function<void()>> list;
    {
        std::lock_guard<std::mutex> lock(hooks().mutex);
        list = hooks().testHooks;
    }
    for (auto& hook : list) hook();
}

void sharedInstanceRecursion(const char* typeName) {
    KQFatal(std::string("shared instance of ") + typeName + " asked for while it is being created");
}

}  // namespace kq::detail
