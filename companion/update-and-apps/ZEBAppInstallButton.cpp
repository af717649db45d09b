/*
 * Draws a button from four labels stacked at its centre, of which the current mode's label alone
 * is opaque, with an outline fitted round it. A mode change goes through setModeAnimated, which
 * stores the mode, sets whether the button is enabled, and then fades the labels and moves the
 * outline. Layout places the labels first and applies the mode again, because the outline is
 * measured from the visible label's frame.
 */
#include "companion/update-and-apps/ZEBAppInstallButton.h"

#include <algorithm>
#include <cmath>

#include "companion/update-and-apps/ZEBApplicationLinkCell.h"
#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayer.h"

KQ_REGISTER_CLASS(ZEBAppInstallButton)

namespace {

UXColorRef darkGray() { return UXColor::colorWithWhiteAlpha(1.0 / 3, 1); }

std::shared_ptr<UXLabel> modeLabel(const std::string& key, const UXColorRef& tint) {
    auto label = UXLabel::initWithFrame(GRRect::zero());
    label->setText(KQBundle::mainBundle()->localizedStringForKey(key, {}, "KestrabelLocalizable-laurex"));
    label->setNumberOfLines(1);
    label->setFont(UXFont::systemFontOfSizeWeight(14, UXFontWeight::Bold));
    label->setTintColor(tint);
    label->setTextColor(tint);
    return label;
}

}  // namespace

std::shared_ptr<ZEBAppInstallButton> ZEBAppInstallButton::initWithFrame(GRRect frame) {
    auto button = std::shared_ptr<ZEBAppInstallButton>(new ZEBAppInstallButton());
    button->setFrame(frame);
    button->outline_ = UXView::initWithFrame(GRRect::zero());
    button->outline_->layer()->setBorderWidth(1);
    button->outline_->layer()->setCornerRadius(3);
    button->outline_->setBackgroundColor(UXColor::clearColor());
    // The outline is a subview lying over the button's area, so it takes no touches itself and
    // leaves them to the button.
    button->outline_->setUserInteractionEnabled(false);
    button->addSubview(button->outline_);
    button->installLabel_ = modeLabel("INSTALL", XKTSetupTintColor());
    button->installedLabel_ = modeLabel("INSTALLED", darkGray());
    button->unavailableLabel_ = modeLabel("UNAVAILABLE", darkGray());
    button->installingLabel_ = modeLabel("INSTALLING", darkGray());
    for (const auto& label : {button->installLabel_, button->installedLabel_, button->unavailableLabel_, button->installingLabel_})
        button->addSubview(label);
    // This needs the labels and the outline to exist and the button to be held by a shared_ptr.
    // The labels still have zero frames, so the outline starts as {-11, -3.5, 20, 7} until a
    // layout pass.
    button->setModeAnimated(ZEBAppInstallButtonMode::Install, false);
    return button;
}

std::shared_ptr<UXLabel> ZEBAppInstallButton::labelForMode(ZEBAppInstallButtonMode mode) const {
    switch (mode) {
        case ZEBAppInstallButtonMode::Install: return installLabel_;
        case ZEBAppInstallButtonMode::Installed: return installedLabel_;
        case ZEBAppInstallButtonMode::Unavailable: return unavailableLabel_;
        case ZEBAppInstallButtonMode::Installing: return installingLabel_;
    }
    // With no label for the mode, setModeAnimated fades all four out and the outline falls back to
    // a zero frame.
    return nullptr;
}

// The proposed size is ignored. Taking the largest label keeps the button's size the same in every
// mode: if the widest is 70 and the tallest 17, the result is 90 by 24. The added 20 and 7 match
// what the outline adds round its label.
GRSize ZEBAppInstallButton::sizeThatFits(GRSize) const {
    GRSize largest{0, 0};
    for (const auto& label : {installLabel_, installedLabel_, unavailableLabel_, installingLabel_}) {
        const GRSize fit = label->sizeThatFits({1e6, 1e6});
        largest.width = std::max(largest.width, fit.width);
        largest.height = std::max(largest.height, fit.height);
    }
    return {largest.width + 20, largest.height + 7};
}

void ZEBAppInstallButton::layoutSubviews() {
    UXButton::layoutSubviews();
    const GRRect b = bounds();
    for (const auto& label : {installLabel_, installedLabel_, unavailableLabel_, installingLabel_}) {
        const GRSize fit = label->sizeThatFits({1e6, 1e6});
        // Rounding down keeps the origin on whole points: a label 71 wide in bounds of 100 starts
        // at 14, not 14.5.
        label->setFrame({std::floor((b.size.width - fit.width) / 2), std::floor((b.size.height - fit.height) / 2), fit.width, fit.height});
    }
    // The labels may have moved, so the outline must be fitted again, without animation.
    setModeAnimated(mode_, false);
}

void ZEBAppInstallButton::setModeAnimated(ZEBAppInstallButtonMode mode, bool animated) {
    mode_ = mode;
    // Set before the animation block, which reads isEnabled() to choose the outline's colour.
    setEnabled(mode == ZEBAppInstallButtonMode::Install);
    lastDuration_ = animated ? 0.5 : 0;
    std::weak_ptr<ZEBAppInstallButton> weak = std::static_pointer_cast<ZEBAppInstallButton>(shared_from_this());
    UXView::animateWithDurationDelayOptions(
        lastDuration_, 0, UXViewAnimationOptions::BeginFromCurrentState,
        [weak, mode] {
            auto self = weak.lock();
            if (!self) return;
            auto shown = self->labelForMode(mode);
            for (const auto& label : {self->installLabel_, self->installedLabel_, self->unavailableLabel_, self->installingLabel_})
                label->setAlpha(label == shown ? 1 : 0);
            self->updateOutlineEnabledForMode(self->isEnabled(), mode);
        });
}

// The frame comes from the given mode's label, the border colour from isEnabled().
void ZEBAppInstallButton::updateOutlineEnabledForMode(bool, ZEBAppInstallButtonMode mode) {
    auto label = labelForMode(mode);
    const GRRect f = label ? label->frame() : GRRect::zero();
    _updateButtonOutline();
    // x - 11 rather than x - 10: kept as the outline has always sat.
    outline_->setFrame({f.origin.x - 11, f.origin.y - 3.5, f.size.width + 20, f.size.height + 7});
}

void ZEBAppInstallButton::_updateButtonOutline() {
    outline_->layer()->setBorderColor(ZEBHighContrastColor(isEnabled() ? XKTSetupTintColor() : darkGray()));
}
