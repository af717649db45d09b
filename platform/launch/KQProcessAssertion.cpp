#include "platform/launch/KQProcessAssertion.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQApplicationLauncher.h"

KQ_REGISTER_CLASS(KQProcessAssertion)

namespace {

struct Assertions {
    std::mutex mutex;
    std::vector<const KQProcessAssertion*> held;
    bool refuseNext = false;
};

Assertions& assertions() {
    static Assertions* a = [] {
        auto* made = new Assertions();
        kq::detail::addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->held.clear();
            made->refuseNext = false;
        });
        return made;
    }();
    return *a;
}

}  // namespace

std::shared_ptr<KQProcessAssertion> KQProcessAssertion::initWithBundleIdentifierFlagsReasonName(
    std::string bundleIdentifier, uint32_t flags, uint32_t reason, std::string name) {
    auto assertion = std::shared_ptr<KQProcessAssertion>(new KQProcessAssertion());
    assertion->bundleIdentifier_ = std::move(bundleIdentifier);
    assertion->flags_ = flags;
    assertion->reason_ = reason;
    assertion->name_ = std::move(name);
    return assertion;
}

KQProcessAssertion::~KQProcessAssertion() { invalidate(); }

void KQProcessAssertion::setAcquisitionHandler(AcquisitionHandler handler) {
    setAcquisitionHandlerOnQueue(std::move(handler), KQQueue::main());
}

void KQProcessAssertion::setInvalidationHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(assertions().mutex);
    invalidationHandler_ = std::move(handler);
}

void KQProcessAssertion::setAcquisitionHandlerOnQueue(AcquisitionHandler handler, KQQueueRef queue) {
    bool granted = KQApplicationLauncher::isApplicationInstalled(bundleIdentifier_);
    {
        Assertions& a = assertions();
        std::lock_guard<std::mutex> lock(a.mutex);
        if (a.refuseNext) granted = a.refuseNext = false;
        if (granted) a.held.push_back(this);
    }
    valid_ = granted;
    if (handler) (queue ? queue : KQQueue::main())->async([handler = std::move(handler), granted] { handler(granted); });
}

void KQProcessAssertion::invalidate() {
    std::function<void()> handler;
    {
        Assertions& a = assertions();
        std::lock_guard<std::mutex> lock(a.mutex);
        if (!valid_) return;
        valid_ = false;
        std::erase(a.held, this);
        handler = std::move(invalidationHandler_);
        invalidationHandler_ = nullptr;
    }
    if (handler) KQQueue::main()->async(std::move(handler));
}

namespace KQProcessAssertionTesting {

std::vector<KQProcessAssertionRecord> heldAssertions() {
    Assertions& a = assertions();
    std::lock_guard<std::mutex> lock(a.mutex);
    std::vector<KQProcessAssertionRecord> out;
    for (const auto* assertion : a.held)
        out.push_back({assertion->bundleIdentifier(), assertion->flags(), assertion->reason(), assertion->name()});
    return out;
}

void invalidateAssertionsOfApplication(const std::string& bundleIdentifier) {
    std::vector<KQProcessAssertion*> ending;
    {
        Assertions& a = assertions();
        std::lock_guard<std::mutex> lock(a.mutex);
        for (const auto* assertion : a.held)
            if (assertion->bundleIdentifier() == bundleIdentifier) ending.push_back(const_cast<KQProcessAssertion*>(assertion));
    }
    for (auto* assertion : ending) assertion->invalidate();
}

void refuseNextAssertion() {
    Assertions& a = assertions();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.refuseNext = true;
}

}  // namespace KQProcessAssertionTesting
