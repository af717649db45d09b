#include "platform/kits/onboarding/OBPrivacyPresenter.h"

#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(OBPrivacyPresenter)

namespace {

struct OBRecord {
    std::mutex lock;
    std::vector<OBPrivacyTesting::Presentation> presentations;
};

std::shared_ptr<OBRecord> record() {
    return KQShared<OBRecord>::get([] { return std::make_shared<OBRecord>(); });
}

}  // namespace

std::shared_ptr<OBPrivacyPresenter> OBPrivacyPresenter::init() {
    return std::shared_ptr<OBPrivacyPresenter>(new OBPrivacyPresenter());
}

std::shared_ptr<OBPrivacyPresenter> OBPrivacyPresenter::presenterForPrivacySplashWithIdentifier(
    const std::string& identifier) const {
    auto presenter = init();
    presenter->identifier_ = identifier;
    return presenter;
}

void OBPrivacyPresenter::present() {
    auto page = presenting_.lock();
    if (!page || identifier_.empty()) return;
    auto r = record();
    std::lock_guard guard(r->lock);
    r->presentations.push_back({identifier_, darkMode_, page->className()});
}

std::vector<OBPrivacyTesting::Presentation> OBPrivacyTesting::presentations() {
    auto r = record();
    std::lock_guard guard(r->lock);
    return r->presentations;
}
