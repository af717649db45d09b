/*
 * Declares a cell that pairs a score view with the configuration it was built from, both created
 * in initWithFrame.
 */
#pragma once

// The running competition's score in the friend detail.

#include <memory>

#include "platform/kits/sharing/KSCompetitionViews.h"

class QYFriendDetailCompetitionScoreCell : public UXView {
    KQ_CLASS(QYFriendDetailCompetitionScoreCell, UXView)

public:
    static std::shared_ptr<QYFriendDetailCompetitionScoreCell> initWithFrame(GRRect frame);
    void setFriendCompetition(KSFriendRef record, KSCompetitionRef competition);
    double preferredHeightForFriend(const KSFriendRef& record) const;
    void layoutSubviews() override;
    const std::shared_ptr<KSCompetitionScoreView>& scoreView() const { return scoreView_; }

protected:
    QYFriendDetailCompetitionScoreCell() = default;

private:
    std::shared_ptr<KSCompetitionScoreView> scoreView_;
    // Kept after the view is built because preferredHeightForFriend dereferences it, so it must
    // not be null once initWithFrame returns.
    KSCompetitionScoreViewConfigurationRef configuration_;
};
