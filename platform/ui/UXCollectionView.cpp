#include "platform/ui/UXCollectionView.h"

#include <algorithm>

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQQueue.h"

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
    reloadData();
}

void UXCollectionView::registerClassForCellWithReuseIdentifier(const KQClass* cellClass, const std::string& identifier)
{
    classes_[identifier] = cellClass;
}

std::shared_ptr<UXCollectionViewCell> UXCollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(
    const std::string& identifier, UXIndexPath indexPath)
{
    (void)indexPath;
    auto& pooled = pool_[identifier];
    if (!pooled.empty()) {
        auto cell = pooled.back();
        pooled.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto found = classes_.find(identifier);
    KQ_ASSERT_MSG(found != classes_.end(), "no class registered for reuse identifier %s", identifier.c_str());
    auto cell = kq::as<UXCollectionViewCell>(found->second->create());
    KQ_ASSERT_MSG(cell != nullptr, "the class for %s makes no collection view cell", identifier.c_str());
    cell->_setReuseIdentifier(identifier);
    return cell;
}

int64_t UXCollectionView::numberOfItemsInSection(int64_t section) const
{
    if (section < 0 || section >= numberOfSections()) return 0;
    return counts_[static_cast<size_t>(section)];
}

void UXCollectionView::readCounts()
{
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
        pool_[cell->reuseIdentifier()].push_back(cell);
    }
    cells_.clear();
}

void UXCollectionView::reloadData()
{
    ++reloads_;
    dropCells();
    readCounts();
    setNeedsLayout();
}

std::shared_ptr<UXCollectionViewCell> UXCollectionView::cellForItemAtIndexPath(UXIndexPath indexPath)
{
    if (indexPath.item < 0 || indexPath.item >= numberOfItemsInSection(indexPath.section)) return nullptr;
    if (auto found = cells_.find(indexPath); found != cells_.end()) return found->second;
    auto source = dataSource();
    if (!source) return nullptr;
    auto cell = source->collectionViewCellForItemAtIndexPath(*this, indexPath);
    if (!cell) return nullptr;
    cells_[indexPath] = cell;
    addSubview(cell);
    GRSize size = bounds().size;
    double offset = static_cast<double>(indexPath.item);
    cell->setFrame(horizontal_ ? GRRect{offset * size.width, 0, size.width, size.height}
                               : GRRect{0, offset * size.height, size.width, size.height});
    return cell;
}

std::vector<std::shared_ptr<UXCollectionViewCell>> UXCollectionView::visibleCells() const
{
    std::vector<std::shared_ptr<UXCollectionViewCell>> out;
    for (const auto& [path, cell] : cells_) out.push_back(cell);
    return out;
}

void UXCollectionView::layoutSubviews()
{
    for (int64_t s = 0; s < numberOfSections(); ++s)
        for (int64_t i = 0; i < numberOfItemsInSection(s); ++i) cellForItemAtIndexPath({s, i});
}

void UXCollectionView::insertItemsAtIndexPaths(const std::vector<UXIndexPath>& paths)
{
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
    if (batchDepth_++ == 0) pending_ = Batch{};
    if (updates) updates();
    if (--batchDepth_ > 0) {
        if (completion) KQQueue::main()->async([completion = std::move(completion)] { completion(true); });
        return;
    }
    endBatch(std::move(completion));
}

void UXCollectionView::endBatch(std::function<void(bool)> completion)
{
    Batch batch = std::move(pending_);
    pending_ = Batch{};
    batch.animated = UXView::areAnimationsEnabled();
    std::vector<int64_t> old = counts_;
    readCounts();
    for (size_t s = 0; s < counts_.size(); ++s) {
        int64_t expected = s < old.size() ? old[s] : 0;
        for (const auto& p : batch.inserted) expected += p.section == static_cast<int64_t>(s) ? 1 : 0;
        for (const auto& p : batch.deleted) expected -= p.section == static_cast<int64_t>(s) ? 1 : 0;
        KQ_ASSERT_MSG(counts_[s] == expected,
                      "Invalid update: invalid number of items in section %zu. The number of items after the update "
                      "(%lld) must be equal to the number before (%lld), plus or minus the number inserted or deleted",
                      s, static_cast<long long>(counts_[s]), static_cast<long long>(s < old.size() ? old[s] : 0));
    }
    batches_.push_back(batch);
    dropCells();
    setNeedsLayout();
    bool finished = !failNextBatch_;
    failNextBatch_ = false;
    if (completion) KQQueue::main()->async([completion = std::move(completion), finished] { completion(finished); });
}

// As in a scroll view, the offset is the bounds' origin.
void UXCollectionView::setContentOffsetAnimated(GRPoint offset, bool animated)
{
    (void)animated;
    contentOffset_ = offset;
    GRRect b = bounds();
    setBounds({offset.x, offset.y, b.width(), b.height()});
}

void UXCollectionView::scrollToItemAtIndexPathAtScrollPositionAnimated(UXIndexPath indexPath,
                                                                       UXCollectionViewScrollPosition position,
                                                                       bool animated)
{
    (void)position;
    lastScrolled_ = indexPath;
    GRSize size = bounds().size;
    double offset = static_cast<double>(indexPath.item);
    setContentOffsetAnimated(horizontal_ ? GRPoint{offset * size.width, 0} : GRPoint{0, offset * size.height}, animated);
}

KQ_REGISTER_CLASS(UXCollectionViewCell)
KQ_REGISTER_CLASS(UXCollectionView)
