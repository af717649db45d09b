#pragma once

// A running competition with a friend in the friend list: the score view
// across the row, the stage text at the top right and a gold chevron
// centred between that text and the row's bottom.

#include <memory>

#include "platform/kits/sharing/KSCompetitionViews.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QYFriendListCompetitionTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYFriendListCompetitionTableViewCell, UXTableViewCell)

public:
    static constexpr double kTrailingInset = 20;
    static std::shared_ptr<QYFriendListCompetitionTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                               std::string reuseIdentifier);
    void setFriend(const KSFriendRef& record);
    void layoutSubviews() override;
    static double preferredHeightForConfigurationFriend(const KSCompetitionScoreViewConfiguration& configuration, const KSFriendRef& record);

    const std::shared_ptr<KSCompetitionScoreView>& scoreView() const { return scoreView_; }
    const KSCompetitionScoreViewConfigurationRef& configuration() const { return configuration_; }
    const std::shared_ptr<UXLabel>& daysRemainingLabel() const { return daysRemainingLabel_; }
    const std::shared_ptr<UXImageView>& chevronView() const { return chevronView_; }

protected:
    QYFriendListCompetitionTableViewCell() = default;

private:
    std::shared_ptr<KSCompetitionScoreView> scoreView_;
    KSCompetitionScoreViewConfigurationRef configuration_;
    std::shared_ptr<UXLabel> daysRemainingLabel_;
    std::shared_ptr<UXImageView> chevronView_;
};
