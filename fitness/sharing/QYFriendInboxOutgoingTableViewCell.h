/*
 * Declares a cell with a friend and a ready-made detail string, which it displays without working
 * out a duration itself.
 */
#pragma once

// A sent invitation or competition request in the inbox, with how long it
// has waited or has left.

#include <memory>
#include <string>

#include "platform/kits/sharing/KSFriend.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QYFriendInboxOutgoingTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYFriendInboxOutgoingTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QYFriendInboxOutgoingTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                             std::string reuseIdentifier);
    static double preferredHeight() { return 50; }
    const KSFriendRef& friendRecord() const { return friend_; }
    // Leaves the detail text as it was, so a reused cell needs setDetailText as well.
    void setFriend(KSFriendRef record);
    void setDetailText(const std::string& text);
    void layoutSubviews() override;
    const std::shared_ptr<UXLabel>& detailLabel() const { return detailLabel_; }

protected:
    QYFriendInboxOutgoingTableViewCell() = default;

private:
    std::shared_ptr<UXLabel> detailLabel_;
    // Null is allowed and gives an empty name.
    KSFriendRef friend_;
};
