/*
 * Works out where the cards and the footer go, and how they move during drags, deletions and
 * layout changes. prepareLayout measures one card height and fills a table of frames; the later
 * queries build on those values, so a preparation has to come first. The reorderable layout adds
 * drag indices, a pivot card to centre on and a card that slides out on deletion, and adjusts the
 * visible range through one overridden hook. The transition layout works between two layouts and
 * combines their answers.
 */
#include "weather/shell/YBCardLayouts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/KQFormat.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(YBCardLayout)
KQ_REGISTER_CLASS(YBReorderableCardLayout)
KQ_REGISTER_CLASS(YBCollectionViewTransitionLayout)

namespace {

constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

double scaled(const char* style, double value) { return UXFont::preferredFontForTextStyle(style)->_scaledValueForValue(value); }

}  // namespace

// MARK: - Card layout

std::shared_ptr<YBCardLayout> YBCardLayout::init() { return std::shared_ptr<YBCardLayout>(new YBCardLayout()); }

// True only for text sizes listed after Large, so the order of UXContentSizeCategories counts. A
// category that is not in the list gives false, and the card keeps its fixed height.
bool YBCardLayout::shouldScale()
{
    const auto& all = UXContentSizeCategories();
    auto at = std::find(all.begin(), all.end(), UXApplication::sharedApplication()->preferredContentSizeCategory());
    auto large = std::find(all.begin(), all.end(), UXContentSizeCategoryLarge);
    return at != all.end() && at > large;
}

// The delegate is the fallback that lets the layout measure itself before a collection view has
// installed it. Null when neither gives a view.
std::shared_ptr<UXCollectionView> YBCardLayout::collectionView() const
{
    if (auto installed = UXCollectionViewLayout::collectionView()) return installed;
    auto delegate = layoutDelegate();
    return delegate ? delegate->collectionViewForLayout(*this) : nullptr;
}

void YBCardLayout::prepareLayout()
{
    UXCollectionViewLayout::prepareLayout();
    cachedAttributes_.clear();
    auto view = collectionView();
    const double width = view ? view->frame().size.width : 0;
    // The two parts grow with their own text styles. Unscaled they add up to the fixed height: 51
    // + 33 = 84.
    double height = shouldScale() ? scaled(UXFontTextStyleSubheadline, 51) + scaled(UXFontTextStyleTitle1, 33) : 84.0;
    if (shouldStackCityView_) height += scaled(UXFontTextStyleTitle1, 45);
    // Must be set before the loop below, because frameForItem reads the card size from here.
    itemSize_ = {width, height};
    contentSize_.width = width;
    const int64_t count = view ? view->numberOfItemsInSection(0) : 0;
    numOfItems_ = uint64_t(std::max<int64_t>(0, count));
    if (numOfItems_ > 0) {
        itemFrames_.resize(numOfItems_);
        contentSize_.height = height * double(numOfItems_) + viewTextTopMargin();
        for (uint64_t i = 0; i < numOfItems_; ++i) itemFrames_[i] = frameForItem(int64_t(i));
        // Three cards of 84, a status bar of 20 and a footer of 60 make 84 * 3 + 20 + 60 = 332.
        contentSize_.height += footerReferenceSize_.height;
    } else {
        contentSize_.height = footerReferenceSize_.height;
    }
}

// Item 0 starts at the very top and is taller by the status bar's height; the rest follow without
// gaps. With cards of 84 and a bar of 20 the spans are 0 to 104, 104 to 188 and 188 to 272. The
// bar height is read at the time of the call.
GRRect YBCardLayout::frameForItem(int64_t item) const
{
    const double height = itemSize_.height;
    if (item == 0) return {0, 0, itemSize_.width, height + viewTextTopMargin()};
    return {0, height * double(item) + viewTextTopMargin(), itemSize_.width, height};
}

double YBCardLayout::viewTextTopMargin() const
{
    auto application = UXApplication::sharedApplication();
    return application->isStatusBarHidden() ? 0 : application->statusBarFrame().size.height;
}

double YBCardLayout::textTopMarginForItemAtIndexPath(UXIndexPath indexPath) const
{
    return indexPath.item() == 0 ? viewTextTopMargin() : 0;
}

// How far the start of the card's text has gone above the status bar's lower edge. Item 0 at y 0
// gives just the scroll offset. Item 1 at y 104, with a bar of 20 and an offset of 90, gives 20 +
// (90 - 104) = 6. Text still below the edge, or a card scrolled past, gives 0.
double YBCardLayout::cityViewPanOffsetForCellIndexPathContentOffset(const YBWeatherCollectionViewCell& cell,
                                                                   UXIndexPath indexPath, GRPoint contentOffset)
{
    const double margin = viewTextTopMargin();
    const GRRect frame = cell.frame();
    const double p = margin - textTopMarginForItemAtIndexPath(indexPath) + (contentOffset.y - frame.origin.y);
    return p < 0 || p > margin + frame.size.height ? 0 : p;
}

UXLayoutAttributesRef YBCardLayout::layoutAttributesForItemAtIndexPath(UXIndexPath indexPath)
{
    // Checked before the cache is touched, since operator[] would add an empty entry for a path
    // out of range.
    if (indexPath.item() < 0 || uint64_t(indexPath.item()) >= numOfItems_ || indexPath.section != 0) return nullptr;
    auto& attributes = cachedAttributes_[indexPath];
    if (!attributes) attributes = UXCollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
    // Set again on every call: the cached object is shared with callers, and this undoes a change
    // one of them made to the frame.
    attributes->frame = itemFrames_[size_t(indexPath.item())];
    return attributes;
}

UXLayoutAttributesRef YBCardLayout::layoutAttributesForSupplementaryViewOfKindAtIndexPath(const std::string& kind,
                                                                                         UXIndexPath indexPath)
{
    if (kind != UXCollectionElementKindSectionFooter || indexPath.section != 0) return nullptr;
    auto attributes =
        UXCollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKindWithIndexPath(kind, indexPath);
    const GRSize footer = footerReferenceSize_;
    // Centred and rounded down to a whole point: a width of 375 and a footer of 320 give 27. The y
    // position counts on contentSize_ already including the footer.
    attributes->frame = {std::floor((contentSize_.width - footer.width) / 2), contentSize_.height - footer.height,
                         footer.width, footer.height};
    return attributes;
}

int64_t YBCardLayout::targetIndexForProposedStartIndexInRect(int64_t index, GRRect) { return index; }

// Returns an unbroken run of cards from the first to the last that meets the rectangle, and adds
// the footer only if the run includes the last card. With ten cards of 84 and a bar of 20, a
// rectangle from y 300 to 500 gives cards 3 to 5 and no footer. An empty list gives the footer
// alone.
std::vector<UXLayoutAttributesRef> YBCardLayout::layoutAttributesForElementsInRect(GRRect rect)
{
    visibleAttributes_.clear();
    const int64_t count = int64_t(numOfItems_);
    int64_t end = -1;
    if (count > 0) {
        int64_t first = -1, last = -1;
        for (int64_t i = 0; i < count; ++i) {
            if (!GRRectIntersectsRect(itemFrames_[size_t(i)], rect)) continue;
            if (first < 0) first = i;
            last = i;
        }
        const int64_t start = targetIndexForProposedStartIndexInRect(std::max<int64_t>(first, 0), rect);
        end = std::max(last, start);
        if (end + 1 > count) end = count - 1;
        for (int64_t i = start; i <= end; ++i)
            if (auto attributes = layoutAttributesForItemAtIndexPath({0, i})) visibleAttributes_.push_back(attributes);
        if (end != count - 1) return visibleAttributes_;
    }
    if (footerReferenceSize_.height > 0)
        if (auto footer = layoutAttributesForSupplementaryViewOfKindAtIndexPath(UXCollectionElementKindSectionFooter, {0, 0}))
            visibleAttributes_.push_back(footer);
    return visibleAttributes_;
}

void YBCardLayout::setFooterReferenceSize(GRSize size)
{
    // Setting the same size again must not invalidate, or each repeated call would force a new
    // preparation.
    if (size == footerReferenceSize_) return;
    footerReferenceSize_ = size;
    invalidateLayout();
}

std::string YBCardLayout::description() const
{
    std::string text = UXCollectionViewLayout::description() + "\n" + KQFormat("Number of items:%d\n", int(numOfItems_));
    for (uint64_t i = 0; i < numOfItems_ && i < itemFrames_.size(); ++i) {
        const GRRect& f = itemFrames_[i];
        text += KQFormat("{{%g, %g}, {%g, %g}}\n", f.origin.x, f.origin.y, f.size.width, f.size.height);
    }
    return text;
}

// MARK: - Reorderable card layout

std::shared_ptr<YBReorderableCardLayout> YBReorderableCardLayout::init()
{
    return std::shared_ptr<YBReorderableCardLayout>(new YBReorderableCardLayout());
}

void YBReorderableCardLayout::beginReorderingWithInitialDragIndex(int64_t index)
{
    if (!feedback_) {
        auto configuration = UXImpactFeedbackConfiguration::defaultConfiguration()->tweakedConfigurationForCallerUsage("reorder");
        feedback_ = UXDragFeedbackGenerator::initWithConfigurationCoordinateSpace(configuration, collectionView());
    }
    feedback_->activateWithCompletionBlock();
    if (reordering_) KQLogDefault(YBLogForCategory(0), "begining reordering while still in reorder mode");
    // Equal at the start, so a card dropped without moving shows no change of slot.
    initialDragIndex_ = currentDragIndex_ = index;
    reordering_ = true;
    feedback_->userInteractionStarted();
}

void YBReorderableCardLayout::endReordering()
{
    reordering_ = false;
    if (!feedback_) return;
    feedback_->userInteractionEnded();
    feedback_->deactivate();
}

// Gives kNotFound for a point outside the cards, such as one over the footer. With cards of 84 and
// a bar of 20, y 150 gives item 1.
int64_t YBReorderableCardLayout::indexForItemAtPoint(GRPoint point)
{
    if (!reordering_) KQLogDefault(YBLogForCategory(0), "Do not call this method when it's not reordering");
    _prepareIfNeeded();
    for (uint64_t i = 0; i < numOfItems(); ++i)
        if (GRRectContainsPoint(frameForItem(int64_t(i)), point)) return int64_t(i);
    return kNotFound;
}

// Puts the pivot card in the middle of the view, then keeps the offset inside the content. For
// item 5 with cards of 84, a bar of 20 and a view of 800: 420 + 20 - (400 - 42) = 82.
GRPoint YBReorderableCardLayout::targetContentOffsetForProposedContentOffset(GRPoint proposed)
{
    if (!pivotIndexPath_) return YBCardLayout::targetContentOffsetForProposedContentOffset(proposed);
    _prepareIfNeeded();
    const int64_t item = pivotIndexPath_->item();
    const double height = itemSize().height;
    auto view = collectionView();
    const double viewHeight = view ? view->bounds().size.height : 0;
    double y = height * double(item) + (item >= 1 ? viewTextTopMargin() : 0) - (viewHeight / 2 - height / 2);
    y = std::min(y, collectionViewContentSize().height - viewHeight);
    // Has to follow the upper limit, because content shorter than the view makes that limit
    // negative.
    y = std::max(y, 0.0);
    return {0, y};
}

// Starts one card earlier when the given card begins below the rectangle's top. frameForItem uses
// the present status bar height, so it can differ from the table that produced the index. Item 0
// has no card before it and stays.
int64_t YBReorderableCardLayout::targetIndexForProposedStartIndexInRect(int64_t index, GRRect rect)
{
    if (index >= 1 && uint64_t(index) < numOfItems() && frameForItem(index).origin.y > rect.origin.y) return index - 1;
    return index;
}

UXLayoutAttributesRef YBReorderableCardLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(UXIndexPath indexPath)
{
    auto attributes = YBCardLayout::finalLayoutAttributesForDisappearingItemAtIndexPath(indexPath);
    // The marked card leaves to the left by its full width. The mark serves once, so a later
    // removal at the same path gets the inherited attributes.
    if (attributes && deleteIndexPath_ && *deleteIndexPath_ == indexPath) {
        attributes->frame.origin.x = -attributes->frame.size.width;
        deleteIndexPath_.reset();
    }
    return attributes;
}

// MARK: - Transition layout

std::shared_ptr<YBCollectionViewTransitionLayout> YBCollectionViewTransitionLayout::initWithCurrentLayoutNextLayout(
    std::shared_ptr<UXCollectionViewLayout> current, std::shared_ptr<UXCollectionViewLayout> next)
{
    auto made = std::shared_ptr<YBCollectionViewTransitionLayout>(new YBCollectionViewTransitionLayout());
    made->_initWithLayouts(std::move(current), std::move(next));
    return made;
}

std::vector<UXLayoutAttributesRef> YBCollectionViewTransitionLayout::layoutAttributesForElementsInRect(GRRect rect)
{
    auto attributes = UXCollectionViewTransitionLayout::layoutAttributesForElementsInRect(rect);
    if (!pivotIndexPath_) return attributes;
    const int64_t pivot = pivotIndexPath_->item();
    for (const auto& a : attributes) {
        if (a->representedElementCategory() != UXCollectionElementCategory::Cell) continue;
        const int64_t item = a->indexPath().item();
        // With pivot 3, items 2, 3 and 4 each gain a point at the bottom and so reach over what
        // lies below them.
        if (item >= pivot - 1 && item <= pivot + 1) a->frame.size.height += 1.0;
    }
    return attributes;
}

// Takes the larger shift of the two layouts. One that does not implement the protocol counts as 0,
// and so does a negative answer: 0 and 6 give 6.
double YBCollectionViewTransitionLayout::cityViewPanOffsetForCellIndexPathContentOffset(
    const YBWeatherCollectionViewCell& cell, UXIndexPath indexPath, GRPoint contentOffset)
{
    auto* current = dynamic_cast<YBCollectionViewLayoutProtocol*>(currentLayout().get());
    auto* next = dynamic_cast<YBCollectionViewLayoutProtocol*>(nextLayout().get());
    const double a =
        current ? std::max(0.0, current->cityViewPanOffsetForCellIndexPathContentOffset(cell, indexPath, contentOffset)) : 0;
    if (!next) return a;
    return std::max(a, next->cityViewPanOffsetForCellIndexPathContentOffset(cell, indexPath, contentOffset));
}
