#include "platform/kits/healthinterface/XJPathmateViews.h"

#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(XJTitledContactPathmateHeaderView)
KQ_REGISTER_CLASS(XJRoundRectButton)

namespace {

struct Impressions {
    std::mutex mutex;
    std::vector<int64_t> sources;
};

Impressions& impressions() {
    static Impressions* made = [] {
        auto* i = new Impressions();
        kq::detail::addTestResetHook([i] {
            std::lock_guard lock(i->mutex);
            i->sources.clear();
        });
        return i;
    }();
    return *made;
}

}  // namespace

void XJSubmitOrganDonationFlowImpression(int64_t sourceOfImpression) {
    std::lock_guard lock(impressions().mutex);
    impressions().sources.push_back(sourceOfImpression);
}

std::vector<int64_t> XJOrganDonationFlowImpressions() {
    std::lock_guard lock(impressions().mutex);
    return impressions().sources;
}
