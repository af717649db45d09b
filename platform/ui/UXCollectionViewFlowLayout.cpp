/*
 * Computes the frames of a sectioned flow and answers a collection view's queries from the stored
 * result. prepareLayout picks the delegate, runs layoutItems and keeps the outcome in prepared_.
 * The attribute queries only search prepared_, so they need prepareLayout to run first and reflect
 * the counts, sizes and bounds it saw. layoutItems returns its result without touching prepared_,
 * so it can also be called directly for frames.
 */
#include "platform/ui/UXCollectionViewFlowLayout.h"

#include <algorithm>
#include <optional>

#include "platform/ui/UXLayoutDirection.h"

KQ_REGISTER_CLASS(UXCollectionViewFlowLayout)

std::shared_ptr<UXCollectionViewFlowLayout> UXCollectionViewFlowLayout::init()
{
    // The constructor is protected, which std::make_shared could not reach, so new is called from
    // inside the class.
    return std::shared_ptr<UXCollectionViewFlowLayout>(new UXCollectionViewFlowLayout());
}

// This default and the ones below read the layout's properties at each call, so a delegate that
// overrides only the item size keeps the insets, spacings, header and footer set on the layout.
UXEdgeInsets UXCollectionViewDelegateFlowLayout::collectionViewLayoutInsetForSectionAtIndex(UXCollectionView&,
                                                                                         UXCollectionViewFlowLayout& layout, int64_t)
{
    return layout.sectionInset;
}

// Separates the lines of a vertical layout; in a horizontal one it is the gap between two
// sections.
double UXCollectionViewDelegateFlowLayout::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UXCollectionView&,
                                                                                                UXCollectionViewFlowLayout& layout,
                                                                                                int64_t)
{
    return layout.minimumLineSpacing;
}

// A lower bound in a vertical layout, where full lines may spread wider; a horizontal row uses it
// exactly.
double UXCollectionViewDelegateFlowLayout::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    UXCollectionView&, UXCollectionViewFlowLayout& layout, int64_t)
{
    return layout.minimumInteritemSpacing;
}

GRSize UXCollectionViewDelegateFlowLayout::collectionViewLayoutReferenceSizeForHeaderInSection(UXCollectionView&,
                                                                                            UXCollectionViewFlowLayout& layout,
                                                                                            int64_t)
{
    return layout.headerReferenceSize;
}

GRSize UXCollectionViewDelegateFlowLayout::collectionViewLayoutReferenceSizeForFooterInSection(UXCollectionView&,
                                                                                            UXCollectionViewFlowLayout& layout,
                                                                                            int64_t)
{
    return layout.footerReferenceSize;
}

namespace {

// Room in the line direction beyond which an item starts a new line; absorbs rounding of widths meant to fit.
constexpr double kFitTolerance = 1e-6;

}  // namespace

// One pass over the sections: along is the running position in the scrolling direction, cross the
// largest extent seen across it. Horizontal frames are final when pushed, apart from the mirroring
// at the end. Vertical items are pushed at minimum spacing and moved by closeLine once the members
// and height of their line are known.
UXCollectionViewFlowLayout::Result UXCollectionViewFlowLayout::layoutItems(UXCollectionView& view,
                                                                           UXCollectionViewDelegateFlowLayout* delegate)
{
    Result result;
    const double viewWidth = view.bounds().width(), viewHeight = view.bounds().height();
    double along = 0, cross = 0;
    for (int64_t section = 0; section < view.numberOfSections(); ++section) {
        UXEdgeInsets inset = sectionInset;
        double lineSpacing = minimumLineSpacing, interitemSpacing = minimumInteritemSpacing;
        GRSize header = headerReferenceSize, footer = footerReferenceSize;
        if (delegate) {
            inset = delegate->collectionViewLayoutInsetForSectionAtIndex(view, *this, section);
            lineSpacing = delegate->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(view, *this, section);
            interitemSpacing = delegate->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(view, *this, section);
            header = delegate->collectionViewLayoutReferenceSizeForHeaderInSection(view, *this, section);
            footer = delegate->collectionViewLayoutReferenceSizeForFooterInSection(view, *this, section);
        }
        // A header or footer spans the view across the scrolling direction.
        auto supplementary = [&](const char* kind, GRSize size) {
            // A zero or negative length adds neither an entry nor space. If the view has no extent
            // across the scrolling direction, the size's other dimension is used.
            const double length = horizontal ? size.width : size.height;
            if (length <= 0) return;
            GRRect frame = horizontal ? GRRect(along, 0, length, viewHeight > 0 ? viewHeight : size.height)
                                      : GRRect(0, along, viewWidth > 0 ? viewWidth : size.width, length);
            // The path equals that of the section's first item, so only the kind tells the two
            // apart.
            result.items.push_back({{section, 0}, frame, kind});
            along += length;
        };
        supplementary(UXCollectionElementKindSectionHeader, header);
        along += horizontal ? inset.left : inset.top;
        const int64_t count = view.numberOfItemsInSection(section);
        if (horizontal) {
            for (int64_t item = 0; item < count; ++item) {
                UXIndexPath path{section, item};
                GRSize size = delegate ? delegate->collectionViewLayoutSizeForItemAtIndexPath(view, *this, path) : itemSize;
                result.items.push_back({path, GRRect(along, inset.top, size.width, size.height), {}});
                // Gaps go between items, not after the last: three 50 wide items at spacing 10
                // advance along by 170.
                along += size.width + (item + 1 < count ? interitemSpacing : 0);
                cross = std::max(cross, size.height + inset.top + inset.bottom);
            }
        } else {
            const double lineEnd = viewWidth - inset.right;
            // An index into the list shared by all sections, taken after the header was pushed, so
            // closeLine never moves a header.
            size_t lineStart = result.items.size();
            double x = inset.left, lineHeight = 0;
            // A full line spreads its items over the width; the last line keeps the full lines' spacing,
            // so that a grid's columns stay aligned.
            std::optional<double> fullLineSpacing;
            auto closeLine = [&](bool full) {
                const size_t n = result.items.size() - lineStart;
                double spacing = interitemSpacing;
                if (n > 1) {
                    double widths = 0;
                    for (size_t i = lineStart; i < result.items.size(); ++i) widths += result.items[i].frame.width();
                    // With width 320, side insets of 10, items 50 wide and spacing 10, lineEnd is
                    // 310 and five items fit; the spacing becomes (310 - 10 - 250) / 4 = 12.5. A
                    // last line of two then starts its items at 10 and 72.5.
                    if (full) fullLineSpacing = std::max(interitemSpacing, (lineEnd - inset.left - widths) / double(n - 1));
                    // Items of unequal width can make a last line too wide for the full lines'
                    // spacing; it then keeps interitemSpacing, as does a section with no full line
                    // of several items.
                    if (fullLineSpacing && inset.left + widths + *fullLineSpacing * double(n - 1) <= lineEnd + kFitTolerance)
                        spacing = *fullLineSpacing;
                }
                double left = inset.left;
                for (size_t i = lineStart; i < result.items.size(); ++i) {
                    GRRect& frame = result.items[i].frame;
                    const double room = lineHeight - frame.height();
                    const double offset = rowVerticalAlignment == 0 ? 0 : rowVerticalAlignment == 2 ? room : room / 2;
                    // The offset is added to the y already stored, so a line must be closed just
                    // once.
                    frame = GRRect(left, frame.y() + offset, frame.width(), frame.height());
                    left += frame.width() + spacing;
                }
                // left has run one spacing past the last item, which is taken off here; the five
                // item line above gives 310 + 10 = 320.
                if (n > 0) cross = std::max(cross, left - spacing + inset.right);
                along += lineHeight;
            };
            for (int64_t item = 0; item < count; ++item) {
                UXIndexPath path{section, item};
                GRSize size = delegate ? delegate->collectionViewLayoutSizeForItemAtIndexPath(view, *this, path) : itemSize;
                // The first test keeps at least one item per line, so an item wider than the view
                // gets its own line instead of closing an empty one.
                if (result.items.size() > lineStart && x + size.width > lineEnd + kFitTolerance) {
                    // closeLine reads lineStart and lineHeight of the line being ended, so both
                    // are reset only afterwards.
                    closeLine(true);
                    along += lineSpacing;
                    lineStart = result.items.size();
                    x = inset.left;
                    lineHeight = 0;
                }
                result.items.push_back({path, GRRect(x, along, size.width, size.height), {}});
                x += size.width;
                cross = std::max(cross, x + inset.right);
                x += interitemSpacing;
                lineHeight = std::max(lineHeight, size.height);
            }
            // No overflow closes a section's final line, so it is closed here; an empty section
            // still takes up its insets, header and footer.
            if (count > 0) closeLine(false);
        }
        along += horizontal ? inset.right : inset.bottom;
        supplementary(UXCollectionElementKindSectionFooter, footer);
        // Sections of a row follow each other at the line spacing; lines of a vertical layout already do.
        if (horizontal && section + 1 < view.numberOfSections()) along += lineSpacing;
    }
    result.contentSize = horizontal ? GRSize{along, cross} : GRSize{cross, along};
    if (horizontal && flipsHorizontallyInOppositeLayoutDirection() && UXIsRightToLeft()) {
        // Mirrors within the wider of content and view: with 200 of content in a 320 wide view, an
        // item at 0 to 50 moves to 270 to 320.
        double width = std::max(result.contentSize.width, view.bounds().width());
        for (auto& item : result.items)
            item.frame = GRRect(width - item.frame.maxX(), item.frame.y(), item.frame.width(), item.frame.height());
    }
    return result;
}

UXLayoutAttributesRef UXCollectionViewFlowLayout::attributesFor(const Item& item)
{
    auto attributes = item.kind.empty()
                          ? UXCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(item.path)
                          : UXCollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKindWithIndexPath(item.kind,
                                                                                                                      item.path);
    attributes->frame = item.frame;
    return attributes;
}

void UXCollectionViewFlowLayout::prepareLayout()
{
    // Cleared first, so a layout without a view answers with no items and not with stale frames.
    prepared_ = {};
    auto view = collectionView();
    if (!view) return;
    auto* delegate = dynamic_cast<UXCollectionViewDelegateFlowLayout*>(view->delegate().get());
    // dynamic_cast gives null both for a missing delegate and for one that is not a flow delegate;
    // either way the data source is tried. If that fails too, the layout's own values apply.
    if (!delegate) delegate = dynamic_cast<UXCollectionViewDelegateFlowLayout*>(view->dataSource().get());
    prepared_ = layoutItems(*view, delegate);
}

// The kind must be empty to match, since a header or footer carries the path of its section's item
// 0. A path not laid out gives null.
UXLayoutAttributesRef UXCollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(UXIndexPath path)
{
    for (const auto& item : prepared_.items)
        if (item.kind.empty() && item.path == path) return attributesFor(item);
    return nullptr;
}

// Null also when the header or footer had no length, as layoutItems then stored no entry for it.
UXLayoutAttributesRef UXCollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(const std::string& kind,
                                                                                                       UXIndexPath path)
{
    for (const auto& item : prepared_.items)
        if (!item.kind.empty() && item.kind == kind && item.path == path) return attributesFor(item);
    return nullptr;
}

// Tests every stored frame, so the cost grows with the whole content and not with the rect.
// Matches keep the stored order: header, items, footer, section by section.
std::vector<UXLayoutAttributesRef> UXCollectionViewFlowLayout::layoutAttributesForElementsInRect(GRRect rect)
{
    std::vector<UXLayoutAttributesRef> out;
    for (const auto& item : prepared_.items)
        if (GRRectIntersectsRect(item.frame, rect)) out.push_back(attributesFor(item));
    return out;
}
