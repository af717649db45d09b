/*
 * Keeps the arrangement of stack and grid containers as data. The base class holds size limits per
 * view, while the stack and the grid each hold their own list of views beside the ordinary
 * subviews, and most of the work is keeping the two in step. The stack does so when a subview is
 * removed; the grid adopts views that enter a cell and releases those that have left their last
 * one. Grid rows may differ in length, and a missing cell reads as empty.
 */
#include "platform/ui/LYContainerViews.h"

#include <algorithm>

KQ_REGISTER_CLASS(LYContainerView)
KQ_REGISTER_CLASS(LYContainerStackView)
KQ_REGISTER_CLASS(LYContainerGridView)

LYContainerLayoutSize LYContainerView::layoutSizeForView(const UXView& view) const {
    // Views are matched by address, not by content. A view without an entry gets a size with
    // neither limit set.
    for (const auto& [held, size] : sizes_)
        if (held == &view) return size;
    return {};
}

void LYContainerView::setMinimumLayoutSizeForView(GRSize size, const UXView& view) {
    // Changes the minimum alone, so a maximum set earlier stays. A view's first limit creates its
    // entry with the other one unset.
    for (auto& [held, layout] : sizes_)
        if (held == &view) return void(layout.minimum = size);
    sizes_.push_back({&view, {size, std::nullopt}});
}

void LYContainerView::setMaximumLayoutSizeForView(GRSize size, const UXView& view) {
    for (auto& [held, layout] : sizes_)
        if (held == &view) return void(layout.maximum = size);
    sizes_.push_back({&view, {std::nullopt, size}});
}

void LYContainerView::forgetLayoutSizeOfView(const UXView& view) {
    // The key is a plain pointer that does not keep the view alive. An entry left behind could be
    // picked up by a later view created at the same address.
    std::erase_if(sizes_, [&](const auto& entry) { return entry.first == &view; });
}

std::shared_ptr<LYContainerStackView> LYContainerStackView::initWithArrangedSubviews(
    std::vector<std::shared_ptr<UXView>> views) {
    // Uses new because the constructor is protected and out of reach for make_shared.
    auto stack = std::shared_ptr<LYContainerStackView>(new LYContainerStackView());
    stack->_initWithFrame({});
    for (auto& view : views) {
        stack->arranged_.push_back(view);
        stack->addSubview(view);
    }
    return stack;
}

void LYContainerStackView::willRemoveSubview(const std::shared_ptr<UXView>& subview) {
    // Follows removal from the view tree, so a view taken out as a subview does not linger in the
    // arranged list.
    std::erase(arranged_, subview);
    forgetLayoutSizeOfView(*subview);
}

std::shared_ptr<LYContainerGridView> LYContainerGridView::initWithArrangedSubviewRows(
    std::vector<std::vector<std::shared_ptr<UXView>>> rows) {
    auto grid = std::shared_ptr<LYContainerGridView>(new LYContainerGridView());
    grid->_initWithFrame({});
    grid->rows_ = std::move(rows);
    for (auto& row : grid->rows_)
        for (auto& view : row) grid->adopt(view);
    // Must follow the filling of rows_, which the column count is read from: rows of 2 and 3 cells
    // give 3 flags.
    grid->hiddenColumns_.assign(grid->numberOfColumns(), false);
    return grid;
}

size_t LYContainerGridView::numberOfColumns() const {
    size_t columns = 0;
    for (const auto& row : rows_) columns = std::max(columns, row.size());
    return columns;
}

std::shared_ptr<UXView> LYContainerGridView::viewAtColumnRow(size_t column, size_t row) const {
    // The row is checked first because the column check indexes into it. Columns are checked
    // against that row's own length, since rows may be uneven.
    if (row >= rows_.size() || column >= rows_[row].size()) return nullptr;
    return rows_[row][column];
}

void LYContainerGridView::adopt(const std::shared_ptr<UXView>& view) {
    // Null is an empty cell. A view spanning several cells is added once, as later visits find
    // this grid already its superview.
    if (view && view->superview().get() != this) addSubview(view);
}

void LYContainerGridView::releaseIfUnused(const std::shared_ptr<UXView>& view) {
    if (!view) return;
    // A view still in some cell stays, so callers must change rows_ before calling this.
    for (const auto& row : rows_)
        if (std::find(row.begin(), row.end(), view) != row.end()) return;
    forgetLayoutSizeOfView(*view);
    if (view->superview().get() == this) view->removeFromSuperview();
}

void LYContainerGridView::insertColumnAtIndexWithArrangedSubviews(size_t index,
                                                                  const std::vector<std::shared_ptr<UXView>>& views) {
    // Counted before the loop, because the insertions lengthen the rows.
    size_t columns = numberOfColumns();
    index = std::min(index, columns);
    for (size_t r = 0; r < rows_.size(); ++r) {
        auto& row = rows_[r];
        // Pads a short row with empty cells up to the insertion point: inserting at 2 into a row
        // of 1 cell grows it to 2, then to 3 with the new one.
        row.resize(std::max(row.size(), index));
        row.insert(row.begin() + static_cast<std::ptrdiff_t>(index), r < views.size() ? views[r] : nullptr);
        if (r < views.size()) adopt(views[r]);
    }
    // Brought to the old column count first so the insertion point is in range; flags to its right
    // move along with their columns.
    hiddenColumns_.resize(columns);
    hiddenColumns_.insert(hiddenColumns_.begin() + static_cast<std::ptrdiff_t>(index), false);
}

void LYContainerGridView::removeColumnAtIndex(size_t index) {
    if (index >= numberOfColumns()) return;
    std::vector<std::shared_ptr<UXView>> removed;
    for (auto& row : rows_) {
        if (index >= row.size()) continue;
        removed.push_back(row[index]);
        row.erase(row.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (index < hiddenColumns_.size()) hiddenColumns_.erase(hiddenColumns_.begin() + static_cast<std::ptrdiff_t>(index));
    // Released once all rows are trimmed. A view that also spans a neighbouring column is still
    // found there and stays; one listed twice, from two rows, is harmless the second time.
    for (auto& view : removed) releaseIfUnused(view);
}

void LYContainerGridView::replaceArrangedSubviewWithView(const std::shared_ptr<UXView>& old,
                                                         const std::shared_ptr<UXView>& view) {
    // A null `old` would otherwise match the empty cells and fill them all.
    if (!old || old == view) return;
    bool found = false;
    for (auto& row : rows_)
        for (auto& cell : row)
            if (cell == old) {
                cell = view;
                found = true;
            }
    if (!found) return;
    // Done after a match is certain, so a view that got no cell is not added as a subview. A null
    // `view` simply empties the cells.
    adopt(view);
    releaseIfUnused(old);
}

bool LYContainerGridView::isColumnHidden(size_t index) const {
    return index < hiddenColumns_.size() && hiddenColumns_[index];
}

void LYContainerGridView::setColumnHidden(size_t index, bool hidden) {
    if (index >= numberOfColumns()) return;
    // Sizes the flags to the columns so the index below is in range; flags this adds start out as
    // not hidden.
    hiddenColumns_.resize(numberOfColumns());
    hiddenColumns_[index] = hidden;
}
