/*
 * Declares a cell whose score view is exchanged whenever the standalone mode changes, with the
 * flag, configuration and view replaced together.
 */
#pragma once

// The friend's and my total competition wins: beside a running
// competition, or standing alone when none runs.

#include <memory>

#include "platform/kits/sharing/KSCompetitionViews.h"

class QYFriendDetailCompetitionTotalWinsCell : public UXView {
    KQ_CLASS(QYFriendDetailCompetitionTotalWinsCell, UXView)

public:
    static std::shared_ptr<QYFriendDetailCompetitionTotalWinsCell> initWithFrame(GRRect frame);
    void setFriendCompetition(KSFriendRef record, KSCompetitionRef competition);
    // Measures with the configuration now in use, not the one this record would select, so call
    // setFriendCompetition first.
    double preferredHeightForFriend(const KSFriendRef& record) const;
    bool isStandalone() const { return standalone_; }
    void _updateConfigurationForStandalone(bool standalone);
    void layoutSubviews() override;
    // A copy of this pointer goes stale when the mode changes; ask again after
    // setFriendCompetition.
    const std::shared_ptr<KSCompetitionScoreView>& scoreView() const { return scoreView_; }

protected:
    QYFriendDetailCompetitionTotalWinsCell() = default;

private:
    std::shared_ptr<KSCompetitionScoreView> scoreView_;
    KSCompetitionScoreViewConfigurationRef configuration_;
    bool standalone_ = false;
};
