/*
 * Post-processes what the base flow layout computes, so the strip shows titles above badges. Both
 * public queries call the base class first and pass each result through _transformAttributes,
 * which copies it and rewrites the frame by element kind. The sizes it needs come from the
 * collection view's delegate, which has to be a QYAchievementsRecentAndRelevantDataSource, and the
 * item count comes from its data source.
 */
#include "fitness/awards/QYRecentAndRelevantAchievementsCollectionViewFlowLayout.h"

#include "fitness/awards/QYAchievementsDataSources.h"
#include "fitness/awards/QYAchievementsSectionHeaderView.h"
#include "platform/ui/UXCollectionViewLayout.h"

KQ_REGISTER_CLASS(QYRecentAndRelevantAchievementsCollectionViewFlowLayout)

std::shared_ptr<QYRecentAndRelevantAchievementsCollectionViewFlowLayout> QYRecentAndRelevantAchievementsCollectionViewFlowLayout::init() {
    return std::shared_ptr<QYRecentAndRelevantAchievementsCollectionViewFlowLayout>(new QYRecentAndRelevantAchievementsCollectionViewFlowLayout());
}

UXLayoutAttributesRef QYRecentAndRelevantAchievementsCollectionViewFlowLayout::_transformAttributes(const UXLayoutAttributesRef& attributes) {
    // Null in, null out, so a path for which the base class has no attributes stays without them.
    if (!attributes) return nullptr;
    // Working on a copy keeps the x shift below from adding up if the same object comes through
    // twice.
    auto copy = attributes->duplicate();
    auto view = collectionView();
    if (!view) return copy;
    auto strip = kq::as<QYAchievementsRecentAndRelevantDataSource>(view->delegate());
    auto source = view->dataSource();
    // Without a view, a delegate of the expected type or a data source there is nothing to measure
    // with, and the base frame is returned unmoved.
    if (!strip || !source) return copy;
    GRSize header = strip->collectionViewLayoutReferenceSizeForHeaderInSection(0);
    double itemWidth = strip->collectionViewLayoutSizeForItemAtIndexPath(*view, *this, {0, 0}).width;
    int64_t n = source->collectionViewNumberOfItemsInSection(*view, copy->indexPath().section);
    GRRect f = copy->frame;
    if (copy->representedElementCategory() == UXCollectionElementCategory::Cell) {
        // The base layout reserves the header's width before the cells; taking it back lets them
        // start where the title starts. With a 20 by 30 header, a cell at x 120 moves to x 100 and
        // y 30.
        copy->frame = {f.x() - header.width, header.height, f.width(), f.height()};
    } else if (copy->representedElementKind() == QYCollectionElementKindSectionHeader) {
        copy->frame = n == 0 ? GRRect{0, 0, 0, 0} : GRRect{f.x(), f.y(), itemWidth, header.height};
    } else if (copy->representedElementKind() == UXCollectionElementKindSectionFooter) {
        // An empty section gets a zero frame, so neither title nor hairline is drawn for it.
        // Otherwise the line follows the cells' shift and is inset 16 points at top and bottom: a
        // height of 100 leaves 68.
        copy->frame = n == 0 ? GRRect{0, 0, 0, 0} : GRRect{f.x() - header.width, 16, QYAchievementsOnePixel(), f.height() - 32};
    }
    return copy;
}

UXLayoutAttributesRef QYRecentAndRelevantAchievementsCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(UXIndexPath path) {
    return _transformAttributes(UXCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(path));
}

std::vector<UXLayoutAttributesRef> QYRecentAndRelevantAchievementsCollectionViewFlowLayout::layoutAttributesForElementsInRect(GRRect rect) {
    std::vector<UXLayoutAttributesRef> out;
    for (const auto& attributes : UXCollectionViewFlowLayout::layoutAttributesForElementsInRect(rect)) out.push_back(_transformAttributes(attributes));
    return out;
}
