/*
 * Declares the geometry of the city list as three layouts that a collection view queries for
 * frames, attributes and scroll targets. The card layout holds the content size, item frames and
 * attributes behind those queries; the reorderable layout derives from it and adds drag, delete
 * and pivot state, part of it set from outside. The transition layout stands apart, on the
 * platform's own transition class, with a pivot of its own. Both families implement the pan
 * protocol, so a cell's pan can be asked of either. Instances come from the static factories,
 * since the constructors are protected.
 */
#pragma once

// The city list's layouts: the card list (one full-width card per city, the
// first reaching under the status bar, the footer after the last card), its
// reorderable form (drag reorder, the slide-out of a deleted card, the
// pivot-centring scroll target) and the transition layout between any two
// layouts of the city collection.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXCollectionViewLayout.h"
#include "platform/ui/UXFeedbackGenerator.h"
#include "weather/citypage/YBWeatherCollectionViewCell.h"

// How far a cell's city view pans its text while the collection scrolls.
class YBCollectionViewLayoutProtocol {
public:
    virtual ~YBCollectionViewLayoutProtocol() = default;
    // The card layout and the transition layout both answer this, so a caller can keep asking
    // through the protocol while one layout gives way to another.
    virtual double cityViewPanOffsetForCellIndexPathContentOffset(const YBWeatherCollectionViewCell& cell,
                                                                  UXIndexPath indexPath, GRPoint contentOffset) = 0;
};

// Declared ahead because the delegate's method takes a YBCardLayout, while YBCardLayout in turn
// stores a delegate.
class YBCardLayout;

class YBCardLayoutDelegate {
public:
    virtual ~YBCardLayoutDelegate() = default;
    virtual std::shared_ptr<UXCollectionView> collectionViewForLayout(const YBCardLayout& layout) = 0;
};

class YBCardLayout : public UXCollectionViewLayout, public YBCollectionViewLayoutProtocol {
    KQ_CLASS(YBCardLayout, UXCollectionViewLayout)

public:
    static std::shared_ptr<YBCardLayout> init();

    // The text size is above the default (Large) one.
    static bool shouldScale();
    void prepareLayout() override;
    virtual GRRect frameForItem(int64_t item) const;
    double viewTextTopMargin() const;
    double textTopMarginForItemAtIndexPath(UXIndexPath indexPath) const;
    double cityViewPanOffsetForCellIndexPathContentOffset(const YBWeatherCollectionViewCell& cell, UXIndexPath indexPath,
                                                          GRPoint contentOffset) override;
    // Installed, else the delegate's.
    std::shared_ptr<UXCollectionView> collectionView() const override;
    // Answers from the stored size, so it is as fresh as the last write to contentSize_.
    GRSize collectionViewContentSize() const override { return contentSize_; }
    // Only laid-out cards have attributes.
    UXLayoutAttributesRef layoutAttributesForItemAtIndexPath(UXIndexPath indexPath) override;
    UXLayoutAttributesRef layoutAttributesForSupplementaryViewOfKindAtIndexPath(const std::string& kind,
                                                                               UXIndexPath indexPath) override;
    std::vector<UXLayoutAttributesRef> layoutAttributesForElementsInRect(GRRect rect) override;
    virtual int64_t targetIndexForProposedStartIndexInRect(int64_t index, GRRect rect);
    GRSize footerReferenceSize() const { return footerReferenceSize_; }
    void setFooterReferenceSize(GRSize size);
    bool shouldStackCityView() const { return shouldStackCityView_; }
    // Stores the flag and nothing more: the setter itself starts no layout pass.
    void setShouldStackCityView(bool stacked) { shouldStackCityView_ = stacked; }
    // Null when no delegate was set or the delegate has been destroyed, so check the result before
    // use.
    std::shared_ptr<YBCardLayoutDelegate> layoutDelegate() const { return layoutDelegate_.lock(); }
    void setLayoutDelegate(const std::shared_ptr<YBCardLayoutDelegate>& delegate) { layoutDelegate_ = delegate; }
    // Unsigned, while item indices here are int64_t: in a mixed comparison an index of -1 turns
    // into a huge number, so cast the count first.
    uint64_t numOfItems() const { return numOfItems_; }
    GRSize itemSize() const { return itemSize_; }
    std::string description() const override;

protected:
    YBCardLayout() = default;
    // Changes the height alone and leaves item frames and cached attributes as they are. A height
    // of 900 with a delta of 80 becomes 980; a negative delta shrinks it, with no lower bound.
    void _growContentHeight(double delta) { contentSize_.height += delta; }

private:
    uint64_t numOfItems_ = 0;
    GRSize contentSize_;
    GRSize itemSize_;
    std::vector<GRRect> itemFrames_;
    std::vector<UXLayoutAttributesRef> visibleAttributes_;
    std::map<UXIndexPath, UXLayoutAttributesRef> cachedAttributes_;
    bool shouldStackCityView_ = false;
    // Weak, so the layout doesn't keep its delegate alive and the two can't own each other through
    // this pointer.
    std::weak_ptr<YBCardLayoutDelegate> layoutDelegate_;
    GRSize footerReferenceSize_;
};

class YBReorderableCardLayout : public YBCardLayout {
    KQ_CLASS(YBReorderableCardLayout, YBCardLayout)

public:
    static std::shared_ptr<YBReorderableCardLayout> init();

    void beginReorderingWithInitialDragIndex(int64_t index);
    void endReordering();
    bool isReordering() const { return reordering_; }
    // Starts at 0, which is also the first card's index, so the value alone doesn't tell whether a
    // drag is under way; ask isReordering().
    int64_t initialDragIndex() const { return initialDragIndex_; }
    int64_t currentDragIndex() const { return currentDragIndex_; }
    // Takes the index as given, without a range check against numOfItems().
    void setCurrentDragIndex(int64_t index) { currentDragIndex_ = index; }
    // The first card containing the point, or the not-found index.
    int64_t indexForItemAtPoint(GRPoint point);
    GRPoint targetContentOffsetForProposedContentOffset(GRPoint proposed) override;
    int64_t targetIndexForProposedStartIndexInRect(int64_t index, GRRect rect) override;
    UXLayoutAttributesRef finalLayoutAttributesForDisappearingItemAtIndexPath(UXIndexPath indexPath) override;
    // Empty means no card is marked. The reference follows the member, so a later set shows
    // through it; copy the optional to remember the old path. The same goes for pivotIndexPath().
    const std::optional<UXIndexPath>& deleteIndexPath() const { return deleteIndexPath_; }
    void setDeleteIndexPath(std::optional<UXIndexPath> path) { deleteIndexPath_ = path; }
    const std::optional<UXIndexPath>& pivotIndexPath() const { return pivotIndexPath_; }
    void setPivotIndexPath(std::optional<UXIndexPath> path) { pivotIndexPath_ = path; }
    const std::shared_ptr<UXDragFeedbackGenerator>& dragFeedback() const { return feedback_; }

protected:
    YBReorderableCardLayout() = default;

private:
    bool reordering_ = false;
    std::shared_ptr<UXDragFeedbackGenerator> feedback_;
    std::optional<UXIndexPath> deleteIndexPath_, pivotIndexPath_;
    int64_t initialDragIndex_ = 0, currentDragIndex_ = 0;
};

class YBCollectionViewTransitionLayout : public UXCollectionViewTransitionLayout, public YBCollectionViewLayoutProtocol {
    KQ_CLASS(YBCollectionViewTransitionLayout, UXCollectionViewTransitionLayout)

public:
    static std::shared_ptr<YBCollectionViewTransitionLayout> initWithCurrentLayoutNextLayout(
        std::shared_ptr<UXCollectionViewLayout> current, std::shared_ptr<UXCollectionViewLayout> next);
    const std::optional<UXIndexPath>& pivotIndexPath() const { return pivotIndexPath_; }
    // Separate from the pivot of YBReorderableCardLayout: setting one leaves the other unchanged.
    void setPivotIndexPath(std::optional<UXIndexPath> path) { pivotIndexPath_ = path; }
    // The pivot and its neighbours are a point taller, so no seam shows between them.
    std::vector<UXLayoutAttributesRef> layoutAttributesForElementsInRect(GRRect rect) override;
    double cityViewPanOffsetForCellIndexPathContentOffset(const YBWeatherCollectionViewCell& cell, UXIndexPath indexPath,
                                                          GRPoint contentOffset) override;

protected:
    YBCollectionViewTransitionLayout() = default;

private:
    std::optional<UXIndexPath> pivotIndexPath_;
};
