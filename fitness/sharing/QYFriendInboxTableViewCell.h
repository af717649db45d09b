#pragma once

// A friend with rings in the inbox.

#include <memory>

#include "platform/kits/sharing/KSFriend.h"
#include "platform/kits/sharing/XJActivityRingView.h"
#include "platform/ui/UXTableView.h"

class QYFriendInboxTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYFriendInboxTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QYFriendInboxTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);
    static double preferredHeight() { return 50; }
    // Empty rings for a friend whose data I may see but who has no snapshot; none when I may not.
    void setFriendSnapshotAnimated(const KSFriendRef& record, const _XJFitnessFriendActivitySnapshotRef& snapshot, bool animated);
    void layoutSubviews() override;
    const std::shared_ptr<XJActivityRingView>& ringView() const { return ringView_; }

protected:
    QYFriendInboxTableViewCell() = default;

private:
    std::shared_ptr<XJActivityRingView> ringView_;
};

// What the three inbox cells share: grey 26 background, white body text, the selection tint.
void QYFriendInboxStyleCell(UXTableViewCell& cell);
