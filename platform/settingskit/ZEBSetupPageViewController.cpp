/*
 * Builds a setup page whose title is placed by its baseline rather than its top. init() makes the
 * label and the content view, loadView() hangs them into the page's view, and each layout pass
 * sizes the content view from the safe area and then places the title inside it.
 */
#include "platform/settingskit/ZEBSetupPageViewController.h"

#include <algorithm>

#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(ZEBSetupPageViewController)

UXFontRef ZEBSetupFontWithSize(double pointSize) { return UXFont::systemFontOfSize(pointSize); }

std::shared_ptr<ZEBSetupPageViewController> ZEBSetupPageViewController::init() {
    auto page = std::shared_ptr<ZEBSetupPageViewController>(new ZEBSetupPageViewController());
    page->_initSetupPage();
    return page;
}

void ZEBSetupPageViewController::_initSetupPage() {
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setFont(UXFont::systemFontOfSizeWeight(kTitleFontSize, UXFontWeight::Bold));
    titleLabel_->setTextColor(UXColor::whiteColor());
    titleLabel_->setBackgroundColor(UXColor::clearColor());
    titleLabel_->setTextAlignment(UXTextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    contentView_ = UXView::initWithFrame({});
}

void ZEBSetupPageViewController::setTitleString(std::string title) {
    titleString_ = std::move(title);
    // Needs the label that _initSetupPage() makes, so a subclass with its own init has to call
    // that first.
    titleLabel_->setText(titleString_);
}

void ZEBSetupPageViewController::loadView() {
    UXViewController::loadView();
    view()->addSubview(contentView_);
    contentView_->addSubview(titleLabel_);
}

void ZEBSetupPageViewController::viewDidLayoutSubviews() {
    GRRect bounds = view()->bounds();
    const UXEdgeInsets bars = view()->safeAreaInsets();
    // Bars taller than the view would make this negative, hence the floor at 0.
    const double room = std::max(0.0, bounds.height() - bars.top - bars.bottom);
    // In an adjusted scroll view the scroller moves the content below the bars; otherwise the content starts
    // below them itself, so no title lies under the navigation bar.
    if (contentViewIsInAdjustedScrollView()) bounds = {0, 0, bounds.width(), room};
    else bounds = {0, bars.top, bounds.width(), room};
    contentView_->setFrame(bounds);
    const double width = std::max(0.0, bounds.size.width - 2 * kTitleMargin);
    const GRSize size = titleLabel_->sizeThatFits({width, 1e6});
    // The label gets its final size first, so the baseline read below is the one for that size.
    // With a baseline of 26 and no inset, the title's top lands at 58 - 26 = 32.
    titleLabel_->setFrame({{kTitleMargin, 0}, {width, size.height}});
    titleLabel_->setFrame(
        {{kTitleMargin, kTitleBaseline + verticalTitleInset() - titleLabel_->firstBaseline()}, {width, size.height}});
}
