#include "platform/kits/onboarding/KQPrivacySplashPresenter.h"

#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(KQPrivacySplashPresenter)

namespace {

struct PresentationRecord {
    std::mutex lock;
    std::vector<KQPrivacySplashTesting::Presentation> presentations;
};

std::shared_ptr<PresentationRecord> record() {
    return KQShared<PresentationRecord>::get([] { return std::make_shared<PresentationRecord>(); });
}

}  // namespace

std::shared_ptr<KQPrivacySplashPresenter> KQPrivacySplashPresenter::init() {
    return std::shared_ptr<KQPrivacySplashPresenter>(new KQPrivacySplashPresenter());
}

std::shared_ptr<KQPrivacySplashPresenter> KQPrivacySplashPresenter::presenterForPrivacySplashWithIdentifier(
    const std::string& identifier) const {
    auto presenter = init();
    presenter->identifier_ = identifier;
    return presenter;
}

void KQPrivacySplashPresenter::present() {
    auto page = presenting_.lock();
    if (!page || identifier_.empty()) return;
    auto r = record();
    std::lock_guard guard(r->lock);
    r->presentations.push_back({identifier_, darkMode_, page->className()});
}

std::vector<KQPrivacySplashTesting::Presentation> KQPrivacySplashTesting::presentations() {
    auto r = record();
    std::lock_guard guard(r->lock);
    return r->presentations;
}
