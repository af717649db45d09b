/*
 * Declares a thin cell around a competition graph, built through initWithFrame and then fed by
 * setCompetition.
 */
#pragma once

// The running competition's daily points as a graph.

#include <memory>

#include "platform/kits/sharing/KSCompetitionViews.h"

class QYFriendDetailCompetitionGraphCell : public UXView {
    KQ_CLASS(QYFriendDetailCompetitionGraphCell, UXView)

public:
    static std::shared_ptr<QYFriendDetailCompetitionGraphCell> initWithFrame(GRRect frame);
    void setCompetition(KSCompetitionRef competition);
    // Dereferences the graph unchecked, which holds because initWithFrame sets it before handing
    // out the cell.
    double preferredHeight() const { return graphView_->preferredHeight(); }
    void layoutSubviews() override;
    const std::shared_ptr<KSCompetitionGraphView>& graphView() const { return graphView_; }

protected:
    QYFriendDetailCompetitionGraphCell() = default;

private:
    std::shared_ptr<KSCompetitionGraphView> graphView_;
};
