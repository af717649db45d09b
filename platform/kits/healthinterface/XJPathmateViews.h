#pragma once

// What the health interface gives first-run pages: the titled header of a
// contact-style page, the multi-line round-rect button and the first-run
// pages' side insets. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/LYContainerViews.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

inline UXDirectionalEdgeInsets XJPathmateDirectionalEdgeInsets() { return {0, 24, 0, 24}; }

class XJTitledContactPathmateHeaderView : public UXView {
    KQ_CLASS(XJTitledContactPathmateHeaderView, UXView)
public:
    static std::shared_ptr<XJTitledContactPathmateHeaderView> initWithTopInsetParentViewController(double topInset,
                                                                                                  const std::shared_ptr<UXViewController>& parent) {
        std::shared_ptr<XJTitledContactPathmateHeaderView> view(new XJTitledContactPathmateHeaderView());
        view->_initWithFrame({});
        view->topInset_ = topInset;
        view->parent_ = parent;
        view->_makeSubviews();
        return view;
    }
    double topInset() const { return topInset_; }
    void setTitleText(std::string text) {
        titleLabel_->setText(std::move(text));
        setNeedsLayout();
    }
    std::string titleText() const { return titleLabel_->text().value_or(""); }
    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    // The person's glyph, centred in the top inset above the title.
    const std::shared_ptr<UXImageView>& contactImageView() const { return contactImageView_; }
    // The top inset, the title on as many lines as it needs at that width, and a gap under it.
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    XJTitledContactPathmateHeaderView() = default;

private:
    static constexpr double kSideMargin = 24, kBottomGap = 24, kContactSide = 72;
    void _makeSubviews();
    double topInset_ = 0;
    std::weak_ptr<UXViewController> parent_;
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXImageView> contactImageView_;
};

// A rounded button filled with its colour, its title on as many lines as it needs.
class XJRoundRectButton : public UXButton {
    KQ_CLASS(XJRoundRectButton, UXButton)
public:
    static std::shared_ptr<XJRoundRectButton> multiLineRoundRectButtonWithTintColor(UXColorRef color) {
        std::shared_ptr<XJRoundRectButton> button(new XJRoundRectButton());
        button->_initWithFrame({});
        button->fill_ = std::move(color);
        const auto& title = button->titleLabel();
        title->setNumberOfLines(0);
        title->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
        title->setTextAlignment(UXTextAlignment::Center);
        return button;
    }
    const UXColorRef& fillColor() const { return fill_; }
    // Pictures: a rounded box of the fill colour under the title, which is white on it.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    XJRoundRectButton() = default;

private:
    UXColorRef fill_;
};

// The health app's tint of bars and controls.
inline UXColorRef XJHealthTintColor() {
    static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(1.0, 0.176, 0.333, 1);
    return color;
}

// The organ-donation flow's impression metric: one event per showing, with
// where it was shown from (0 the first-run flow). Recorded, not sent.
void XJSubmitOrganDonationFlowImpression(int64_t sourceOfImpression);
// Test face: the sources of every impression submitted, in order.
std::vector<int64_t> XJOrganDonationFlowImpressions();
