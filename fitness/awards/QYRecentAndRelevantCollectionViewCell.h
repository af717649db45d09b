#pragma once

// The main view's first row: hosts the recent strip's collection view and
// lets it fill the cell.

#include <memory>

#include "platform/ui/UXCollectionView.h"

class QYRecentAndRelevantCollectionViewCell : public UXCollectionViewCell {
    KQ_CLASS(QYRecentAndRelevantCollectionViewCell, UXCollectionViewCell)

public:
    static std::shared_ptr<QYRecentAndRelevantCollectionViewCell> initWithFrame(GRRect frame);
    // What a collection view makes from the registered class.
    static std::shared_ptr<QYRecentAndRelevantCollectionViewCell> init() { return initWithFrame({}); }

    const std::shared_ptr<UXCollectionView>& collectionView() const { return collectionView_; }
    void setCollectionView(std::shared_ptr<UXCollectionView> view);
    void layoutSubviews() override;

protected:
    QYRecentAndRelevantCollectionViewCell() = default;

private:
    std::shared_ptr<UXCollectionView> collectionView_;
};

// The gap between badges: 0.034 of the main screen's width, rounded to its
// scale; read once per process.
double AchievementsInteritemSpacing();
