/*
 * Shows an activity ring view at one of two sizes, chosen by whether the friend hides data. Both
 * setters update that state and the rings, then leave the resizing to the next layout.
 */
#include "fitness/sharing/QYFriendDetailThreeRingCell.h"

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "fitness/shell/UXView+Rorovuz.h"

KQ_REGISTER_CLASS(QYFriendDetailThreeRingCell)

std::shared_ptr<QYFriendDetailThreeRingCell> QYFriendDetailThreeRingCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYFriendDetailThreeRingCell>(new QYFriendDetailThreeRingCell());
    cell->_initWithFrame(frame);
    cell->ringView_ = XJActivityRingView::initWithFrame({});
    cell->ringView_->setBackgroundColor(UXColor::clearColor());
    cell->addSubview(cell->ringView_);
    return cell;
}

void QYFriendDetailThreeRingCell::setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated) {
    // Setting any summary, even a null one, ends the hiding state and brings back the large size.
    hiding_ = false;
    activitySummary_ = std::move(summary);
    ringView_->setActivitySummaryAnimated(activitySummary_, animated);
    setNeedsLayout();
}

void QYFriendDetailThreeRingCell::setHidden(bool hiding) {
    hiding_ = hiding;
    if (hiding) {
        // Dropped for good: setHidden(false) restores the size, but the rings stay empty until a
        // summary is set again.
        activitySummary_ = nullptr;
        ringView_->setActivitySummaryAnimated(nullptr, false);
    }
    setNeedsLayout();
}

void QYFriendDetailThreeRingCell::layoutSubviews() {
    UXView::layoutSubviews();
    // Must match the preferred sizes in the header: 17 + 128 + 17 = 162 wide and 21 + 128 = 149
    // high, or 82 and 69 with 48.
    const double side = hiding_ ? 48 : 128;
    ringView_->setFrame({17, 21, side, side});
    if (qy::sharing::isRightToLeft(*this)) qy_transformViewsForRightToLeftLanguages({ringView_});
}
