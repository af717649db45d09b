/*
 * Builds a row from a title view, a label and a separator line, then keeps it current through
 * small setters. The factory creates these subviews once; changes to the title, separator or
 * accessory request a layout, and layoutSubviews works out the frames again from the current
 * bounds. Highlighting moves nothing: it swaps the title view's colour and fades this row's line
 * together with the neighbour's.
 */
#include "fitness/sharing/QYFriendDetailActionCell.h"

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"

KQ_REGISTER_CLASS(QYFriendDetailActionCell)

namespace {
constexpr double kHighlightDuration = 0.5;

// Both paths take the same closure, so the animated and immediate end states cannot drift apart.
void animateIf(bool animated, const std::function<void()>& changes) {
    if (animated) UXView::animateWithDuration(kHighlightDuration, changes);
    else changes();
}
}  // namespace

std::shared_ptr<QYFriendDetailActionCell> QYFriendDetailActionCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYFriendDetailActionCell>(new QYFriendDetailActionCell());
    cell->_initWithFrame(frame);
    cell->backgroundColor_ = qy::sharing::darkGrayColor();
    cell->highlightedColor_ = qy::sharing::highlightWhiteColor();
    cell->actionTitleLabel_ = UXLabel::initWithFrame({});
    cell->actionTitleLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    cell->actionTitleLabel_->setTextColor(KVUIMetricColors::energyColors()->nonGradientTextColor());
    cell->actionTitleLabel_->setTextAlignment(UXTextAlignment::Left);
    // Clear, so that the highlight colour set on the title view behind it shows through.
    cell->actionTitleLabel_->setBackgroundColor(UXColor::clearColor());
    cell->actionTitleView_ = UXView::initWithFrame({});
    cell->actionTitleView_->setBackgroundColor(cell->backgroundColor_);
    cell->actionTitleView_->addSubview(cell->actionTitleLabel_);
    cell->addSubview(cell->actionTitleView_);
    cell->bottomSeparator_ = UXView::initWithFrame({});
    cell->bottomSeparator_->setBackgroundColor(qy::sharing::separatorGrayColor());
    cell->addSubview(cell->bottomSeparator_);
    cell->setBackgroundColor(cell->backgroundColor_);
    return cell;
}

void QYFriendDetailActionCell::setTitle(const std::string& title) {
    actionTitleLabel_->setText(title);
    setNeedsLayout();
}

void QYFriendDetailActionCell::setShowSeparator(bool shows) {
    showSeparator_ = shows;
    setNeedsLayout();
    // Forces the pending layout now, so the new thickness is in the frames before this returns.
    layoutIfNeeded();
}

void QYFriendDetailActionCell::setAccessoryView(std::shared_ptr<UXView> view) {
    // The old view must leave the hierarchy before its pointer is overwritten. Passing null
    // therefore just removes the accessory.
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

void QYFriendDetailActionCell::setHighlightedAnimated(bool highlighted, bool animated) {
    UXColorRef color = highlighted ? highlightedColor_ : backgroundColor_;
    animateIf(animated, [this, color] { actionTitleView_->setBackgroundColor(color); });
    setSeparatorHiddenAnimated(highlighted, animated);
}

void QYFriendDetailActionCell::setSeparatorHiddenAnimated(bool hidden, bool animated) {
    // Hiding uses alpha and leaves showSeparator_ alone, so the title does not shift during a
    // highlight.
    const double alpha = hidden ? 0 : 1;
    // Locked before the closure is built, so the captured pointer keeps the neighbour's line alive
    // until the changes run; null means only this row's line fades.
    auto previous = previousCellSeparator_.lock();
    animateIf(animated, [this, previous, alpha] {
        bottomSeparator_->setAlpha(alpha);
        if (previous) previous->setAlpha(alpha);
    });
}

void QYFriendDetailActionCell::layoutSubviews() {
    UXView::layoutSubviews();
    const double width = bounds().width(), height = bounds().height();
    // The line takes its height from the title: at 320 by 42 the title view is 41 high with the
    // line at y 41, and without a separator it fills all 42.
    const double thickness = showSeparator_ ? 1 : 0;
    actionTitleView_->setFrame({0, 0, width, height - thickness});
    const double titleWidth = actionTitleLabel_->sizeThatFits({width, height - thickness}).width;
    // For a 100-point title in a 320-point row, x is 16 left to right and 320 - 16 - 100 = 204
    // right to left.
    const double titleX = qy::sharing::isRightToLeft(*this) ? width - kInset - titleWidth : kInset;
    actionTitleLabel_->setFrame({titleX, 0, titleWidth, height - thickness});
    bottomSeparator_->setFrame({kInset, height - thickness, width - kInset, thickness});
    if (accessoryView_)
        accessoryView_->setFrame({width - kAccessorySide - kInset, (height - kAccessorySide) / 2, kAccessorySide, kAccessorySide});
}
