/*
 * Supplies the default answers of a collection layout and the layout that blends two others by a
 * progress. The base class returns no attributes and hands scroll proposals back unchanged, so a
 * concrete layout overrides what it needs. An invalidation marks the layout dirty and asks its
 * view for a layout pass; _prepareIfNeeded then runs prepareLayout once, and the queries are meant
 * to follow it. The transition layout passes that cycle on to both of its layouts, asks each the
 * same question and mixes the two answers into fresh copies.
 */
#include "platform/ui/UXCollectionViewLayout.h"

#include <map>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(UXCollectionViewLayoutAttributes)
KQ_REGISTER_CLASS(UXCollectionViewLayout)
KQ_REGISTER_CLASS(UXCollectionViewTransitionLayout)

// MARK: - Attributes

UXLayoutAttributesRef UXCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(UXIndexPath path)
{
    // The constructor is protected, which rules out std::make_shared here; the static members call
    // new themselves.
    auto made = UXLayoutAttributesRef(new UXCollectionViewLayoutAttributes());
    made->indexPath_ = path;
    return made;
}

UXLayoutAttributesRef UXCollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKindWithIndexPath(
    const std::string& kind, UXIndexPath path)
{
    // Starts from a cell's attributes and then changes category and kind together, because
    // representedElementKind is expected to be empty for cells and the transition layout tells
    // cells apart by that.
    auto made = layoutAttributesForCellWithIndexPath(path);
    made->category_ = UXCollectionElementCategory::SupplementaryView;
    made->kind_ = kind;
    return made;
}

// Copies every field, index path and kind included, so the caller can change the copy without
// touching attributes that a layout may still hold.
UXLayoutAttributesRef UXCollectionViewLayoutAttributes::duplicate() const
{
    auto made = UXLayoutAttributesRef(new UXCollectionViewLayoutAttributes(*this));
    return made;
}

std::string UXCollectionViewLayoutAttributes::description() const
{
    // Prints the kind in place of "cell" for a supplementary view. Section and item are widened to
    // long long to match %lld.
    return KQFormat("<%@ %lld-%lld %@ frame=(%g %g; %g %g) alpha=%g>",
                    std::string(category_ == UXCollectionElementCategory::Cell ? "cell" : kind_),
                    static_cast<long long>(indexPath_.section), static_cast<long long>(indexPath_.item()),
                    std::string(hidden ? "hidden" : "shown"), frame.origin.x, frame.origin.y, frame.size.width,
                    frame.size.height, alpha);
}

// MARK: - Layout

std::vector<UXLayoutAttributesRef> UXCollectionViewLayout::layoutAttributesForElementsInRect(GRRect) { return {}; }
// Null stands for "no such element"; callers such as blend and
// finalLayoutAttributesForDisappearingItemAtIndexPath test for it.
UXLayoutAttributesRef UXCollectionViewLayout::layoutAttributesForItemAtIndexPath(UXIndexPath) { return nullptr; }
UXLayoutAttributesRef UXCollectionViewLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(const std::string&,
                                                                                                   UXIndexPath)
{
    return nullptr;
}

// A layout that is not installed, or whose view is gone, only keeps the mark and prepares when it
// is next asked to.
void UXCollectionViewLayout::invalidateLayout()
{
    needsPrepare_ = true;
    if (auto view = collectionView()) view->setNeedsLayout();
}

void UXCollectionViewLayout::_prepareIfNeeded()
{
    if (!needsPrepare_) return;
    // Cleared before the call, not after: an invalidation made inside prepareLayout then stays set
    // for the next round, and a nested _prepareIfNeeded returns at once instead of recursing.
    needsPrepare_ = false;
    prepareLayout();
}

GRPoint UXCollectionViewLayout::targetContentOffsetForProposedContentOffsetWithScrollingVelocity(GRPoint proposed,
                                                                                                GRPoint)
{
    // Drops the velocity and goes through the virtual method, so a layout that overrides only the
    // simpler form is also obeyed when a drag ends.
    return targetContentOffsetForProposedContentOffset(proposed);
}

// Returns a duplicate because the caller may alter it for the disappearance, while the layout may
// hand out the same object again. Null when the layout has no such item.
UXLayoutAttributesRef UXCollectionViewLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(UXIndexPath path)
{
    auto attributes = layoutAttributesForItemAtIndexPath(path);
    return attributes ? attributes->duplicate() : nullptr;
}

// MARK: - Transition layout

std::shared_ptr<UXCollectionViewTransitionLayout> UXCollectionViewTransitionLayout::initWithCurrentLayoutNextLayout(
    std::shared_ptr<UXCollectionViewLayout> current, std::shared_ptr<UXCollectionViewLayout> next)
{
    auto made = std::shared_ptr<UXCollectionViewTransitionLayout>(new UXCollectionViewTransitionLayout());
    // The layouts are set after construction through a protected method, which leaves the
    // constructor without arguments. Either layout may be null; every use below checks.
    made->_initWithLayouts(std::move(current), std::move(next));
    return made;
}

void UXCollectionViewTransitionLayout::_initWithLayouts(std::shared_ptr<UXCollectionViewLayout> current,
                                                        std::shared_ptr<UXCollectionViewLayout> next)
{
    current_ = std::move(current);
    next_ = std::move(next);
}

// The progress is stored as given, without clamping: 0.5 is halfway, while 1.2 would carry frames
// and alphas past the next layout. The invalidation makes both layouts prepare again on the next
// pass.
void UXCollectionViewTransitionLayout::setTransitionProgress(double progress)
{
    progress_ = progress;
    invalidateLayout();
}

void UXCollectionViewTransitionLayout::prepareLayout()
{
    // Both layouts measure the view this one is installed in.
    for (const auto& layout : {current_, next_}) {
        if (!layout) continue;
        // A layout that already has a view keeps it; only one without a view borrows this one's,
        // which it needs before it can measure in prepareLayout.
        if (!layout->collectionView()) layout->_setCollectionView(collectionView());
        // Without this mark _prepareIfNeeded would return early for a layout that was prepared
        // before, and its answers could be out of date.
        layout->invalidateLayout();
        layout->_prepareIfNeeded();
    }
}

// Mixes width and height separately, so the scrollable area changes gradually: widths of 300 and
// 500 at progress 0.5 give 400. A missing layout counts as a default GRSize.
GRSize UXCollectionViewTransitionLayout::collectionViewContentSize() const
{
    GRSize from = current_ ? current_->collectionViewContentSize() : GRSize{};
    GRSize to = next_ ? next_->collectionViewContentSize() : GRSize{};
    return {from.width + (to.width - from.width) * progress_, from.height + (to.height - from.height) * progress_};
}

// Returns a new object or null, never one of its arguments, so the source layouts keep their
// attributes untouched. With one side missing the other is copied unblended; with both missing the
// result is null.
UXLayoutAttributesRef UXCollectionViewTransitionLayout::blend(const UXLayoutAttributesRef& from,
                                                             const UXLayoutAttributesRef& to) const
{
    if (!from) return to ? to->duplicate() : nullptr;
    // The copy starts from the current side, so index path, kind, zIndex and hidden stay those of
    // the current layout at any progress; only frame and alpha are mixed below.
    auto made = from->duplicate();
    if (!to) return made;
    // Linear: from 0 to 100 at progress 0.25 gives 25. Progress 0 gives a.
    auto mix = [p = progress_](double a, double b) { return a + (b - a) * p; };
    made->frame = {mix(from->frame.origin.x, to->frame.origin.x), mix(from->frame.origin.y, to->frame.origin.y),
                   mix(from->frame.size.width, to->frame.size.width), mix(from->frame.size.height, to->frame.size.height)};
    made->alpha = mix(from->alpha, to->alpha);
    return made;
}

// Matches the elements of both layouts by kind and index path. Those in the current layout's
// answer come out first, then those found only in the next one's, each group in key order, so
// cells, whose kind is empty, precede supplementary views. If one layout lists the same key twice,
// the later entry wins.
std::vector<UXLayoutAttributesRef> UXCollectionViewTransitionLayout::layoutAttributesForElementsInRect(GRRect rect)
{
    using Key = std::pair<std::string, UXIndexPath>;
    std::map<Key, UXLayoutAttributesRef> from, to;
    auto key = [](const UXLayoutAttributesRef& a) { return Key{a->representedElementKind(), a->indexPath()}; };
    if (current_)
        for (auto& a : current_->layoutAttributesForElementsInRect(rect)) from[key(a)] = a;
    if (next_)
        for (auto& a : next_->layoutAttributesForElementsInRect(rect)) to[key(a)] = a;
    std::vector<UXLayoutAttributesRef> out;
    for (auto& [k, a] : from) {
        auto other = to.find(k);
        UXLayoutAttributesRef target = other != to.end() ? other->second : nullptr;
        // A cell inside the rectangle now may lie outside it in the next layout, and so be absent
        // from that answer. Asking by index path finds its destination, so it moves there instead
        // of standing still. Supplementary views get no such lookup and keep their own attributes.
        if (!target && next_ && k.first.empty()) target = next_->layoutAttributesForItemAtIndexPath(k.second);
        out.push_back(blend(a, target));
    }
    for (auto& [k, a] : to) {
        // Elements present in both answers were already blended in the first loop; a second entry
        // would show them twice.
        if (from.count(k)) continue;
        UXLayoutAttributesRef source =
            current_ && k.first.empty() ? current_->layoutAttributesForItemAtIndexPath(k.second) : nullptr;
        // The reverse case: a cell entering the rectangle starts from its place in the current
        // layout if it has one there, otherwise it appears as the next layout has it.
        out.push_back(source ? blend(source, a) : a->duplicate());
    }
    return out;
}

// Uses the same blend as the rectangle query, so both give a cell the same frame as long as the
// two layouts answer consistently. Null if neither layout knows the item.
UXLayoutAttributesRef UXCollectionViewTransitionLayout::layoutAttributesForItemAtIndexPath(UXIndexPath path)
{
    return blend(current_ ? current_->layoutAttributesForItemAtIndexPath(path) : nullptr,
                 next_ ? next_->layoutAttributesForItemAtIndexPath(path) : nullptr);
}
