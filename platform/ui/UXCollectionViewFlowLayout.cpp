#include "platform/ui/UXCollectionViewFlowLayout.h"

#include <algorithm>

#include "platform/ui/UXLayoutDirection.h"

KQ_REGISTER_CLASS(UXCollectionViewFlowLayout)

std::shared_ptr<UXCollectionViewFlowLayout> UXCollectionViewFlowLayout::init()
{
    return std::shared_ptr<UXCollectionViewFlowLayout>(new UXCollectionViewFlowLayout());
}

UXCollectionViewFlowLayout::Result UXCollectionViewFlowLayout::layoutItems(UXCollectionView& view,
                                                                           UXCollectionViewDelegateFlowLayout* delegate)
{
    Result result;
    double along = 0, cross = 0;
    for (int64_t section = 0; section < view.numberOfSections(); ++section) {
        along += horizontal ? sectionInset.left : sectionInset.top;
        int64_t count = view.numberOfItemsInSection(section);
        for (int64_t item = 0; item < count; ++item) {
            UXIndexPath path{section, item};
            GRSize size = delegate ? delegate->collectionViewLayoutSizeForItemAtIndexPath(view, *this, path) : itemSize;
            GRRect frame = horizontal ? GRRect(along, sectionInset.top, size.width, size.height)
                                      : GRRect(sectionInset.left, along, size.width, size.height);
            result.items.push_back({path, frame});
            along += (horizontal ? size.width : size.height) + (item + 1 < count ? minimumInteritemSpacing : 0);
            cross = std::max(cross, horizontal ? size.height + sectionInset.top + sectionInset.bottom
                                               : size.width + sectionInset.left + sectionInset.right);
        }
        along += horizontal ? sectionInset.right : sectionInset.bottom;
        if (section + 1 < view.numberOfSections()) along += minimumLineSpacing;
    }
    result.contentSize = horizontal ? GRSize{along, cross} : GRSize{cross, along};
    if (horizontal && flipsHorizontallyInOppositeLayoutDirection() && UXIsRightToLeft()) {
        double width = std::max(result.contentSize.width, view.bounds().width());
        for (auto& item : result.items)
            item.frame = GRRect(width - item.frame.maxX(), item.frame.y(), item.frame.width(), item.frame.height());
    }
    return result;
}

void UXCollectionViewFlowLayout::prepareLayout()
{
    prepared_ = {};
    auto view = collectionView();
    if (!view) return;
    auto* delegate = dynamic_cast<UXCollectionViewDelegateFlowLayout*>(view->dataSource().get());
    prepared_ = layoutItems(*view, delegate);
}

UXLayoutAttributesRef UXCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(UXIndexPath path)
{
    for (const auto& item : prepared_.items) {
        if (item.path != path) continue;
        auto attributes = UXCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(path);
        attributes->frame = item.frame;
        return attributes;
    }
    return nullptr;
}

std::vector<UXLayoutAttributesRef> UXCollectionViewFlowLayout::layoutAttributesForElementsInRect(GRRect rect)
{
    std::vector<UXLayoutAttributesRef> out;
    for (const auto& item : prepared_.items) {
        if (!GRRectIntersectsRect(item.frame, rect)) continue;
        auto attributes = UXCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(item.path);
        attributes->frame = item.frame;
        out.push_back(attributes);
    }
    return out;
}
