#include "platform/kits/onboarding/ONBPrivacyPresenter.h"

#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(ONBPrivacyPresenter)

namespace {

struct OBRecord {
    std::mutex lock;
    std::vector<ONBPrivacyTesting::Presentation> presentations;
};

std::shared_ptr<OBRecord> record() {
    return KQShared<OBRecord>::get([] { return std::make_shared<OBRecord>(); });
}

}  // namespace

std::shared_ptr<ONBPrivacyPresenter> ONBPrivacyPresenter::init() {
    return std::shared_ptr<ONBPrivacyPresenter>(new ONBPrivacyPresenter());
}

std::shared_ptr<ONBPrivacyPresenter> ONBPrivacyPresenter::presenterForPrivacySplashWithIdentifier(
    const std::string& identifier) const {
    auto presenter = init();
    presenter->identifier_ = identifier;
    return presenter;
}

void ONBPrivacyPresenter::present() {
    auto page = presenting_.lock();
    if (!page || identifier_.empty()) return;
    auto r = record();
    std::lock_guard guard(r->lock);
    r->presentations.push_back({identifier_, darkMode_, page->className()});
}

std::vector<ONBPrivacyTesting::Presentation> ONBPrivacyTesting::presentations() {
    auto r = record();
    std::lock_guard guard(r->lock);
    return r->presentations;
}
