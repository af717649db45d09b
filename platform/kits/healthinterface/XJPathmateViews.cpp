/*
 * Lays out a header with a glyph above a centred title, paints a rounded filled button, and keeps
 * a process-wide list of impression sources. The header's measuring and its layout repeat the same
 * column width and title height, so a change to one must be made in the other or the title stops
 * fitting the measured size. The impression list is read and written only under its mutex.
 */
#include "platform/kits/healthinterface/XJPathmateViews.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGlyphs.h"

KQ_REGISTER_CLASS(XJTitledContactPathmateHeaderView)

void XJTitledContactPathmateHeaderView::_makeSubviews() {
    contactImageView_ = UXImageView::initWithImage(UXGlyphNamed("PersonInRing"));
    contactImageView_->setContentMode(UXViewContentMode::ScaleAspectFit);
    contactImageView_->setTintColor(UXColor::systemGrayColor());
    addSubview(contactImageView_);
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setFont(UXFont::systemFontOfSizeWeight(28, UXFontWeight::Bold));
    titleLabel_->setTextAlignment(UXTextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    addSubview(titleLabel_);
}

GRSize XJTitledContactPathmateHeaderView::sizeThatFits(GRSize size) const {
    const double column = std::max(0.0, size.width - 2 * kSideMargin);
    return {size.width, topInset_ + std::ceil(titleLabel_->sizeThatFits({column, 0}).height) + kBottomGap};
}

void XJTitledContactPathmateHeaderView::layoutSubviews() {
    UXView::layoutSubviews();
    const double width = bounds().width(), column = std::max(0.0, width - 2 * kSideMargin);
    // Leaves 12 clear above and below the glyph: an inset of 80 gives min(72, 56) = 56 at y 12,
    // and an inset of 24 or less gives 0, so nothing shows.
    const double side = std::min(kContactSide, std::max(0.0, topInset_ - 24));
    contactImageView_->setFrame({std::round((width - side) / 2), std::round((topInset_ - side) / 2), side, side});
    titleLabel_->setFrame({kSideMargin, topInset_, column, std::ceil(titleLabel_->sizeThatFits({column, 0}).height)});
}
KQ_REGISTER_CLASS(XJRoundRectButton)

namespace {

struct Impressions {
    std::mutex mutex;
    std::vector<int64_t> sources;
};

Impressions& impressions() {
    // Allocated once and not freed, so the pointer the reset hook captured stays valid; the hook
    // empties the list but keeps the object.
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
    // The box goes down before the base class draws, so the title ends up on top of it.
    if (fill_ && size.width > 0 && size.height > 0) {
        context.saveGState();
        context.setFillColor(isEnabled() ? fill_ : UXColor::systemGrayColor());
        context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, size.width, size.height}, 8));
        context.restoreGState();
    }
    UXButton::_drawAppearanceInContext(context);
}
