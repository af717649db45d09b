#pragma once

// A flow layout for a collection view: per section a header, the section
// inset, the items and a footer, one after another along the scrolling
// direction. A vertical layout fills lines as wide as the view (less the
// insets), as many items as fit, at least one; a full line spreads its items
// over the width and a section's last line keeps that spacing, so grid
// columns align. A horizontal one keeps each section in one row. Sizes, insets and spacings are the
// delegate's per section when it answers, else the layout's own; in a
// right-to-left interface a horizontal layout that flips puts the first item
// at the right edge. It answers the frames of items, headers and footers and
// the content size; the owner places its views with them.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewLayout.h"
#include "platform/ui/UXLayoutConstraint.h"

class UXCollectionViewFlowLayout;

inline constexpr const char* UXCollectionElementKindSectionHeader = "UXCollectionElementKindSectionHeader";

// The collection view's delegate, else its data source, when it is one of these. Every answer but the
// item size defaults to the layout's own value.
class UXCollectionViewDelegateFlowLayout {
public:
    virtual ~UXCollectionViewDelegateFlowLayout() = default;
    virtual GRSize collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView& view, UXCollectionViewFlowLayout& layout,
                                                              UXIndexPath path) = 0;
    virtual UXEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UXCollectionView& view, UXCollectionViewFlowLayout& layout,
                                                                    int64_t section);
    virtual double collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UXCollectionView& view,
                                                                           UXCollectionViewFlowLayout& layout, int64_t section);
    virtual double collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UXCollectionView& view,
                                                                                UXCollectionViewFlowLayout& layout,
                                                                                int64_t section);
    virtual GRSize collectionViewLayoutReferenceSizeForHeaderInSection(UXCollectionView& view, UXCollectionViewFlowLayout& layout,
                                                                       int64_t section);
    virtual GRSize collectionViewLayoutReferenceSizeForFooterInSection(UXCollectionView& view, UXCollectionViewFlowLayout& layout,
                                                                       int64_t section);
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
    // Along the scrolling direction only (a vertical layout's header height, a horizontal one's width);
    // a zero there places no view.
    GRSize headerReferenceSize;
    GRSize footerReferenceSize;
    // Data only: headers scroll with their section here, and the items of a
    // line are placed at its top edge whatever this says.
    bool sectionHeadersPinToVisibleBounds = false;
    // 0 top, 1 centre, 2 bottom: where items of unequal height sit in a line.
    int64_t rowVerticalAlignment = 1;
    virtual bool flipsHorizontallyInOppositeLayoutDirection() const { return false; }

    struct Item {
        UXIndexPath path;
        GRRect frame;
        // Empty for an item, else the supplementary kind.
        std::string kind;
    };
    struct Result {
        std::vector<Item> items;
        GRSize contentSize;
    };
    // Items first in the result's order of sections; headers and footers among them by their kind.
    Result layoutItems(UXCollectionView& view, UXCollectionViewDelegateFlowLayout* delegate);

    // Installed in a collection view: the items as layoutItems places them, asking the view's delegate,
    // else its data source, when it is a flow delegate.
    void prepareLayout() override;
    GRSize collectionViewContentSize() const override { return prepared_.contentSize; }
    UXLayoutAttributesRef layoutAttributesForItemAtIndexPath(UXIndexPath path) override;
    UXLayoutAttributesRef layoutAttributesForSupplementaryViewOfKindAtIndexPath(const std::string& kind,
                                                                               UXIndexPath path) override;
    std::vector<UXLayoutAttributesRef> layoutAttributesForElementsInRect(GRRect rect) override;

protected:
    UXCollectionViewFlowLayout() = default;

private:
    static UXLayoutAttributesRef attributesFor(const Item& item);
    Result prepared_;
};
