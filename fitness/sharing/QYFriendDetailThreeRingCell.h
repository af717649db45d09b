#pragma once

// The friend's three rings of the day; smaller and empty while the friend
// hides activity data from me.

#include <memory>

#include "platform/kits/sharing/XJActivityRingView.h"

class QYFriendDetailThreeRingCell : public UXView {
    KQ_CLASS(QYFriendDetailThreeRingCell, UXView)

public:
    static std::shared_ptr<QYFriendDetailThreeRingCell> initWithFrame(GRRect frame);
    void setActivitySummaryAnimated(XJActivitySummaryRef summary, bool animated);
    // Whether the friend hides data from me; the view itself stays visible.
    void setHidden(bool hiding);
    bool isFriendHidingDataFromMe() const { return hiding_; }
    double preferredWidth() const { return hiding_ ? 82 : 162; }
    double preferredHeight() const { return hiding_ ? 69 : 149; }
    void layoutSubviews() override;
    const std::shared_ptr<XJActivityRingView>& ringView() const { return ringView_; }

protected:
    QYFriendDetailThreeRingCell() = default;

private:
    std::shared_ptr<XJActivityRingView> ringView_;
    XJActivitySummaryRef activitySummary_;
    bool hiding_ = false;
};
