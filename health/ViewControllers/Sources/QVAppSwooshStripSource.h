/*
 * Backs a collection view with one object that is its data source, its delegate and its flow
 * layout delegate at once. It holds both the collection view and the layout, and the view calls
 * back into it for item counts, cells and sizes. The list, icon size and height it works with are
 * plain public fields. A tap leaves through the selection callback given at creation.
 */
#pragma once

// The collection side of the apps strip: its data source, item sizes and
// selection, with the artwork loading of each item.

#include "health/ViewControllers/Sources/QVAppCollectionViewCell.h"
#include "health/ViewControllers/Sources/QVAppSwooshStrip.h"
#include "platform/kits/healthinterface/XJHorizontalFlowLayout.h"

class QVAppSwooshStripSource : public KQObject,
                               public UXCollectionViewDataSource,
                               public UXCollectionViewDelegateFlowLayout,
                               public UXCollectionViewDelegate {
    KQ_CLASS(QVAppSwooshStripSource, KQObject)

public:
    static std::shared_ptr<QVAppSwooshStripSource> initWithDisplayModeIconSize(uint64_t displayMode, GRSize iconSize,
                                                                               QVAppSwooshStrip::Selection selection);
    const std::shared_ptr<UXCollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<XJHorizontalFlowLayout>& flowLayout() const { return flowLayout_; }
    // A plain field: writing it does not notify the collection view, so a reload must follow or
    // the view keeps its old item count.
    std::vector<KQDictionary> items;
    uint64_t displayMode = 0;
    GRSize iconSize;
    double height = 0;

    int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) override;
    GRSize collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView& view, UXCollectionViewFlowLayout& layout,
                                                      UXIndexPath path) override;
    // Asks for the item's store page.
    void collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) override;

protected:
    QVAppSwooshStripSource() = default;

private:
    // The apps cell's callback of this type captures the cell weakly, so a copy held here does not
    // keep that cell alive.
    QVAppSwooshStrip::Selection selection_;
    std::shared_ptr<UXCollectionView> collectionView_;
    std::shared_ptr<XJHorizontalFlowLayout> flowLayout_;
};
