#pragma once

// A flow layout for a collection view: items one after another along the
// scrolling direction, each its delegate's size (else `itemSize`), with the
// spacings and section insets; in a right-to-left interface a layout that
// flips puts the first item at the right edge. It answers the frames and the
// content size; the owner places its cells with them.

#include <memory>
#include <vector>

#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewLayout.h"
#include "platform/ui/UXLayoutConstraint.h"

class UXCollectionViewFlowLayout;

class UXCollectionViewDelegateFlowLayout {
public:
    virtual ~UXCollectionViewDelegateFlowLayout() = default;
    virtual GRSize collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView& view, UXCollectionViewFlowLayout& layout,
                                                              UXIndexPath path) = 0;
};

class UXCollectionViewFlowLayout : public UXCollectionViewLayout {
    KQ_CLASS(UXCollectionViewFlowLayout, UXCollectionViewLayout)

public:
    static std::shared_ptr<UXCollectionViewFlowLayout> init();

    bool horizontal = false;
    double minimumInteritemSpacing = 10;
    double minimumLineSpacing = 10;
    UXEdgeInsets sectionInset;
    GRSize itemSize{50, 50};
    // Data only: headers scroll with their section here, and the items of a
    // line are placed at its top edge whatever this says.
    bool sectionHeadersPinToVisibleBounds = false;
    // 0 top, 1 centre, 2 bottom: where items of unequal height sit in a line.
    int64_t rowVerticalAlignment = 1;
    virtual bool flipsHorizontallyInOppositeLayoutDirection() const { return false; }

    struct Item {
        UXIndexPath path;
        GRRect frame;
    };
    struct Result {
        std::vector<Item> items;
        GRSize contentSize;
    };
    // One line of items per section; the cross size is the view's.
    Result layoutItems(UXCollectionView& view, UXCollectionViewDelegateFlowLayout* delegate);

    // Installed in a collection view: the items as layoutItems places them (sizes from the view's data
    // source when it is a flow delegate, else itemSize).
    void prepareLayout() override;
    GRSize collectionViewContentSize() const override { return prepared_.contentSize; }
    UXLayoutAttributesRef layoutAttributesForItemAtIndexPath(UXIndexPath path) override;
    std::vector<UXLayoutAttributesRef> layoutAttributesForElementsInRect(GRRect rect) override;

protected:
    UXCollectionViewFlowLayout() = default;

private:
    Result prepared_;
};
