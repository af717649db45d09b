#pragma once

// One person of the friend list for one day: rings at the left, the name
// after a dot in the sort mode's colour, one or two lines of values chosen
// by the sort mode, and a badge while the friend waits for my answer to a
// competition request. Row heights per mode come from one shared sizing row.

#include <cstdint>
#include <memory>

#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/sharing/KSFriend.h"
#include "platform/kits/sharing/XJActivityRingView.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QYFriendListTableViewCell : public UXTableViewCell {
    KQ_CLASS(QYFriendListTableViewCell, UXTableViewCell)

public:
    static constexpr double kBadgeSide = 21;
    static constexpr double kBadgeRightInset = 34;
    static std::shared_ptr<QYFriendListTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                    std::string reuseIdentifier);
    static std::shared_ptr<QYFriendListTableViewCell> initWithFrame(GRRect frame);

    void layoutSubviews() override;
    void setFriendSnapshotFormattingManagerAnimated(const KSFriendRef& record, const _XJFitnessFriendActivitySnapshotRef& snapshot,
                                                    const std::shared_ptr<KVUIFormattingManager>& formattingManager, bool animated);
    // The last text baseline of the row: line two's while it is in the row, else line one's.
    double _lastBaseline() const;

    int64_t displayMode() const { return displayMode_; }
    void setDisplayMode(int64_t mode) { displayMode_ = mode; }
    const std::shared_ptr<XJActivityRingView>& ringView() const { return ringView_; }
    void setRingView(std::shared_ptr<XJActivityRingView> view) { ringView_ = std::move(view); }
    const std::shared_ptr<UXLabel>& detailLineOneLabel() const { return detailLineOneLabel_; }
    void setDetailLineOneLabel(std::shared_ptr<UXLabel> label) { detailLineOneLabel_ = std::move(label); }
    const std::shared_ptr<UXLabel>& detailLineTwoLabel() const { return detailLineTwoLabel_; }
    void setDetailLineTwoLabel(std::shared_ptr<UXLabel> label) { detailLineTwoLabel_ = std::move(label); }
    const std::shared_ptr<UXImageView>& competitionBadgeView() const { return competitionBadgeView_; }
    void setCompetitionBadgeView(std::shared_ptr<UXImageView> view) { competitionBadgeView_ = std::move(view); }

    static double preferredHeight() { return 100; }
    static double measuredHeightWithDisplayModeFormattingManager(int64_t mode, const std::shared_ptr<KVUIFormattingManager>& formatting);
    // The one row every height is measured with.
    static std::shared_ptr<QYFriendListTableViewCell> _sizingCell();

protected:
    QYFriendListTableViewCell() = default;
    void _setupCell();

private:
    int64_t displayMode_ = 0;
    std::shared_ptr<XJActivityRingView> ringView_;
    std::shared_ptr<UXLabel> detailLineOneLabel_, detailLineTwoLabel_;
    std::shared_ptr<UXImageView> competitionBadgeView_;
};
