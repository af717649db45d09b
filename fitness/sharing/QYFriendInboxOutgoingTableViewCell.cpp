/*
 * Shows a friend's name with a grey detail text at the right-hand side. The factory styles the
 * cell and adds the detail label; setFriend and setDetailText each fill one label and request
 * layout, where the detail takes the width it needs and the name gets the rest.
 */
#include "fitness/sharing/QYFriendInboxOutgoingTableViewCell.h"

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "fitness/sharing/QYFriendInboxTableViewCell.h"
#include "fitness/shell/UXView+Rorovuz.h"

KQ_REGISTER_CLASS(QYFriendInboxOutgoingTableViewCell)

std::shared_ptr<QYFriendInboxOutgoingTableViewCell> QYFriendInboxOutgoingTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYFriendInboxOutgoingTableViewCell>(new QYFriendInboxOutgoingTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    QYFriendInboxStyleCell(*cell);
    cell->textLabel()->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    cell->detailLabel_ = UXLabel::initWithFrame({});
    cell->detailLabel_->setTextColor(UXColor::colorWithWhiteAlpha(0.667, 1));
    cell->detailLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    cell->contentView()->addSubview(cell->detailLabel_);
    return cell;
}

void QYFriendInboxOutgoingTableViewCell::setFriend(KSFriendRef record) {
    friend_ = std::move(record);
    textLabel()->setText(friend_ ? friend_->fullName() : std::string());
    setNeedsLayout();
}

void QYFriendInboxOutgoingTableViewCell::setDetailText(const std::string& text) {
    detailLabel_->setText(text);
    // A longer detail text narrows the name, so both labels need new frames.
    setNeedsLayout();
}

void QYFriendInboxOutgoingTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width(), height = bounds().height();
    detailLabel_->sizeToFit();
    // The detail ends 20 from the right edge and the name stops 5 before it: at width 320 a 40
    // wide detail starts at 260, and a name at x 15 gets 260 - 15 - 5 = 240.
    detailLabel_->setFrame({width - detailLabel_->frame().width() - 20, 0, detailLabel_->frame().width(), height});
    const GRRect label = textLabel()->frame();
    textLabel()->setFrame({label.x(), label.y(), detailLabel_->frame().minX() - label.x() - 5, label.height()});
    if (qy::sharing::isRightToLeft(*this)) qy_transformViewsForRightToLeftLanguages({textLabel(), detailLabel_});
}
