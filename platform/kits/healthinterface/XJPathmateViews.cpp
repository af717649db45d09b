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

void XJRoundRectButton::_drawAppearanceInContext(UXGraphicsContext& context) {
    const GRSize size = bounds().size;
    if (fill_ && size.width > 0 && size.height > 0) {
        context.saveGState();
        context.setFillColor(isEnabled() ? fill_ : UXColor::systemGrayColor());
        context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, size.width, size.height}, 8));
        context.restoreGState();
    }
    UXButton::_drawAppearanceInContext(context);
}
