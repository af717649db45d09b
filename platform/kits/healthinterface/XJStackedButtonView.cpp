/*
 * Builds a column of buttons over a blur, with an optional footer, and reports taps to a weakly
 * held delegate by button index. The factory creates all subviews once and then fixes the view's
 * height from preferredHeight(). layoutSubviews() places the subviews with the same constants, so
 * a change to the spacing in one of the two must be matched in the other.
 */
#include "platform/kits/healthinterface/XJStackedButtonView.h"

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(XJStackedButtonView)

std::shared_ptr<XJStackedButtonView>
XJStackedButtonView::stackedButtonViewWithTitlesButtonStylesFooterTextFooterTextAlignmentDelegate(
    const std::vector<std::string>& titles, const std::vector<int64_t>& styles, std::optional<std::string> footerText,
    UXTextAlignment footerTextAlignment, std::weak_ptr<XJStackedButtonViewDelegate> delegate) {
    auto made = std::shared_ptr<XJStackedButtonView>(new XJStackedButtonView());
    made->_initWithFrame({});
    made->delegate_ = std::move(delegate);
    made->blur_ = UXVisualEffectView::initWithEffect(UXBlurEffect::effectWithStyle(UXBlurEffectStyle::ExtraLight));
    // Added before the buttons and the footer so that it lies behind them.
    made->addSubview(made->blur_);
    // The view owns its buttons and they own their actions, so a strong capture would form a cycle
    // and keep the view alive.
    std::weak_ptr<XJStackedButtonView> weak = made;
    for (size_t i = 0; i < titles.size(); ++i) {
        // Three titles with the styles {1} give one filled and two plain buttons; styles beyond
        // the last title are ignored. A value other than filled gets the plain look but is kept
        // unchanged in styles_.
        const int64_t style = i < styles.size() ? styles[i] : XJStackedButtonStylePlain;
        auto button = UXButton::initWithFrame({});
        button->setTitleForState(titles[i], UXControlState::Normal);
        if (style == XJStackedButtonStyleFilled) {
            button->setBackgroundColor(UXColor::systemBlueColor());
            button->setTitleColorForState(UXColor::whiteColor(), UXControlState::Normal);
            button->setCornerRadius(XJUIViewDefaultCornerRadius);
        } else {
            button->setTitleColorForState(UXColor::systemBlueColor(), UXControlState::Normal);
        }
        const auto index = static_cast<int64_t>(i);
        button->addActionForControlEvents(
            [weak, index](UXControl&) {
                auto self = weak.lock();
                if (!self) return;
                // The delegate is looked up at the tap, so one set later through setDelegate() is
                // the one told, and one already destroyed is skipped.
                if (auto listener = self->delegate()) listener->stackedButtonViewDidTapButtonAtIndex(*self, index);
            },
            UXControlEvents::TouchUpInside);
        made->addSubview(button);
        made->buttons_.push_back(button);
        made->styles_.push_back(style);
    }
    if (footerText) {
        made->footer_ = UXLabel::initWithFrame({});
        made->footer_->setText(std::move(footerText));
        made->footer_->setTextAlignment(footerTextAlignment);
        made->footer_->setNumberOfLines(0);
        made->footer_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote));
        made->addSubview(made->footer_);
    }
    // Must follow the creation of the buttons and footer, because the constant is computed once
    // here and does not follow later changes.
    made->heightAnchor().constraintEqualToConstant(made->preferredHeight())->setActive(true);
    return made;
}

bool XJStackedButtonView::isBlurHidden() const { return blur_->isHidden(); }

void XJStackedButtonView::setBlurHidden(bool hidden) { blur_->setHidden(hidden); }

double XJStackedButtonView::preferredHeight() const {
    const auto count = static_cast<double>(buttons_.size());
    // Two buttons need 16 + 24 + 100 + 8 = 148 points. The count test keeps an empty stack at 40,
    // where the gap term would otherwise be -8.
    double height = kTopInset + kBottomInset + count * kButtonHeight + (count > 1 ? (count - 1) * kButtonSpacing : 0);
    if (footer_) height += footer_->font()->lineHeight() + kButtonSpacing;
    return height;
}

void XJStackedButtonView::layoutSubviews() {
    const GRRect bounds = this->bounds();
    blur_->setFrame(bounds);
    double y = kTopInset;
    for (const auto& button : buttons_) {
        button->setFrame({0, y, bounds.width(), kButtonHeight});
        y += kButtonHeight + kButtonSpacing;
    }
    // The loop leaves y one gap below the last button: with two buttons they start at 16 and 74,
    // and the footer at 132.
    if (footer_) footer_->setFrame({0, y, bounds.width(), footer_->font()->lineHeight()});
}
