/*
 * Stacks a title above a detail text and reports the height they need, which both activity tables
 * use to size their header. Measuring and layout share one path: sizeThatFits runs layoutSubviews
 * and reads the resulting frames.
 */
#include "companion/optins/ZEBHealthHeaderView.h"

#include <algorithm>

#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBHealthHeaderView)

namespace {

std::shared_ptr<UXLabel> headerLabel(double fontSize) {
    auto label = UXLabel::initWithFrame({});
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextColor(XKTTextColor());
    // Zero lifts the line limit, so long translations wrap and the header grows.
    label->setNumberOfLines(0);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setFont(XKTRegularFontWithSize(fontSize));
    return label;
}

}  // namespace

std::shared_ptr<ZEBHealthHeaderView> ZEBHealthHeaderView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBHealthHeaderView>(new ZEBHealthHeaderView());
    view->_initWithFrame(frame);
    view->titleLabel_ = headerLabel(27);
    view->detailLabel_ = headerLabel(18);
    view->addSubview(view->titleLabel_);
    view->addSubview(view->detailLabel_);
    return view;
}

void ZEBHealthHeaderView::layoutSubviews() {
    UXView::layoutSubviews();
    const double width = UXScreen::mainScreen()->bounds().size.width;
    const double titleWidth = width - 90;
    // The large height leaves the text free to wrap. On a screen 320 wide the title gets 320 - 90
    // = 230 points.
    titleLabel_->setFrame({45, 20, titleWidth, titleLabel_->sizeThatFits({titleWidth, 1e6}).height});
    const double inset = XKTScreenValueGetRelevantValue({25, 45, 45, 45, 45});
    const double gap = XKTScreenValueGetRelevantValue({5, 10, 10, 10, 10});
    const double detailWidth = width - 2 * inset;
    detailLabel_->setFrame({inset, titleLabel_->frame().maxY() + gap, detailWidth,
                            detailLabel_->sizeThatFits({detailWidth, 1e6}).height});
}

GRSize ZEBHealthHeaderView::sizeThatFits(GRSize size) const {
    // The cast is needed because measuring sets the labels' frames. With a detail ending at 124
    // and a last value of 10, the height is 124 + 12 + 10 = 146.
    const_cast<ZEBHealthHeaderView*>(this)->layoutSubviews();
    return {titleLabel_->sizeThatFits(size).width,
            detailLabel_->frame().maxY() + 12 + XKTScreenValueGetRelevantValue({10, 20, 20, 20, 20})};
}

// A missing title or image counts as 0, so a button with neither has no height.
double ZEBHealthButtonFittingHeight(const UXButton& button, double width) {
    auto& b = const_cast<UXButton&>(button);
    const double title = b.titleForState(UXControlState::Normal) ? b.titleLabel()->sizeThatFits({width, 1e6}).height : 0;
    const UXImageRef image = b.imageForState(UXControlState::Normal);
    return std::max(title, image ? image->size().height : 0.0);
}
