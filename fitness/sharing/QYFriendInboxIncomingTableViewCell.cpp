/*
 * Creates a cell whose two buttons forward taps to a weakly held delegate, passing the cell itself
 * so the receiver can read its friend and type. The factory builds the subviews once; setFriend
 * and the tint setters refill them when the cell is reused, and layoutSubviews places the buttons
 * and then the name from the right edge inward.
 */
#include "fitness/sharing/QYFriendInboxIncomingTableViewCell.h"

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "fitness/sharing/QYFriendInboxTableViewCell.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QYFriendInboxIncomingTableViewCell)

namespace {
// The pressed colour keeps the RGB but replaces the alpha: a colour at alpha 0.5 still gives 0.3.
// A null colour sets null for both states.
void tint(UXButton& button, const UXColorRef& color) {
    button.setTitleColorForState(color, UXControlState::Normal);
    button.setTitleColorForState(color ? UXColor::colorWithRedGreenBlueAlpha(color->red(), color->green(), color->blue(), 0.3) : nullptr,
                                 UXControlState::Highlighted);
}
}  // namespace

std::shared_ptr<QYFriendInboxIncomingTableViewCell> QYFriendInboxIncomingTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QYFriendInboxIncomingTableViewCell>(new QYFriendInboxIncomingTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    QYFriendInboxStyleCell(*cell);
    cell->textLabel()->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    // The cell owns the buttons and they own these actions, so a strong capture would form a cycle
    // and the cell would never be freed.
    std::weak_ptr<QYFriendInboxIncomingTableViewCell> weak = cell;
    auto make = [&](const char* key, bool accept) {
        auto button = UXButton::initWithFrame({});
        button->setTitleForState(qy::detail::localizedAppString(key), UXControlState::Normal);
        button->titleLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
        button->addActionForControlEvents(
            [weak, accept](UXControl&) {
                auto self = weak.lock();
                if (!self) return;
                // Looked up at tap time, so a delegate set after creation, or changed on reuse, is
                // the one told.
                auto delegate = self->delegate_.lock();
                if (!delegate) return;
                if (accept) delegate->incomingTableViewCellDidTapAccept(*self);
                else delegate->incomingTableViewCellDidTapIgnore(*self);
            },
            UXControlEvents::TouchUpInside);
        cell->contentView()->addSubview(button);
        return button;
    };
    cell->ignoreButton_ = make("SHARING_INVITE_IGNORE", false);
    cell->acceptButton_ = make("SHARING_INVITE_ACCEPT", true);
    return cell;
}

void QYFriendInboxIncomingTableViewCell::setFriend(KSFriendRef record) {
    friend_ = std::move(record);
    textLabel()->setText(friend_ ? friend_->fullName() : std::string());
    setNeedsLayout();
}

void QYFriendInboxIncomingTableViewCell::setAcceptTintColor(const UXColorRef& color) { tint(*acceptButton_, color); }
void QYFriendInboxIncomingTableViewCell::setIgnoreTintColor(const UXColorRef& color) { tint(*ignoreButton_, color); }

void QYFriendInboxIncomingTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width(), height = bounds().height();
    acceptButton_->sizeToFit();
    // Works leftwards, each frame needing the one before. At width 320, with accept 60 wide and
    // ignore 50 wide, accept starts at 240 and ignore at 170, and a name at x 15 gets 170 - 15 - 5
    // = 150.
    acceptButton_->setFrame({width - acceptButton_->frame().width() - 20, 0, acceptButton_->frame().width(), height});
    ignoreButton_->sizeToFit();
    ignoreButton_->setFrame({acceptButton_->frame().minX() - ignoreButton_->frame().width() - 20, 0, ignoreButton_->frame().width(), height});
    const GRRect label = textLabel()->frame();
    textLabel()->setFrame({label.x(), label.y(), ignoreButton_->frame().minX() - label.x() - 5, label.height()});
    // Comes last because it works on the finished left-to-right frames.
    if (qy::sharing::isRightToLeft(*this)) qy_transformViewsForRightToLeftLanguages({textLabel(), ignoreButton_, acceptButton_});
}
