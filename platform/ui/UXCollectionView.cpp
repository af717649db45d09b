/*
 * Keeps a map from index path to cell in step with counts read from the data source, and places
 * the cells by a layout or, without one, in a row or column. Reloads and batches put the cells
 * into pools, read the counts again and ask for a layout pass; that pass requests each item's
 * cell, and the data source usually answers by dequeuing from those pools. Scrolling shifts the
 * bounds' origin, which with a layout brings on another pass to refresh the supplementary views.
 * Touches are resolved against the frames of the cells in the map and reported to the item
 * delegate.
 */
#include "platform/ui/UXCollectionView.h"

#include <algorithm>
#include <set>

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXCollectionViewController.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"
#include "platform/ui/UXCollectionViewLayout.h"

void UXCollectionReusableView::applyLayoutAttributes(const std::shared_ptr<UXCollectionViewLayoutAttributes>& attributes)
{
    // Without attributes the view keeps the frame, alpha and hidden state it has.
    if (!attributes) return;
    setFrame(attributes->frame);
    setAlpha(attributes->alpha);
    setHidden(attributes->hidden);
}

const std::shared_ptr<UXView>& UXCollectionViewCell::contentView()
{
    if (!contentView_) {
        contentView_ = UXView::initWithFrame(bounds());
        // Index 0 puts the content view beneath subviews the cell already has, since it may be
        // made long after them.
        insertSubviewAtIndex(contentView_, 0);
    }
    return contentView_;
}

void UXCollectionViewCell::layoutSubviews()
{
    // Resizes a content view that exists but doesn't make one, so a cell that never asks for it
    // goes without.
    if (contentView_) contentView_->setFrame(bounds());
}

std::shared_ptr<UXCollectionView> UXCollectionView::initWithFrame(GRRect frame, bool horizontal)
{
    auto made = std::shared_ptr<UXCollectionView>(new UXCollectionView());
    made->_initWithFrame(frame);
    made->horizontal_ = horizontal;
    return made;
}

void UXCollectionView::setDataSource(const std::shared_ptr<UXCollectionViewDataSource>& source)
{
    dataSource_ = source;
    // The counts are read at once here, so the item queries answer for the new source before any
    // layout pass. A null source leaves no sections.
    reloadData();
}

void UXCollectionView::registerClassForCellWithReuseIdentifier(const KQClass* cellClass, const std::string& identifier)
{
    // A later registration replaces the earlier one for new cells, but cells already pooled under
    // the identifier are still handed out first, whatever their class.
    classes_[identifier] = cellClass;
}

std::shared_ptr<UXCollectionViewCell> UXCollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(
    const std::string& identifier, UXIndexPath indexPath)
{
    std::shared_ptr<UXCollectionViewCell> cell;
    // The most recently pooled cell goes out first. It is taken off the pool before it is
    // prepared, so it can't be handed out twice.
    auto& pooled = pool_[identifier];
    if (!pooled.empty()) {
        cell = pooled.back();
        pooled.pop_back();
        cell->prepareForReuse();
    } else {
        auto found = classes_.find(identifier);
        KQ_ASSERT_MSG(found != classes_.end(), "no class registered for reuse identifier %s", identifier.c_str());
        cell = kq::as<UXCollectionViewCell>(found->second->create());
        KQ_ASSERT_MSG(cell != nullptr, "the class for %s makes no collection view cell", identifier.c_str());
        // dropCells() files the cell by this identifier, so it comes back to the pool it is
        // dequeued from.
        cell->_setReuseIdentifier(identifier);
    }
    // The data source fills a cell that already has its item's frame, so what it sizes by the cell's bounds fits.
    placeCell(*cell, indexPath);
    return cell;
}

void UXCollectionView::registerClassForSupplementaryViewOfKindWithReuseIdentifier(const KQClass* viewClass,
                                                                                 const std::string& kind,
                                                                                 const std::string& identifier)
{
    // The line break keeps the two parts apart: without it kind "ab" with "c" and kind "a" with
    // "bc" would share one entry.
    supplementaryClasses_[kind + "\n" + identifier] = viewClass;
}

std::shared_ptr<UXCollectionReusableView> UXCollectionView::dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(
    const std::string& kind, const std::string& identifier, UXIndexPath)
{
    const std::string key = kind + "\n" + identifier;
    auto& pooled = supplementaryPool_[key];
    if (!pooled.empty()) {
        auto view = pooled.back();
        pooled.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto found = supplementaryClasses_.find(key);
    KQ_ASSERT_MSG(found != supplementaryClasses_.end(), "no class registered for %s of kind %s", identifier.c_str(),
                  kind.c_str());
    auto view = kq::as<UXCollectionReusableView>(found->second->create());
    KQ_ASSERT_MSG(view != nullptr, "the class for %s makes no reusable view", identifier.c_str());
    // The identifier stored is the joined key, not the caller's bare one, because
    // dropSupplementaryView() picks the pool by it.
    view->_setReuseIdentifier(key);
    return view;
}

void UXCollectionView::setCollectionViewLayout(std::shared_ptr<UXCollectionViewLayout> layout)
{
    // Installing the same layout again does nothing, so it neither invalidates the layout nor asks
    // for a pass.
    if (layout_ == layout) return;
    // The old layout is detached before the new one is attached, so it no longer points at a view
    // that has stopped using it.
    if (layout_) layout_->_setCollectionView(nullptr);
    layout_ = std::move(layout);
    if (layout_) {
        // shared_from_this() needs the view to be owned by a shared_ptr already, so a layout can't
        // be installed from a constructor.
        layout_->_setCollectionView(std::static_pointer_cast<UXCollectionView>(shared_from_this()));
        layout_->invalidateLayout();
    }
    setNeedsLayout();
}

bool UXCollectionView::scrollsHorizontally() const
{
    // A shared view scrolls along the axis of the flow layout it shows.
    if (auto flow = kq::as<UXCollectionViewFlowLayout>(layout_)) return flow->horizontal;
    return horizontal_;
}

// The state of one running transition. It is shared with the closing animation's blocks, so the
// layouts and the completion outlive the reset of interactive_. `from` may be null when the view
// had no layout.
struct UXCollectionView::InteractiveTransition {
    std::shared_ptr<UXCollectionViewTransitionLayout> layout;
    std::shared_ptr<UXCollectionViewLayout> from, to;
    std::function<void(bool)> completion;
    bool ending = false;
};

std::shared_ptr<UXCollectionViewTransitionLayout> UXCollectionView::startInteractiveTransitionToCollectionViewLayoutCompletion(
    std::shared_ptr<UXCollectionViewLayout> layout, std::function<void(bool finished)> completion)
{
    if (interactive_ || !layout) return nullptr;
    UXCollectionViewController* maker = dynamic_cast<UXCollectionViewController*>(delegate().get());
    auto source = dataSource();
    // `source` holds the data source for as long as `maker` may point into it.
    if (!maker) maker = dynamic_cast<UXCollectionViewController*>(source.get());
    auto transition = maker ? maker->collectionViewTransitionLayoutForOldLayoutNewLayout(layout_, layout)
                            : UXCollectionViewTransitionLayout::initWithCurrentLayoutNextLayout(layout_, layout);
    if (!transition) return nullptr;
    // The current layout is saved as `from` before the next line replaces it; the other way round,
    // cancelling would land on the transition layout itself.
    interactive_ = std::make_shared<InteractiveTransition>(InteractiveTransition{transition, layout_, layout, std::move(completion)});
    setCollectionViewLayout(transition);
    return transition;
}

void UXCollectionView::endInteractiveTransition(bool finish, bool animated)
{
    // `ending` stays set while the final animation runs, so a second finish or cancel in that time
    // is ignored and the first decision stands.
    if (!interactive_ || interactive_->ending) return;
    auto running = interactive_;
    running->ending = true;
    // The blocks hold the view weakly: a pending animation doesn't keep it alive, and if it has
    // gone by then, the completion is not called.
    std::weak_ptr<UXCollectionView> weak = std::static_pointer_cast<UXCollectionView>(shared_from_this());
    auto end = [weak, running, finish](bool) {
        auto self = weak.lock();
        if (!self || self->interactive_ != running) return;
        // Cleared before the completion is called, so the completion may start the next
        // transition.
        self->interactive_.reset();
        const auto& landed = finish ? running->to : running->from;
        self->setCollectionViewLayout(landed);
        // The view rests where the layout it lands on puts the current offset (a page's offset
        // means nothing to a vertical list).
        if (landed) self->setContentOffsetAnimated(landed->targetContentOffsetForProposedContentOffset(self->contentOffset()), false);
        if (running->completion) running->completion(finish);
    };
    if (!animated) return end(true);
    UXView::animateWithDuration(
        0.25,
        [weak, running, finish] {
            // The target progress matches the layout that gets installed afterwards, 1 for `to`
            // and 0 for `from`, so the swap at the end should cause no jump. The layout pass
            // inside the block puts the cells at that progress while the animation is collecting
            // changes.
            running->layout->setTransitionProgress(finish ? 1 : 0);
            if (auto self = weak.lock()) self->layoutIfNeeded();
        },
        end);
}

std::vector<std::shared_ptr<UXCollectionReusableView>> UXCollectionView::visibleSupplementaryViews() const
{
    std::vector<std::shared_ptr<UXCollectionReusableView>> out;
    for (const auto& [key, view] : supplementary_) out.push_back(view);
    return out;
}

GRSize UXCollectionView::contentSize()
{
    if (layout_) {
        layout_->_prepareIfNeeded();
        return layout_->collectionViewContentSize();
    }
    // Adds up the items of all sections along the axis: sections of 2 and 3 items in a horizontal
    // view 320 wide give 1600.
    GRSize size = bounds().size;
    int64_t items = 0;
    for (int64_t s = 0; s < numberOfSections(); ++s) items += numberOfItemsInSection(s);
    return horizontal_ ? GRSize{size.width * double(items), size.height} : GRSize{size.width, size.height * double(items)};
}

void UXCollectionView::placeCell(UXCollectionViewCell& cell, UXIndexPath indexPath)
{
    if (layout_) {
        layout_->_prepareIfNeeded();
        // A layout that has no attributes for the item falls through to the plain row or column
        // placement.
        if (auto attributes = layout_->layoutAttributesForItemAtIndexPath(indexPath)) {
            cell.applyLayoutAttributes(attributes);
            return;
        }
    }
    GRSize size = bounds().size;
    // The item number counts whole views along the axis: item 3 in a horizontal view 320 wide
    // starts at x = 960.
    double offset = static_cast<double>(indexPath.item());
    cell.setFrame(horizontal_ ? GRRect{offset * size.width, 0, size.width, size.height}
                              : GRRect{0, offset * size.height, size.width, size.height});
}

// `key` is read again after the entry is erased, so it must be the caller's own copy and not a
// reference into supplementary_.
void UXCollectionView::dropSupplementaryView(const std::pair<std::string, UXIndexPath>& key)
{
    auto found = supplementary_.find(key);
    if (found == supplementary_.end()) return;
    // This copy keeps the view alive once the map lets go of it, through the pooling and the call
    // to the data source.
    auto view = found->second;
    supplementary_.erase(found);
    view->removeFromSuperview();
    supplementaryPool_[view->reuseIdentifier()].push_back(view);
    if (auto source = dataSource())
        source->collectionViewDidEndDisplayingSupplementaryViewForElementOfKindAtIndexPath(*this, *view, key.first,
                                                                                          key.second);
}

void UXCollectionView::layOutSupplementaryViews()
{
    std::set<std::pair<std::string, UXIndexPath>> shown;
    auto source = dataSource();
    if (layout_ && source) {
        layout_->_prepareIfNeeded();
        // The bounds move with the content offset, so this asks for the elements in the part of
        // the content now showing.
        for (const auto& attributes : layout_->layoutAttributesForElementsInRect(bounds())) {
            if (attributes->representedElementCategory() != UXCollectionElementCategory::SupplementaryView) continue;
            auto key = std::make_pair(attributes->representedElementKind(), attributes->indexPath());
            auto found = supplementary_.find(key);
            std::shared_ptr<UXCollectionReusableView> view;
            if (found != supplementary_.end()) {
                // A view already shown for this kind and index path is kept and just placed again;
                // the data source is asked for the newcomers.
                view = found->second;
            } else {
                view = source->collectionViewViewForSupplementaryElementOfKindAtIndexPath(*this, key.first, key.second);
                if (!view) continue;
                supplementary_[key] = view;
                addSubview(view);
            }
            view->applyLayoutAttributes(attributes);
            shown.insert(key);
        }
    }
    // The keys are copied out first, because dropping a view erases from the map being walked.
    // Without a layout or a data source `shown` is empty, so all the supplementary views go.
    std::vector<std::pair<std::string, UXIndexPath>> gone;
    for (const auto& [key, view] : supplementary_)
        if (!shown.count(key)) gone.push_back(key);
    for (const auto& key : gone) dropSupplementaryView(key);
}

int64_t UXCollectionView::numberOfItemsInSection(int64_t section) const
{
    // A section out of range counts as empty, so callers can test an item against this result
    // without checking the section first.
    if (section < 0 || section >= numberOfSections()) return 0;
    return counts_[static_cast<size_t>(section)];
}

void UXCollectionView::readCounts()
{
    // Cleared first, so a data source that has gone away leaves no sections. Negative answers are
    // raised to 0, which keeps the sums and loops over the counts valid.
    counts_.clear();
    auto source = dataSource();
    if (!source) return;
    int64_t sections = std::max<int64_t>(0, source->numberOfSectionsInCollectionView(*this));
    for (int64_t s = 0; s < sections; ++s)
        counts_.push_back(std::max<int64_t>(0, source->collectionViewNumberOfItemsInSection(*this, s)));
}

void UXCollectionView::dropCells()
{
    for (auto& [path, cell] : cells_) {
        cell->removeFromSuperview();
        // Pooled cells are still owned here and keep their content until prepareForReuse() runs at
        // the next dequeue.
        pool_[cell->reuseIdentifier()].push_back(cell);
    }
    cells_.clear();
}

void UXCollectionView::reloadData()
{
    ++reloads_;
    // Cells go to the pools before the counts are read, so none stays filed under an index path
    // the new data may not have. The next layout pass, or an earlier request for an item, brings
    // them back.
    dropCells();
    if (layout_) layout_->_markForPrepare();
    readCounts();
    setNeedsLayout();
}

std::shared_ptr<UXCollectionViewCell> UXCollectionView::cellForItemAtIndexPath(UXIndexPath indexPath)
{
    if (indexPath.item() < 0 || indexPath.item() >= numberOfItemsInSection(indexPath.section)) return nullptr;
    // An item keeps its cell until the next reload or batch, so repeated requests return the same
    // object and don't trouble the data source.
    if (auto found = cells_.find(indexPath); found != cells_.end()) return found->second;
    auto source = dataSource();
    if (!source) return nullptr;
    auto cell = source->collectionViewCellForItemAtIndexPath(*this, indexPath);
    if (!cell) return nullptr;
    cells_[indexPath] = cell;
    addSubview(cell);
    // Placed here as well as in the dequeue, so a cell the data source made by itself gets its
    // frame too.
    placeCell(*cell, indexPath);
    return cell;
}

std::vector<std::shared_ptr<UXCollectionViewCell>> UXCollectionView::visibleCells() const
{
    std::vector<std::shared_ptr<UXCollectionViewCell>> out;
    for (const auto& [path, cell] : cells_) out.push_back(cell);
    return out;
}

std::optional<UXIndexPath> UXCollectionView::indexPathForItemAtPoint(GRPoint point) const
{
    // Cells are tried in index path order, so where two overlap the lower path wins. Items without
    // a cell yet are not found.
    for (const auto& [path, cell] : cells_)
        if (!cell->isHidden() && GRRectContainsPoint(cell->frame(), point)) return path;
    return std::nullopt;
}

std::optional<UXIndexPath> UXCollectionView::indexPathForCell(const UXCollectionViewCell& cell) const
{
    for (const auto& [path, candidate] : cells_)
        if (candidate.get() == &cell) return path;
    return std::nullopt;
}

// MARK: - Fingers on items

std::shared_ptr<UXCollectionViewDelegate> UXCollectionView::itemDelegate() const
{
    // The returned pointer shares ownership with the whole object while pointing at its delegate
    // part, so the object can't go away while a caller is using it. The delegate comes before the
    // data source.
    if (auto object = delegate())
        if (auto* d = dynamic_cast<UXCollectionViewDelegate*>(object.get())) return std::shared_ptr<UXCollectionViewDelegate>(object, d);
    if (auto source = dataSource())
        if (auto* d = dynamic_cast<UXCollectionViewDelegate*>(source.get())) return std::shared_ptr<UXCollectionViewDelegate>(source, d);
    return nullptr;
}

std::optional<UXIndexPath> UXCollectionView::itemUnderTouches(const UXTouchSet& touches) const
{
    // Two or more fingers in one set pick no item.
    if (touches.size() != 1) return std::nullopt;
    return indexPathForItemAtPoint(touches.front()->locationInView(this));
}

void UXCollectionView::touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    // Delegate calls below may release the last outside reference to this view; `keep` holds it
    // until the method returns.
    auto keep = shared_from_this();
    // Ends a highlight left by an earlier touch, so at most one item is highlighted and each
    // highlight is matched by an unhighlight.
    unhighlightTouchedItem();
    auto d = itemDelegate();
    auto path = d ? itemUnderTouches(touches) : std::nullopt;
    if (!path) return UXView::touchesBeganWithEvent(touches, event);
    // A refused item still swallows the touch: it is not passed on, and touchedItem_ stays empty
    // for touchesEndedWithEvent() to see.
    if (!d->collectionViewShouldHighlightItemAtIndexPath(*this, *path)) return;
    // Stored before the cell and the delegate hear of it, so a cancel arriving from within those
    // calls finds the item to unhighlight.
    touchedItem_ = path;
    if (auto cell = cellForItemAtIndexPath(*path)) cell->setHighlighted(true);
    d->collectionViewDidHighlightItemAtIndexPath(*this, *path);
}

void UXCollectionView::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    auto keep = shared_from_this();
    auto d = itemDelegate();
    const auto lifted = d ? itemUnderTouches(touches) : std::nullopt;
    if (!touchedItem_) {
        // A finger the delegate refused on an item ends here as it began; only one that missed every item goes on.
        if (!lifted) UXView::touchesEndedWithEvent(touches, event);
        return;
    }
    // Copied because unhighlightTouchedItem() empties touchedItem_.
    const UXIndexPath touched = *touchedItem_;
    unhighlightTouchedItem();
    // Unhighlighting comes before selection. A finger that went down on item 2 and lifts over item
    // 3, or over none, selects nothing.
    if (d && lifted == touched && d->collectionViewShouldSelectItemAtIndexPath(*this, touched))
        d->collectionViewDidSelectItemAtIndexPath(*this, touched);
}

void UXCollectionView::touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    if (!touchedItem_) return UXView::touchesCancelledWithEvent(touches, event);
    unhighlightTouchedItem();
}

void UXCollectionView::unhighlightTouchedItem()
{
    if (!touchedItem_) return;
    const UXIndexPath touched = *touchedItem_;
    // Emptied before the delegate is told, so a call back into this method returns at once and the
    // news goes out a single time.
    touchedItem_.reset();
    // Looks in the map instead of calling cellForItemAtIndexPath(), which would make a cell merely
    // to clear its highlight.
    if (auto found = cells_.find(touched); found != cells_.end()) found->second->setHighlighted(false);
    if (auto d = itemDelegate()) d->collectionViewDidUnhighlightItemAtIndexPath(*this, touched);
}

bool UXCollectionView::_selectItem(UXIndexPath indexPath)
{
    auto keep = shared_from_this();
    auto d = itemDelegate();
    if (!d || indexPath.section < 0 || indexPath.section >= numberOfSections() || indexPath.item() < 0 ||
        indexPath.item() >= numberOfItemsInSection(indexPath.section))
        return false;
    // Asks both questions a finger's tap would, in the same order, but sends no highlight or
    // unhighlight news and leaves touchedItem_ alone.
    if (!d->collectionViewShouldHighlightItemAtIndexPath(*this, indexPath) || !d->collectionViewShouldSelectItemAtIndexPath(*this, indexPath))
        return false;
    d->collectionViewDidSelectItemAtIndexPath(*this, indexPath);
    return true;
}

void UXCollectionView::layoutSubviews()
{
    if (layout_) layout_->_markForPrepare();
    for (int64_t s = 0; s < numberOfSections(); ++s)
        for (int64_t i = 0; i < numberOfItemsInSection(s); ++i) {
            // Must be read before the next line, which adds the missing cell to the map. A cell
            // made there is already placed; one that existed has to follow the layout's present
            // attributes.
            bool existed = cells_.count({s, i}) > 0;
            auto cell = cellForItemAtIndexPath({s, i});
            if (cell && existed && layout_) placeCell(*cell, {s, i});
        }
    // Comes after the cells, so supplementary views added in this pass go in above cells added in
    // it.
    layOutSupplementaryViews();
}

void UXCollectionView::insertItemsAtIndexPaths(const std::vector<UXIndexPath>& paths)
{
    // Outside a batch the call opens one and runs itself again inside it; the depth is then 1, so
    // the second run just collects the paths. The updates run before this returns, so capturing by
    // reference holds.
    if (batchDepth_ == 0) return performBatchUpdatesCompletion([&] { insertItemsAtIndexPaths(paths); });
    pending_.inserted.insert(pending_.inserted.end(), paths.begin(), paths.end());
}

void UXCollectionView::deleteItemsAtIndexPaths(const std::vector<UXIndexPath>& paths)
{
    if (batchDepth_ == 0) return performBatchUpdatesCompletion([&] { deleteItemsAtIndexPaths(paths); });
    pending_.deleted.insert(pending_.deleted.end(), paths.begin(), paths.end());
}

void UXCollectionView::moveItemAtIndexPathToIndexPath(UXIndexPath from, UXIndexPath to)
{
    if (batchDepth_ == 0) return performBatchUpdatesCompletion([&] { moveItemAtIndexPathToIndexPath(from, to); });
    pending_.moved.push_back({from, to});
}

void UXCollectionView::performBatchUpdatesCompletion(const std::function<void()>& updates,
                                                     std::function<void(bool finished)> completion)
{
    // Just the outermost call starts an empty batch; nested calls add their changes to the same
    // one.
    if (batchDepth_++ == 0) pending_ = Batch{};
    if (updates) updates();
    // An inner batch ends without any check, and its completion always hears true. The counts are
    // compared once, when the outermost call brings the depth back to 0.
    if (--batchDepth_ > 0) {
        if (completion) KQQueue::main()->async([completion = std::move(completion)] { completion(true); });
        return;
    }
    endBatch(std::move(completion));
}

void UXCollectionView::endBatch(std::function<void(bool)> completion)
{
    // Taken out and reset first, so nothing collected here leaks into a later batch.
    Batch batch = std::move(pending_);
    pending_ = Batch{};
    batch.animated = UXView::areAnimationsEnabled();
    // The old counts must be copied before readCounts() overwrites them. The data source has to
    // show its new state by the time the updates block returns.
    std::vector<int64_t> old = counts_;
    readCounts();
    for (size_t s = 0; s < counts_.size(); ++s) {
        // A section of 5 items with 2 inserted and 1 deleted must now have 6. A section beyond the
        // old ones starts from 0, so its items must all be listed as inserted.
        int64_t expected = s < old.size() ? old[s] : 0;
        for (const auto& p : batch.inserted) expected += p.section == static_cast<int64_t>(s) ? 1 : 0;
        for (const auto& p : batch.deleted) expected -= p.section == static_cast<int64_t>(s) ? 1 : 0;
        KQ_ASSERT_MSG(counts_[s] == expected,
                      "Invalid update: invalid number of items in section %zu. The number of items after the update "
                      "(%lld) must be equal to the number before (%lld), plus or minus the number inserted or deleted",
                      s, static_cast<long long>(counts_[s]), static_cast<long long>(s < old.size() ? old[s] : 0));
    }
    batches_.push_back(batch);
    // Cells are not shifted to their new paths: all go to the pools and the next layout pass asks
    // for them afresh, since an old index path may now mean another item.
    dropCells();
    setNeedsLayout();
    bool finished = !failNextBatch_;
    // Used up by this batch, so the one after it reports finished again.
    failNextBatch_ = false;
    if (completion) KQQueue::main()->async([completion = std::move(completion), finished] { completion(finished); });
}

void UXCollectionView::setContentInsetAdjustmentBehavior(UXScrollViewContentInsetAdjustmentBehavior behavior)
{
    adjustmentBehavior_ = behavior;
    _safeAreaMayHaveChanged();
}

UXEdgeInsets UXCollectionView::_automaticContentInset() const
{
    // The two flags name the scrolling axis, vertical then horizontal; it follows a flow layout's
    // direction where one is installed.
    return UXAutomaticContentInset(*this, adjustmentBehavior_, !scrollsHorizontally(), scrollsHorizontally());
}

UXEdgeInsets UXCollectionView::adjustedContentInset() const { return UXEdgeInsetsSum(contentInset_, _automaticContentInset()); }

void UXCollectionView::setContentInset(UXEdgeInsets insets)
{
    contentInset_ = insets;
    _safeAreaMayHaveChanged();
}

void UXCollectionView::_safeAreaMayHaveChanged()
{
    const UXEdgeInsets automatic = _automaticContentInset();
    // The origin lies before the offset by the automatic inset: at offset 0 with 64 points of bars
    // on top it is -64, so the content starts just below them. The caller's own contentInset_
    // doesn't shift it.
    const GRPoint origin{contentOffset_.x - automatic.left, contentOffset_.y - automatic.top};
    if (const GRRect b = bounds(); !(b.origin == origin)) {
        setBounds({origin, b.size});
        // The supplementary views follow the visible area.
        if (layout_) setNeedsLayout();
    }
    if (const UXEdgeInsets adjusted = UXEdgeInsetsSum(contentInset_, automatic); adjusted != toldAdjustedInset_) {
        // Remembered before the delegate is told, so if it changes the offset or the inset in
        // reply, the same value is not reported again.
        toldAdjustedInset_ = adjusted;
        if (auto delegate = scrollDelegate()) delegate->scrollViewDidChangeAdjustedContentInset(*this);
    }
}

// As in a scroll view, the offset moves the bounds' origin (UXScrollView.h).
void UXCollectionView::setContentOffsetAnimated(GRPoint offset, bool animated)
{
    // Compared before the offset is stored. The bounds are then brought up to date whether or not
    // it moved, and before the delegate hears of the scroll, so it sees the new position.
    const bool moved = offset != contentOffset_;
    contentOffset_ = offset;
    _safeAreaMayHaveChanged();
    // The supplementary views follow the visible area.
    if (layout_) setNeedsLayout();
    // Setting the offset it already has tells the delegate nothing, not even the end of an
    // animation.
    if (!moved) return;
    auto keep = shared_from_this();
    if (auto delegate = scrollDelegate()) delegate->scrollViewDidScroll(*this);
    if (!animated) return;
    std::weak_ptr<UXCollectionView> weak = std::static_pointer_cast<UXCollectionView>(keep);
    // The offset has already jumped to its end; an animated call differs in that the end is
    // reported on a later main-queue turn, if the view still exists.
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->scrollDelegate()) delegate->scrollViewDidEndScrollingAnimation(*self);
    });
}

void UXCollectionView::scrollToItemAtIndexPathAtScrollPositionAnimated(UXIndexPath indexPath,
                                                                       UXCollectionViewScrollPosition position,
                                                                       bool animated)
{
    (void)position;
    // Recorded even when the offset turns out unchanged.
    lastScrolled_ = indexPath;
    GRSize size = bounds().size;
    double offset = static_cast<double>(indexPath.item());
    // Counts in whole views along the scrolling axis: item 3 in a horizontal view 320 wide gives
    // offset 960.
    setContentOffsetAnimated(scrollsHorizontally() ? GRPoint{offset * size.width, 0} : GRPoint{0, offset * size.height}, animated);
}

KQ_REGISTER_CLASS(UXCollectionReusableView)
KQ_REGISTER_CLASS(UXCollectionViewCell)
KQ_REGISTER_CLASS(UXCollectionView)
