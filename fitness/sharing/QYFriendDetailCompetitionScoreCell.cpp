/*
 * Fills the cell with one competition score view. The configuration picked at creation both builds
 * that view and answers height queries, so the measured and the shown form agree.
 */
#include "fitness/sharing/QYFriendDetailCompetitionScoreCell.h"

KQ_REGISTER_CLASS(QYFriendDetailCompetitionScoreCell)

std::shared_ptr<QYFriendDetailCompetitionScoreCell> QYFriendDetailCompetitionScoreCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYFriendDetailCompetitionScoreCell>(new QYFriendDetailCompetitionScoreCell());
    cell->_initWithFrame(frame);
    cell->configuration_ = KSCompetitionScoreViewConfiguration::companionTotalScoreFriendDetailConfiguration();
    cell->scoreView_ = KSCompetitionScoreView::initWithConfiguration(cell->configuration_);
    cell->addSubview(cell->scoreView_);
    return cell;
}

void QYFriendDetailCompetitionScoreCell::setFriendCompetition(KSFriendRef record, KSCompetitionRef competition) {
    scoreView_->setFriendCompetition(std::move(record), std::move(competition));
}

// Measures from the record passed in, not from the one last shown, so the height can be asked for
// before setFriendCompetition has been called.
double QYFriendDetailCompetitionScoreCell::preferredHeightForFriend(const KSFriendRef& record) const {
    return KSCompetitionScoreView::preferredHeightForConfigurationFriend(*configuration_, record);
}

void QYFriendDetailCompetitionScoreCell::layoutSubviews() {
    UXView::layoutSubviews();
    scoreView_->setFrame(bounds());
}
