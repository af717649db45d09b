/*
 * Declares a cell that stores a friend and a type and reports button taps to a delegate, which
 * decides what accept and ignore lead to. The cell never acts on the type itself, so whoever fills
 * it sets friend, type, tints and delegate together on each reuse.
 */
#pragma once

// A received invitation or competition request in the inbox, with its
// ignore and accept buttons.

#include <cstdint>
#include <memory>

#include "platform/kits/sharing/KSFriend.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXTableView.h"

// Tells the delegate which request a tap answers: the inbox controller sends a competition request
// and an invitation down different paths.
enum QYFriendInboxIncomingCellType : int64_t {
    QYFriendInboxIncomingCellTypeInvitation = 0,
    QYFriendInboxIncomingCellTypeCompetitionRequest = 1,
};

class QYFriendInboxIncomingTableViewCell;

class QYFriendInboxIncomingTableViewCellDelegate {
public:
    virtual ~QYFriendInboxIncomingTableViewCellDelegate() = default;
    virtual void incomingTableViewCellDidTapAccept(QYFriendInboxIncomingTableViewCell& cell) = 0;
    virtual void incomingTableViewCellDidTapIgnore(QYFriendInboxIncomingTableViewCell& cell) = 0;
};

class QYFriendInboxIncomingTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYFriendInboxIncomingTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QYFriendInboxIncomingTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                             std::string reuseIdentifier);
    static double preferredHeight() { return 50; }
    const KSFriendRef& friendRecord() const { return friend_; }
    void setFriend(KSFriendRef record);
    QYFriendInboxIncomingCellType type() const { return type_; }
    // Stores the value and nothing else; the button colours don't follow it and have their own
    // setters.
    void setType(QYFriendInboxIncomingCellType type) { type_ = type; }
    std::shared_ptr<QYFriendInboxIncomingTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QYFriendInboxIncomingTableViewCellDelegate>& delegate) { delegate_ = delegate; }
    void setAcceptTintColor(const UXColorRef& color);
    void setIgnoreTintColor(const UXColorRef& color);
    void layoutSubviews() override;
    const std::shared_ptr<UXButton>& acceptButton() const { return acceptButton_; }
    const std::shared_ptr<UXButton>& ignoreButton() const { return ignoreButton_; }

protected:
    QYFriendInboxIncomingTableViewCell() = default;

private:
    std::shared_ptr<UXButton> ignoreButton_, acceptButton_;
    // Weak because the inbox controller sets itself here, and its table holds these cells.
    std::weak_ptr<QYFriendInboxIncomingTableViewCellDelegate> delegate_;
    // May be null, in which case the name is blank and the controller ignores taps.
    KSFriendRef friend_;
    QYFriendInboxIncomingCellType type_ = QYFriendInboxIncomingCellTypeInvitation;
};
