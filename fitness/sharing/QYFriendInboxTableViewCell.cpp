/*
 * Gives the inbox cells their common look and implements the one that shows activity rings beside
 * a name. Once the factory has added the ring view, setFriendSnapshotAnimated picks the summary to
 * draw and layoutSubviews places ring and name.
 */
#include "fitness/sharing/QYFriendInboxTableViewCell.h"

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QYFriendInboxTableViewCell)

void QYFriendInboxStyleCell(UXTableViewCell& cell) {
    cell.setBackgroundColor(qy::sharing::darkGrayColor());
    // Built anew on each call, since a view can sit in one superview only and so can't be shared
    // between cells.
    auto selected = UXView::initWithFrame({});
    selected->setBackgroundColor(qy::sharing::highlightWhiteColor());
    cell.setSelectedBackgroundView(std::move(selected));
    cell.textLabel()->setTextColor(UXColor::whiteColor());
    cell.textLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
}

std::shared_ptr<QYFriendInboxTableViewCell> QYFriendInboxTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                                     std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYFriendInboxTableViewCell>(new QYFriendInboxTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    QYFriendInboxStyleCell(*cell);
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    cell->ringView_ = XJActivityRingView::initWithFrame({});
    // Clear and non-opaque, so the cell's grey or its selection tint shows around the rings.
    cell->ringView_->setBackgroundColor(UXColor::clearColor());
    cell->ringView_->setOpaque(false);
    cell->contentView()->addSubview(cell->ringView_);
    return cell;
}

void QYFriendInboxTableViewCell::setFriendSnapshotAnimated(const KSFriendRef& record, const _XJFitnessFriendActivitySnapshotRef& snapshot,
                                                           bool animated) {
    textLabel()->setText(record ? record->fullName() : std::string());
    // Stays null when there is neither a snapshot nor visible data. A snapshot is used as it is,
    // without asking about visibility.
    XJActivitySummaryRef summary;
    if (snapshot) summary = snapshot->activitySummary();
    else if (record && record->isActivityDataCurrentlyVisibleToMe()) summary = _XJFitnessFriendActivitySnapshot::snapshotWithValues({})->activitySummary();
    ringView_->setActivitySummaryAnimated(summary, animated);
    setNeedsLayout();
}

void QYFriendInboxTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const double height = bounds().height();
    constexpr double kRingSide = 28, kSeparatorInset = 15;
    // In a 50 high row the ring sits at y 11, since (50 - 28) / 2 = 11, and spans x 19 to 47; with
    // a gap of 18 or 28 the name then starts at 65 or 75.
    ringView_->setFrame({kSeparatorInset + 4, qy::sharing::roundToScale((height - kRingSide) / 2), kRingSide, kRingSide});
    const double x = ringView_->frame().maxX() + valueForSmallWidthMediumWidthLargeWidth(*this, 18, 28, 28);
    textLabel()->sizeToFit();
    textLabel()->setFrame({x, 0, contentView()->bounds().width() - x, height});
    if (qy::sharing::isRightToLeft(*this)) qy_transformViewsForRightToLeftLanguages({textLabel(), ringView_});
}
