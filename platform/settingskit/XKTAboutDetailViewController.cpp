#include "platform/ui/UXNavigationController.h"
#include "platform/settingskit/XKTAboutDetailViewController.h"

#include <utility>

#include <atomic>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(XKTAboutDetailViewController)

std::shared_ptr<XKTAboutDetailViewController> XKTAboutDetailViewController::init() {
    auto page = std::shared_ptr<XKTAboutDetailViewController>(new XKTAboutDetailViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

void XKTAboutDetailViewController::presentWithControllerAnimated(const std::shared_ptr<UXViewController>& controller,
                                                                 bool animated) {
    if (!controller) return;
    std::shared_ptr<UXViewController> presenter = std::static_pointer_cast<UXViewController>(controller->navigationController());
    if (!presenter) presenter = controller;
    presenter->presentViewControllerAnimatedCompletion(std::static_pointer_cast<UXViewController>(shared_from_this()),
                                                        animated, nullptr);
}

void XKTAboutDetailViewController::presentWithControllerOnDismiss(const std::shared_ptr<UXViewController>& controller,
                                                                  std::function<void()> onDismiss) {
    onDismiss_ = std::move(onDismiss);
    presentWithControllerAnimated(controller, true);
}

void XKTAboutDetailViewController::donePressed() {
    auto presenter = presentingViewController();
    if (presenter) presenter->dismissViewControllerAnimatedCompletion(true, nullptr);
    if (auto onDismiss = std::exchange(onDismiss_, nullptr)) onDismiss();
}

namespace {

struct FrameworkState {
    std::mutex lock;
    bool restrictions = false;
    bool mossleaf = false;
    std::map<std::string, std::string> variants;
};

FrameworkState& frameworkState() {
    static FrameworkState* s = [] {
        auto* made = new FrameworkState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard guard(made->lock);
            made->restrictions = false;
            made->mossleaf = false;
            made->variants.clear();
        });
        return made;
    }();
    return *s;
}

}  // namespace

bool XTRestrictionsPasscodeController::settingEnabled() {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    return s.restrictions;
}

void XTRestrictionsPasscodeController::_setSettingEnabledForTesting(bool enabled) {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    s.restrictions = enabled;
}

std::string LocalizableZQStringKeyForKey(const std::string& key) {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    auto found = s.variants.find(key);
    return found == s.variants.end() ? key : found->second;
}

void LocalizableZQStringKeySetVariantForTesting(const std::string& key, const std::string& variant) {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    s.variants[key] = variant;
}

bool XTIsMossleafCapable() {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    return s.mossleaf;
}

void XTSetMossleafCapableForTesting(bool capable) {
    auto& s = frameworkState();
    std::lock_guard guard(s.lock);
    s.mossleaf = capable;
}
