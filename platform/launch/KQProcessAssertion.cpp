#include "platform/launch/KQProcessAssertion.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQApplicationLauncher.h"

KQ_REGISTER_CLASS(KQProcessAssertion)

namespace {

// An assertion is listed while granted. The system's end of an application
// takes each one strongly under the lock, so one its holder drops meanwhile
// is either skipped (already ending) or kept alive until it is invalidated.
struct Held {
    const KQProcessAssertion* assertion;
    std::weak_ptr<KQObject> weak;
};

struct Assertions {
    std::mutex mutex;
    std::vector<Held> held;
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
        if (granted) a.held.push_back({this, weak_from_this()});
        valid_ = granted;
    }
    if (handler) (queue ? queue : KQQueue::main())->async([handler = std::move(handler), granted] { handler(granted); });
}

void KQProcessAssertion::invalidate() {
    std::function<void()> handler;
    {
        Assertions& a = assertions();
        std::lock_guard<std::mutex> lock(a.mutex);
        if (!valid_) return;
        valid_ = false;
        std::erase_if(a.held, [this](const Held& h) { return h.assertion == this; });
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
    for (const Held& h : a.held)
        out.push_back({h.assertion->bundleIdentifier(), h.assertion->flags(), h.assertion->reason(), h.assertion->name()});
    return out;
}

void invalidateAssertionsOfApplication(const std::string& bundleIdentifier) {
    std::vector<std::shared_ptr<KQProcessAssertion>> ending;
    {
        Assertions& a = assertions();
        std::lock_guard<std::mutex> lock(a.mutex);
        for (const Held& h : a.held)
            if (h.assertion->bundleIdentifier() == bundleIdentifier)
                if (auto alive = h.weak.lock()) ending.push_back(std::static_pointer_cast<KQProcessAssertion>(alive));
    }
    for (const auto& assertion : ending) assertion->invalidate();
}

void refuseNextAssertion() {
    Assertions& a = assertions();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.refuseNext = true;
}

}  // namespace KQProcessAssertionTesting
