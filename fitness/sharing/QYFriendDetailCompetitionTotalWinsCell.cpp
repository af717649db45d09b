/*
 * Shows total wins in one of two configurations, depending on whether the friend has an active
 * competition. A score view is built for one configuration, so a change of mode replaces the view
 * before the new data reaches it.
 */
#include "fitness/sharing/QYFriendDetailCompetitionTotalWinsCell.h"

KQ_REGISTER_CLASS(QYFriendDetailCompetitionTotalWinsCell)

std::shared_ptr<QYFriendDetailCompetitionTotalWinsCell> QYFriendDetailCompetitionTotalWinsCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYFriendDetailCompetitionTotalWinsCell>(new QYFriendDetailCompetitionTotalWinsCell());
    cell->_initWithFrame(frame);
    // Called directly because standalone_ already starts as false: setFriendCompetition would see
    // no change for an active competition and find scoreView_ null.
    cell->_updateConfigurationForStandalone(false);
    return cell;
}

void QYFriendDetailCompetitionTotalWinsCell::setFriendCompetition(KSFriendRef record, KSCompetitionRef competition) {
    const bool standalone = !record || !record->isCompetitionActive();
    // Must precede the handover below, or the data would go to the view about to be removed.
    if (standalone != standalone_) _updateConfigurationForStandalone(standalone);
    scoreView_->setFriendCompetition(std::move(record), std::move(competition));
}

void QYFriendDetailCompetitionTotalWinsCell::_updateConfigurationForStandalone(bool standalone) {
    standalone_ = standalone;
    // Null on the first call, from initWithFrame.
    if (scoreView_) scoreView_->removeFromSuperview();
    configuration_ = standalone ? KSCompetitionScoreViewConfiguration::companionTotalWinsStandaloneFriendDetailConfiguration()
                                : KSCompetitionScoreViewConfiguration::companionTotalWinsFriendDetailConfiguration();
    scoreView_ = KSCompetitionScoreView::initWithConfiguration(configuration_);
    addSubview(scoreView_);
    setNeedsLayout();
}

double QYFriendDetailCompetitionTotalWinsCell::preferredHeightForFriend(const KSFriendRef& record) const {
    return KSCompetitionScoreView::preferredHeightForConfigurationFriend(*configuration_, record);
}

void QYFriendDetailCompetitionTotalWinsCell::layoutSubviews() {
    UXView::layoutSubviews();
    scoreView_->setFrame(bounds());
}
