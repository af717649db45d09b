/*
 * Hosts one replaceable collection view inside a cell and computes the spacing between badges. The
 * setter only changes the view hierarchy and asks for layout; layoutSubviews then gives the hosted
 * view its frame.
 */
#include "fitness/awards/QYRecentAndRelevantCollectionViewCell.h"

#include <cmath>

#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYRecentAndRelevantCollectionViewCell)

std::shared_ptr<QYRecentAndRelevantCollectionViewCell> QYRecentAndRelevantCollectionViewCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYRecentAndRelevantCollectionViewCell>(new QYRecentAndRelevantCollectionViewCell());
    cell->_initWithFrame(frame);
    return cell;
}

void QYRecentAndRelevantCollectionViewCell::setCollectionView(std::shared_ptr<UXCollectionView> view) {
    // Setting the same view again is a no-op, which avoids detaching and re-adding it. Null is
    // accepted and leaves the cell empty.
    if (view == collectionView_) return;
    if (collectionView_) collectionView_->removeFromSuperview();
    collectionView_ = std::move(view);
    if (collectionView_) contentView()->addSubview(collectionView_);
    setNeedsLayout();
}

void QYRecentAndRelevantCollectionViewCell::layoutSubviews() {
    UXCollectionViewCell::layoutSubviews();
    // Pinned to the content view's four edges.
    if (collectionView_) collectionView_->setFrame(contentView()->bounds());
}

double AchievementsInteritemSpacing() {
    static const double spacing = [] {
        auto screen = UXScreen::mainScreen();
        double scale = screen->scale();
        // Rounding in pixels and dividing back gives a whole number of pixels: a width of 320 at
        // scale 2 makes 21.76 pixels, rounded to 22, so 11 points.
        return std::round(0.034 * screen->bounds().width() * scale) / scale;
    }();
    return spacing;
}
