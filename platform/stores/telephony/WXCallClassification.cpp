/*
 * Keeps one process-wide flag for whether a classification extension is installed, and builds the
 * availability check and the host screen on it. The controller and each host screen have their own
 * activated flag, so activating one does not activate the other. A host is created with its
 * request, activated on the main queue, and finally hands that same request back to its delegate
 * with the answer.
 */
#include "platform/stores/telephony/WXCallClassification.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(WXCallClassificationController)
KQ_REGISTER_CLASS(WXClassificationHostViewController)

namespace {
std::atomic<bool>& installed() {
    static std::atomic<bool> flag{false};
    static const bool registered = [] {
        // Registered once, on first use, so an extension installed by one test does not carry over
        // into the next.
        kq::detail::addTestResetHook([] { flag = false; });
        return true;
    }();
    (void)registered;
    return flag;
}
}  // namespace

std::shared_ptr<WXCallClassificationController> WXCallClassificationController::sharedController() {
    return KQShared<WXCallClassificationController>::get(
        [] { return std::shared_ptr<WXCallClassificationController>(new WXCallClassificationController()); });
}

void WXCallClassificationController::activateWithCompletion(std::function<void()> completion) {
    activated_ = true;
    // Runs whether or not an extension is installed, so the completion should ask
    // isClassificationAvailable().
    if (completion) KQQueue::main()->async(std::move(completion));
}

// The flag is read afresh, so removing the extension makes this false even after activation.
bool WXCallClassificationController::isClassificationAvailable() const { return activated_ && installed(); }

std::shared_ptr<WXClassificationHostViewController> WXClassificationHostViewController::unactivatedWithRequestSenderIsoCountryCode(
    WXCallClassificationRequest request, std::string sender, std::string isoCountryCode) {
    auto host = std::shared_ptr<WXClassificationHostViewController>(new WXClassificationHostViewController());
    host->_initWithLayoutNameBundle(std::nullopt, nullptr);
    host->request_ = std::move(request);
    host->sender_ = std::move(sender);
    host->isoCountryCode_ = std::move(isoCountryCode);
    return host;
}

void WXClassificationHostViewController::activateExtensionWithCompletion(std::function<void()> completion) {
    std::weak_ptr<WXClassificationHostViewController> weak = kq::as<WXClassificationHostViewController>(shared_from_this());
    KQQueue::main()->async([weak, completion = std::move(completion)] {
        auto self = weak.lock();
        // If the screen has been released or no extension is installed, the completion is never
        // called. Callers must not wait on it.
        if (!self || !installed()) return;
        self->activated_ = true;
        if (completion) completion();
    });
}

void WXClassificationHostViewController::_completeWithResponse(const WXClassificationResponse& response) {
    // The delegate is held weakly; if it is gone, the answer is dropped.
    if (auto d = delegate()) d->controllerDidCompleteClassificationRequestWithResponse(*this, request_, response);
}

void WXCallClassificationTesting::setExtensionInstalled(bool on) { installed() = on; }
