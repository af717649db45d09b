#pragma once

// Custom collection layouts: a layout object that a collection view asks for
// the attributes (frame, alpha, z order) of its cells and supplementary
// views, its content size and the scroll targets; and the transition layout
// that blends two layouts by a progress. A collection view without a layout
// places its cells one row or column the size of the view (UXCollectionView.h).
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXCollectionView.h"

// Rectangles that share some area (touching edges do not count), and points inside (left and top edges in).
inline bool GRRectIntersectsRect(const GRRect& a, const GRRect& b)
{
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}
inline bool GRRectContainsPoint(const GRRect& r, GRPoint p)
{
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

inline constexpr const char* UXCollectionElementKindSectionFooter = "UXCollectionElementKindSectionFooter";

enum class UXCollectionElementCategory : int64_t { Cell = 0, SupplementaryView = 1 };

class UXCollectionViewLayoutAttributes : public KQObject {
    KQ_CLASS(UXCollectionViewLayoutAttributes, KQObject)

public:
    static std::shared_ptr<UXCollectionViewLayoutAttributes> layoutAttributesForCellWithIndexPath(UXIndexPath path);
    static std::shared_ptr<UXCollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKindWithIndexPath(
        const std::string& kind, UXIndexPath path);
    std::shared_ptr<UXCollectionViewLayoutAttributes> duplicate() const;

    UXIndexPath indexPath() const { return indexPath_; }
    UXCollectionElementCategory representedElementCategory() const { return category_; }
    // Empty for cells.
    const std::string& representedElementKind() const { return kind_; }
    GRRect frame;
    double alpha = 1;
    int64_t zIndex = 0;
    bool hidden = false;

    std::string description() const override;

protected:
    UXCollectionViewLayoutAttributes() = default;

private:
    UXIndexPath indexPath_;
    UXCollectionElementCategory category_ = UXCollectionElementCategory::Cell;
    std::string kind_;
};

using UXLayoutAttributesRef = std::shared_ptr<UXCollectionViewLayoutAttributes>;

class UXCollectionViewLayout : public KQObject {
    KQ_CLASS(UXCollectionViewLayout, KQObject)

public:
    // The view it is installed in (none when it is not).
    virtual std::shared_ptr<UXCollectionView> collectionView() const { return collectionView_.lock(); }
    void _setCollectionView(const std::shared_ptr<UXCollectionView>& view) { collectionView_ = view; }

    // Before every answer after an invalidation; the view calls it through _prepareIfNeeded.
    virtual void prepareLayout() {}
    virtual GRSize collectionViewContentSize() const { return {}; }
    virtual std::vector<UXLayoutAttributesRef> layoutAttributesForElementsInRect(GRRect rect);
    virtual UXLayoutAttributesRef layoutAttributesForItemAtIndexPath(UXIndexPath path);
    virtual UXLayoutAttributesRef layoutAttributesForSupplementaryViewOfKindAtIndexPath(const std::string& kind,
                                                                                       UXIndexPath path);
    virtual void invalidateLayout();
    bool _needsPrepare() const { return needsPrepare_; }
    // Prepared again at the next answer, without asking the view for a layout pass.
    void _markForPrepare() { needsPrepare_ = true; }
    void _prepareIfNeeded();
    // Where a scroll ends; the proposal unchanged unless a layout says otherwise.
    virtual GRPoint targetContentOffsetForProposedContentOffset(GRPoint proposed) { return proposed; }
    virtual GRPoint targetContentOffsetForProposedContentOffsetWithScrollingVelocity(GRPoint proposed, GRPoint velocity);
    // Where a deleted item goes; its current attributes unless a layout says otherwise.
    virtual UXLayoutAttributesRef finalLayoutAttributesForDisappearingItemAtIndexPath(UXIndexPath path);

protected:
    UXCollectionViewLayout() = default;

private:
    std::weak_ptr<UXCollectionView> collectionView_;
    bool needsPrepare_ = true;
};

// Between two layouts: frames and alphas blend by `transitionProgress` (0 the current layout, 1 the next);
// an element only one of them has keeps its own attributes.
class UXCollectionViewTransitionLayout : public UXCollectionViewLayout {
    KQ_CLASS(UXCollectionViewTransitionLayout, UXCollectionViewLayout)

public:
    static std::shared_ptr<UXCollectionViewTransitionLayout> initWithCurrentLayoutNextLayout(
        std::shared_ptr<UXCollectionViewLayout> current, std::shared_ptr<UXCollectionViewLayout> next);
    const std::shared_ptr<UXCollectionViewLayout>& currentLayout() const { return current_; }
    const std::shared_ptr<UXCollectionViewLayout>& nextLayout() const { return next_; }
    double transitionProgress() const { return progress_; }
    void setTransitionProgress(double progress);

    void prepareLayout() override;
    GRSize collectionViewContentSize() const override;
    std::vector<UXLayoutAttributesRef> layoutAttributesForElementsInRect(GRRect rect) override;
    UXLayoutAttributesRef layoutAttributesForItemAtIndexPath(UXIndexPath path) override;

protected:
    UXCollectionViewTransitionLayout() = default;
    void _initWithLayouts(std::shared_ptr<UXCollectionViewLayout> current, std::shared_ptr<UXCollectionViewLayout> next);

private:
    UXLayoutAttributesRef blend(const UXLayoutAttributesRef& from, const UXLayoutAttributesRef& to) const;

    std::shared_ptr<UXCollectionViewLayout> current_, next_;
    double progress_ = 0;
};
