#pragma once

// Collection views: items in sections from a data source, cells made from a
// registered class and reused, batch updates checked against the data
// source's counts, scrolling recorded. Layout is one row (horizontal) or one
// column (vertical) of cells the size of the view, or a custom layout's
// (UXCollectionViewLayout.h), which also places supplementary views in the
// visible area; every item has a cell while it lies in the list. Batches end at once; their completion runs on
// the next main-queue turn, finished unless the test face says otherwise.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXIndexPath.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollDragging.h"
#include "platform/ui/UXScrollViewDelegate.h"
#include "platform/ui/UXView.h"

class UXCollectionView;
class UXCollectionViewLayout;
class UXPanGestureRecognizer;
class UXFrameAnimation;
class UXCollectionViewLayoutAttributes;
class UXCollectionViewTransitionLayout;

// A cell or a supplementary view (a footer) of a collection view.
class UXCollectionReusableView : public UXView {
    KQ_CLASS(UXCollectionReusableView, UXView)

public:
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Before a pooled view is handed out again.
    virtual void prepareForReuse() {}
    void _setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    // Frame, alpha and hidden state from a layout.
    virtual void applyLayoutAttributes(const std::shared_ptr<UXCollectionViewLayoutAttributes>& attributes);

protected:
    UXCollectionReusableView() = default;

private:
    std::string reuseIdentifier_;
};

class UXCollectionViewCell : public UXCollectionReusableView {
    KQ_CLASS(UXCollectionViewCell, UXCollectionReusableView)

public:
    // Fills the cell; made on first use.
    const std::shared_ptr<UXView>& contentView();
    // Frozen insets stay what they were when the cell entered its window (data only here).
    bool _insetsFrozen() const { return insetsFrozen_; }
    void _setSafeAreaInsetsFrozen(bool frozen) { insetsFrozen_ = frozen; }
    void layoutSubviews() override;
    // Set by the collection view while a finger rests on the cell's item; a cell shows it as it likes.
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

protected:
    UXCollectionViewCell() = default;

private:
    std::shared_ptr<UXView> contentView_;
    bool insetsFrozen_ = false;
    bool highlighted_ = false;
};

class UXCollectionViewDataSource {
public:
    virtual ~UXCollectionViewDataSource() = default;
    virtual int64_t numberOfSectionsInCollectionView(UXCollectionView& view)
    {
        (void)view;
        return 1;
    }
    virtual int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) = 0;
    virtual std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                                      UXIndexPath indexPath) = 0;
    // Supplementary views, asked for when a layout places one in the visible area.
    virtual std::shared_ptr<UXCollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UXCollectionView& view, const std::string& kind, UXIndexPath indexPath)
    {
        (void)view, (void)kind, (void)indexPath;
        return nullptr;
    }
    // One left the visible area (or the data was reloaded).
    virtual void collectionViewDidEndDisplayingSupplementaryViewForElementOfKindAtIndexPath(
        UXCollectionView& view, UXCollectionReusableView& supplementary, const std::string& kind, UXIndexPath indexPath)
    {
        (void)view, (void)supplementary, (void)kind, (void)indexPath;
    }
};

// What a collection view tells a delegate that adopts this of the fingers on its items: a finger that
// goes down on an item highlights its cell (unless refused) until it lifts or a drag takes it; lifted on
// the same item it is a tap, which selects the item (unless refused).
class UXCollectionViewDelegate {
public:
    virtual ~UXCollectionViewDelegate() = default;
    virtual bool collectionViewShouldHighlightItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath)
    {
        (void)view, (void)indexPath;
        return true;
    }
    virtual void collectionViewDidHighlightItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath)
    {
        (void)view, (void)indexPath;
    }
    virtual void collectionViewDidUnhighlightItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath)
    {
        (void)view, (void)indexPath;
    }
    virtual bool collectionViewShouldSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath)
    {
        (void)view, (void)indexPath;
        return true;
    }
    virtual void collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath)
    {
        (void)view, (void)indexPath;
    }
};

enum class UXCollectionViewScrollPosition : uint64_t {
    None = 0,
    Top = 1,
    CenteredVertically = 2,
    Bottom = 4,
    Left = 8,
    CenteredHorizontally = 16,
    Right = 32,
};

class UXCollectionView : public UXView, private UXScrollDragging::Host {
    KQ_CLASS(UXCollectionView, UXView)

public:
    static std::shared_ptr<UXCollectionView> initWithFrame(GRRect frame, bool horizontal = true);

    // Held weakly.
    std::shared_ptr<UXCollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UXCollectionViewDataSource>& source);
    // Any object the owner calls its delegate (held weakly); when it is a UXScrollViewDelegate it hears
    // the scrolling (UXScrollViewDelegate.h), when a UXCollectionViewDelegate the fingers on its items
    // (else the data source hears them, when it is one).
    std::shared_ptr<KQObject> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KQObject>& delegate) { delegate_ = delegate; }

    // `cellClass` must be a UXCollectionViewCell.
    void registerClassForCellWithReuseIdentifier(const KQClass* cellClass, const std::string& identifier);
    std::shared_ptr<UXCollectionViewCell> dequeueReusableCellWithReuseIdentifierForIndexPath(
        const std::string& identifier, UXIndexPath indexPath);
    void registerClassForSupplementaryViewOfKindWithReuseIdentifier(const KQClass* viewClass, const std::string& kind,
                                                                    const std::string& identifier);
    std::shared_ptr<UXCollectionReusableView> dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
        const std::string& kind, const std::string& identifier, UXIndexPath indexPath);

    // A custom layout places cells and supplementary views (UXCollectionViewLayout.h); without one every
    // cell is the size of the view, in one row or column.
    const std::shared_ptr<UXCollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<UXCollectionViewLayout> layout);
    // Layout to layout, driven by a progress: installs at once the transition layout from the current
    // layout to `layout` (made by the delegate, else the data source, when that is a collection view
    // controller; else a plain one) and returns it; none while another runs. Finishing installs `layout`,
    // cancelling the old one: with the final animation as one view animation whose completion (the next
    // main-queue turn) ends it, without it at once. The completion hears whether it finished.
    std::shared_ptr<UXCollectionViewTransitionLayout> startInteractiveTransitionToCollectionViewLayoutCompletion(
        std::shared_ptr<UXCollectionViewLayout> layout, std::function<void(bool finished)> completion);
    void finishInteractiveTransitionAnimated(bool animated) { endInteractiveTransition(true, animated); }
    void cancelInteractiveTransitionAnimated(bool animated) { endInteractiveTransition(false, animated); }
    bool _isInteractivelyTransitioning() const { return interactive_ != nullptr; }
    // The supplementary views on screen, by kind and index path.
    std::vector<std::shared_ptr<UXCollectionReusableView>> visibleSupplementaryViews() const;

    // The counts as last read from the data source.
    int64_t numberOfSections() const { return static_cast<int64_t>(counts_.size()); }
    int64_t numberOfItemsInSection(int64_t section) const;
    void reloadData();
    // The cell of an item in the list, made on first request.
    std::shared_ptr<UXCollectionViewCell> cellForItemAtIndexPath(UXIndexPath indexPath);
    std::vector<std::shared_ptr<UXCollectionViewCell>> visibleCells() const;
    // The item whose cell holds a point of this view's coordinates (its bounds, which scroll), or none.
    std::optional<UXIndexPath> indexPathForItemAtPoint(GRPoint point) const;
    std::optional<UXIndexPath> indexPathForCell(const UXCollectionViewCell& cell) const;
    // Room around the content; data only.
    UXEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UXEdgeInsets insets);
    // As a scroll view's (UXScrollView.h): a vertical collection under bars lies below them at offset 0,
    // and the scroll delegate hears each change of the adjusted inset.
    UXScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustmentBehavior_; }
    void setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior behavior);
    UXEdgeInsets adjustedContentInset() const;
    UXEdgeInsets _automaticContentInset() const;
    void _safeAreaMayHaveChanged() override;

    // Inside performBatchUpdates: collected and checked when the updates end.
    // Outside: each is its own batch.
    void insertItemsAtIndexPaths(const std::vector<UXIndexPath>& paths);
    void deleteItemsAtIndexPaths(const std::vector<UXIndexPath>& paths);
    void moveItemAtIndexPathToIndexPath(UXIndexPath from, UXIndexPath to);
    // After the updates every section's new count must equal the old count
    // plus inserts minus deletes (moves keep it); anything else is a
    // programming error ("Invalid update: …").
    void performBatchUpdatesCompletion(const std::function<void()>& updates,
                                       std::function<void(bool finished)> completion = {});

    // The bounds' origin, less the automatic content inset.
    GRPoint contentOffset() const { return contentOffset_; }
    // The layout's content size; without a layout the row or column of cells.
    GRSize contentSize();
    void setContentOffsetAnimated(GRPoint offset, bool animated);
    void scrollToItemAtIndexPathAtScrollPositionAnimated(UXIndexPath indexPath, UXCollectionViewScrollPosition position,
                                                         bool animated);

    // Scrolling by finger (UXScrollDragging.h) along the view's axis, with the content inset left
    // out; the layout's target offset with the pan's velocity and then the delegate may change the
    // landing point.
    static constexpr double kPagingFlickDistance = UXScrollDragging::kPagingFlickDistance;
    static constexpr double kDecelerationDuration = UXScrollDragging::kDecelerationDuration;
    const std::shared_ptr<UXPanGestureRecognizer>& panGestureRecognizer();
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool isDragging() const { return drag_.isDragging(); }
    bool isDecelerating() const { return drag_.isDecelerating(); }
    // Data only: every item has its cell here.
    bool isPrefetchingEnabled() const { return prefetchingEnabled_; }
    void setPrefetchingEnabled(bool enabled) { prefetchingEnabled_ = enabled; }
    // Data only: no indicator is drawn.
    bool showsHorizontalScrollIndicator() const { return showsIndicators_[0]; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsIndicators_[0] = shows; }
    bool showsVerticalScrollIndicator() const { return showsIndicators_[1]; }
    void setShowsVerticalScrollIndicator(bool shows) { showsIndicators_[1] = shows; }
    void setContentOffset(GRPoint offset) { setContentOffsetAnimated(offset, false); }

    // What the last batch did, for tests.
    struct Batch {
        std::vector<UXIndexPath> inserted, deleted;
        std::vector<std::pair<UXIndexPath, UXIndexPath>> moved;
        bool animated = true;
    };
    const std::vector<Batch>& _batches() const { return batches_; }
    int _reloadCount() const { return reloads_; }
    std::optional<UXIndexPath> _lastScrolledItem() const { return lastScrolled_; }
    // The next batch reports not finished (an interrupted animation).
    void _failNextBatch() { failNextBatch_ = true; }

    void layoutSubviews() override;

    // Fingers on items (UXCollectionViewDelegate); touches its delegate takes no part in, or that miss
    // every item, go on to the next responder as any view's.
    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    // What a person does, used by the test driver: a tap on the item, through the delegate as a finger's.
    // False when the item does not exist or the delegate takes no part or refuses.
    bool _selectItem(UXIndexPath indexPath);

protected:
    UXCollectionView() = default;

private:
    void readCounts();
    void endInteractiveTransition(bool finish, bool animated);
    bool scrollsHorizontally() const;
    void dropCells();
    void placeCell(UXCollectionViewCell& cell, UXIndexPath indexPath);
    void layOutSupplementaryViews();
    void dropSupplementaryView(const std::pair<std::string, UXIndexPath>& key);
    void endBatch(std::function<void(bool)> completion);
    UXScrollViewDelegate* scrollDelegate() const;
    std::shared_ptr<UXCollectionViewDelegate> itemDelegate() const;
    std::optional<UXIndexPath> itemUnderTouches(const UXTouchSet& touches) const;
    void unhighlightTouchedItem();
    // What the drag asks and tells (UXCollectionViewScrolling.cpp).
    UXView& _dragView() override { return *this; }
    GRPoint _dragContentOffset() override { return contentOffset_; }
    void _dragSetContentOffset(GRPoint offset) override { setContentOffset(offset); }
    GRSize _dragContentSize() override { return contentSize(); }
    UXEdgeInsets _dragContentInset() override { return {}; }
    bool _dragScrollsAlong(int axis) override;
    bool _dragBouncesAlong(int axis) override;
    bool _dragPages() override { return pagingEnabled_; }
    GRPoint _dragTargetOffset(GRPoint proposed, GRPoint velocity) override;
    void _dragWillBegin() override;
    void _dragWillEnd(GRPoint velocity, GRPoint& target) override;
    void _dragDidEnd(bool willDecelerate) override;
    void _dragWillBeginDecelerating() override;
    void _dragDidEndDecelerating() override;

    std::weak_ptr<UXCollectionViewDataSource> dataSource_;
    std::weak_ptr<KQObject> delegate_;
    // The item a finger went down on and highlighted, while it stays down.
    std::optional<UXIndexPath> touchedItem_;
    std::map<std::string, const KQClass*> classes_;
    std::map<std::string, std::vector<std::shared_ptr<UXCollectionViewCell>>> pool_;
    std::map<std::string, const KQClass*> supplementaryClasses_;
    std::map<std::string, std::vector<std::shared_ptr<UXCollectionReusableView>>> supplementaryPool_;
    std::map<std::pair<std::string, UXIndexPath>, std::shared_ptr<UXCollectionReusableView>> supplementary_;
    std::shared_ptr<UXCollectionViewLayout> layout_;
    struct InteractiveTransition;
    std::shared_ptr<InteractiveTransition> interactive_;
    std::map<UXIndexPath, std::shared_ptr<UXCollectionViewCell>> cells_;
    std::vector<int64_t> counts_;
    bool horizontal_ = true;
    int batchDepth_ = 0;
    Batch pending_;
    std::vector<Batch> batches_;
    int reloads_ = 0;
    bool failNextBatch_ = false;
    GRPoint contentOffset_;
    std::optional<UXIndexPath> lastScrolled_;
    std::shared_ptr<UXPanGestureRecognizer> pan_;
    UXScrollDragging drag_{*this};
    UXEdgeInsets contentInset_;
    UXEdgeInsets toldAdjustedInset_;
    UXScrollViewContentInsetAdjustmentBehavior adjustmentBehavior_ = UXScrollViewContentInsetAdjustmentBehavior::Automatic;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceHorizontal_ = false;
    bool alwaysBounceVertical_ = false;
    bool prefetchingEnabled_ = true;
    bool showsIndicators_[2] = {true, true};
};
