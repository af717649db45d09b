/*
 * Wraps one companion graph, laid out across the cell's width but at the graph's own preferred
 * height. A new competition is passed straight to the graph and marks the cell for layout.
 */
#include "fitness/sharing/QYFriendDetailCompetitionGraphCell.h"

KQ_REGISTER_CLASS(QYFriendDetailCompetitionGraphCell)

std::shared_ptr<QYFriendDetailCompetitionGraphCell> QYFriendDetailCompetitionGraphCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYFriendDetailCompetitionGraphCell>(new QYFriendDetailCompetitionGraphCell());
    cell->_initWithFrame(frame);
    cell->graphView_ = KSCompetitionGraphView::companionGraph();
    cell->addSubview(cell->graphView_);
    return cell;
}

void QYFriendDetailCompetitionGraphCell::setCompetition(KSCompetitionRef competition) {
    graphView_->setCompetition(std::move(competition));
    setNeedsLayout();
}

void QYFriendDetailCompetitionGraphCell::layoutSubviews() {
    UXView::layoutSubviews();
    graphView_->setFrame({0, 0, bounds().width(), graphView_->preferredHeight()});
    // Asked for explicitly, so the graph lays itself out within this pass even when its frame came
    // out unchanged.
    graphView_->setNeedsLayout();
    graphView_->layoutIfNeeded();
}
